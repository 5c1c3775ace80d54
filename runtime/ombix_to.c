/* ombix_to.c: conversions of arguments and table elements into C values. */

#include <stdint.h>

#include "ombix_private.h"


/*
** arguments: def only when absent; a present nil converts like any value
*/

lua_Number ombix_tonumber (lua_State* L, int narg, lua_Number def)
{
  return isabsent(L, narg) ? def : lua_tonumber(L, narg);
}

const char* ombix_tostring (lua_State* L, int narg, const char* def)
{
  /* a number becomes a string in its own slot, alive for the whole call */
  return isabsent(L, narg) ? def : lua_tostring(L, narg);
}

void* ombix_touserdata (lua_State* L, int narg, void* def)
{
  return isabsent(L, narg) ? def : lua_touserdata(L, narg);
}

void* ombix_tousertype (lua_State* L, int narg, void* def)
{
  return isabsent(L, narg) ? def : ombix_giveobject(L, narg);
}

int ombix_tovalue (lua_State* L, int narg, int def)
{
  return isabsent(L, narg) ? def : narg;
}

int ombix_toboolean (lua_State* L, int narg, int def)
{
  return isabsent(L, narg) ? def : lua_toboolean(L, narg);
}

ombix_String ombix_tolstring (lua_State* L, int narg)
{
  ombix_String s = { NULL, 0 };
  if (!isabsent(L, narg)) {
    s.data = lua_tolstring(L, narg, &s.size);
    if (s.data == NULL)
      s.data = "";
  }
  return s;
}


/*
** elements: pushed by lua_gettable (so __index applies), converted, popped.
** An absent table gives def and nothing is read.
*/

/* push element index of the table at lo; 0 when it is nil (or no table) */
static int pushelement (lua_State* L, int lo, int index)
{
  lua_pushinteger(L, index);
  lua_gettable(L, lo);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  return 1;
}

lua_Number ombix_tofieldnumber (lua_State* L, int lo, int index, lua_Number def)
{
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  return def;
}

/*
** The element is popped before the C call uses the pointer. A string that
** the table itself holds raw stays alive through the table, which is an
** argument of the call. Any other string (a number converted here, or a
** string that an __index event made) is kept in the field-string table, a
** weak-keyed table mapping the Lua table to {index -> string}: it lives as
** long as the table does, or until that element is converted again.
*/
static void keepfieldstring (lua_State* L, int lo, int index)
{
  ombix_pushregistry(L, OMBIX_FIELDSTRING);
  lua_pushvalue(L, lo);
  ombix_subtable(L, lua_gettop(L) - 1);
  lua_pushvalue(L, -3);                 /* the string */
  lua_rawseti(L, -2, index);
  lua_pop(L, 2);
}

const char* ombix_tofieldstring (lua_State* L, int lo, int index, const char* def)
{
  const char* s;
  int t, held;
  if (isabsent(L, lo))
    return def;
  t = absindex(L, lo);
  if (!pushelement(L, t, index))
    return def;
  held = lua_type(L, -1) == LUA_TSTRING;
  s = lua_tostring(L, -1);
  if (s != NULL) {
    if (held) {
      lua_rawgeti(L, t, index);
      held = lua_rawequal(L, -1, -2);
      lua_pop(L, 1);
    }
    if (!held)
      keepfieldstring(L, t, index);
  }
  lua_pop(L, 1);
  return s;
}

void* ombix_tofielduserdata (lua_State* L, int lo, int index, void* def)
{
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = lua_touserdata(L, -1);
    lua_pop(L, 1);
  }
  return def;
}

void* ombix_tofieldusertype (lua_State* L, int lo, int index, void* def)
{
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = ombix_giveobject(L, -1);
    lua_pop(L, 1);
  }
  return def;
}

void* ombix_tofieldobject (lua_State* L, int lo, int index, const char* type, void* def)
{
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = ombix_toobject(L, -1, type, NULL);
    lua_pop(L, 1);
  }
  return def;
}

int ombix_tofieldvalue (lua_State* L, int lo, int index, int def)
{
  /* the C side gets the table's own index, not the element's */
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = lo;
    lua_pop(L, 1);
  }
  return def;
}

int ombix_tofieldboolean (lua_State* L, int lo, int index, int def)
{
  if (!isabsent(L, lo) && pushelement(L, absindex(L, lo), index)) {
    def = lua_toboolean(L, -1);
    lua_pop(L, 1);
  }
  return def;
}


/*
** heap arrays: a userdata block, a header and then the elements, aligned for
** any element type; the header sits right before the elements, so that they
** lead to it
*/

typedef struct ArrayBlock {
  ombix_Destroy destroy;      /* NULL: the elements need no destruction */
  size_t count;               /* elements that hold objects */
} ArrayBlock;

#define ARRAYALIGN	16
#define blockitems(base)	((void*)(((uintptr_t)(base) + sizeof(ArrayBlock) + ARRAYALIGN - 1) \
                                         & ~(uintptr_t)(ARRAYALIGN - 1)))
#define blockheader(items)	((ArrayBlock*)(items) - 1)

void* ombix_newarray (lua_State* L, size_t count, size_t size, ombix_Destroy destroy)
{
  void* items;
  if (count > OMBIX_MAXARRAY)
    luaL_error(L, "array size out of range (at most %d elements)", OMBIX_MAXARRAY);
  items = blockitems(lua_newuserdata(L, sizeof(ArrayBlock) + ARRAYALIGN - 1 + count * size));
  blockheader(items)->destroy = destroy;
  blockheader(items)->count = 0;
  if (destroy) {
    ombix_pushregistry(L, OMBIX_ARRAYBLOCK);
    lua_setmetatable(L, -2);
  }
  return items;
}

void ombix_arrayfilled (void* items, size_t count)
{
  blockheader(items)->count = count;
}

void ombix_releasearray (void* items)
{
  ArrayBlock* b = blockheader(items);
  size_t count = b->count;
  b->count = 0;
  if (b->destroy && count > 0)
    b->destroy(items, count);
}

int ombix_collectarray (lua_State* L)
{
  ombix_releasearray(blockitems(lua_touserdata(L, 1)));
  return 0;
}
