// The generator's slab allocator: Lua's allocation protocol, contents kept across
// resizes between and within size classes, blocks reused, and a real state on it.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "allocator.h"
#include "ombix.h"

namespace {

void* resize (SlabAllocator& a, void* p, size_t from, size_t to)
{
  return SlabAllocator::alloc(&a, p, from, to);
}

TEST(SlabAllocator, resizes_keep_contents_across_sizes) {
  SlabAllocator a;
  // small to small (same and other class), small to large, large to large, large to small
  const size_t steps[] = {1, 15, 16, 17, 100, 512, 4096, 4097, 9000, 20000, 3000, 40, 8};
  size_t size = 0;
  unsigned char* p = nullptr;
  for (size_t next : steps) {
    unsigned char* q = static_cast<unsigned char*>(resize(a, p, size, next));
    ASSERT_NE(q, nullptr);
    for (size_t i = 0; i < size && i < next; ++i)
      ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7)) << size << " -> " << next;
    for (size_t i = 0; i < next; ++i)
      q[i] = static_cast<unsigned char>(i * 7);
    p = q;
    size = next;
  }
  EXPECT_EQ(resize(a, p, size, 0), nullptr);
}

TEST(SlabAllocator, freed_blocks_are_reused_and_live_blocks_do_not_overlap) {
  SlabAllocator a;
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) {
    void* b = resize(a, nullptr, 0, 48);
    std::memset(b, i & 0xff, 48);
    blocks.push_back(b);
  }
  for (int i = 0; i < 1000; ++i)
    for (int k = 0; k < 48; ++k)
      ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[k], i & 0xff) << "block " << i;
  void* last = blocks.back();
  resize(a, last, 48, 0);
  EXPECT_EQ(resize(a, nullptr, 0, 40), last) << "the last freed block of the class comes back first";
}

TEST(SlabAllocator, runs_a_lua_state) {
  SlabAllocator a;
  lua_State* L = ombix_compat_newstate(SlabAllocator::alloc, &a);
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  ASSERT_EQ(luaL_dostring(L,
    "local t = {} for i = 1, 20000 do t[i] = string.rep('x', i % 300) .. i end "
    "for i = 1, 20000, 2 do t[i] = nil end collectgarbage('collect') "
    "local n = 0 for i = 2, 20000, 2 do assert(t[i] == string.rep('x', i % 300) .. i) n = n + 1 end "
    "return n"), 0) << lua_tostring(L, -1);
  EXPECT_EQ(lua_tonumber(L, -1), 10000);
  lua_close(L);
}

}  // namespace
