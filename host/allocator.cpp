// The generator's allocator for its Lua state. A run allocates and frees millions
// of small objects while its entity tree grows; the C library's allocator scatters
// them more and more as the heap grows, which made large packages cost more than
// their size. Blocks up to `largest` bytes come from slabs, segregated by size in
// steps of `grain`, and are reused last-freed first; larger ones go to the C library.
#include "allocator.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

// A slab is one huge page where the system has them: a large package's heap spans
// gigabytes, and with small pages its walks (the collector's above all) spend more
// and more of their time on address translation as the heap grows.
constexpr size_t slab_size = 2 * 1024 * 1024;

void* newslab ()
{
  void* slab = std::aligned_alloc(slab_size, slab_size);
#ifdef MADV_HUGEPAGE
  if (slab)
    madvise(slab, slab_size, MADV_HUGEPAGE);
#endif
  return slab;
}

size_t sizeclass (size_t size)
{
  return (size + SlabAllocator::grain - 1) / SlabAllocator::grain - 1;
}

bool small (size_t size)
{
  return size <= SlabAllocator::largest;
}

}  // namespace

SlabAllocator::~SlabAllocator ()
{
  for (void* slab : slabs_)
    std::free(slab);
}

void* SlabAllocator::take (size_t size)
{
  size_t c = sizeclass(size);
  if (Block* b = free_[c]) {
    free_[c] = b->next;
    return b;
  }
  size_t rounded = (c + 1) * grain;
  if (static_cast<size_t>(end_ - next_) < rounded) {
    char* slab = static_cast<char*>(newslab());
    if (!slab)
      return nullptr;
    slabs_.push_back(slab);
    next_ = slab;
    end_ = slab + slab_size;
  }
  void* block = next_;
  next_ += rounded;
  return block;
}

void SlabAllocator::give (void* block, size_t size)
{
  size_t c = sizeclass(size);
  Block* b = static_cast<Block*>(block);
  b->next = free_[c];
  free_[c] = b;
}

// Lua passes the block's size with every call (osize is 0 exactly when ptr is
// null), so a block's size class tells where it came from.
void* SlabAllocator::alloc (void* ud, void* ptr, size_t osize, size_t nsize)
{
  SlabAllocator* a = static_cast<SlabAllocator*>(ud);
  if (nsize == 0) {
    if (ptr) {
      if (small(osize))
        a->give(ptr, osize);
      else
        std::free(ptr);
    }
    return nullptr;
  }
  if (!ptr)
    return small(nsize) ? a->take(nsize) : std::malloc(nsize);
  if (small(osize) && small(nsize) && sizeclass(osize) == sizeclass(nsize))
    return ptr;
  if (!small(osize) && !small(nsize))
    return std::realloc(ptr, nsize);
  void* block = small(nsize) ? a->take(nsize) : std::malloc(nsize);
  if (!block)
    return nullptr;
  std::memcpy(block, ptr, osize < nsize ? osize : nsize);
  if (small(osize))
    a->give(ptr, osize);
  else
    std::free(ptr);
  return block;
}
