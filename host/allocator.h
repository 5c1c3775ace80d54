// The generator's allocator for its Lua state (see allocator.cpp).
#ifndef OMBIX_ALLOCATOR_H
#define OMBIX_ALLOCATOR_H

#include <cstddef>
#include <vector>

class SlabAllocator {
 public:
  SlabAllocator () = default;
  SlabAllocator (const SlabAllocator&) = delete;
  SlabAllocator& operator= (const SlabAllocator&) = delete;
  ~SlabAllocator ();

  // A lua_Alloc: ud is the SlabAllocator.
  static void* alloc (void* ud, void* ptr, size_t osize, size_t nsize);

  static constexpr size_t grain = 16;
  static constexpr size_t largest = 4096;

 private:
  struct Block { Block* next; };
  void* take (size_t size);
  void give (void* block, size_t size);

  Block* free_[largest / grain] = {};
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::vector<void*> slabs_;
};

#endif
