/* ombix_push.c: pushes of C values and objects, and stores into table elements. */

#include <stdint.h>

#include "ombix_private.h"


/*
** values
*/

void ombix_pushvalue (lua_State* L, int lo)
{
  lua_pushvalue(L, lo);
}

void ombix_pushboolean (lua_State* L, int value)
{
  lua_pushboolean(L, value != 0);
}

void ombix_pushnumber (lua_State* L, lua_Number value)
{
  lua_pushnumber(L, value);
}

void ombix_pushstring (lua_State* L, const char* value)
{
  if (value == NULL)
    lua_pushnil(L);
  else
    lua_pushstring(L, value);
}

void ombix_pushlstring (lua_State* L, const char* value, size_t size)
{
  lua_pushlstring(L, value, size);
}

void ombix_pushuserdata (lua_State* L, void* value)
{
  if (value == NULL)
    lua_pushnil(L);
  else
    lua_pushlightuserdata(L, value);
}

/*
** One box per address and family (a type with the types inheritance links it
** to): an address seen before in the family gets its box back. A struct and its
** first member share an address but are two objects, of two families.
** The box's label stays or changes so that it says the most of the object: a
** label of the type pushed, or of a type derived from it, stays; a label of one
** of its bases (or of a type unrelated in the family) becomes the type pushed;
** and the label is const only when both are. A new box starts without Lua-side
** fields: its user value is the shared empty table.
*/
static ombix_Type* relabel (ombix_Type* label, ombix_Type* t)
{
  ombix_Type* kept;
  if (label == NULL || t == NULL)
    return t;
  kept = ombix_isa(label->plain, t->plain) ? label->plain : t->plain;
  return label->isconst && t->isconst ? kept->twin : kept;
}

/* A new box of t for value, pushed at the index box, whose releasing function
   (when Lua owns it) is at f (0: none): the first family to box an owned
   object claims it (ombix_clone). */
static void newbox (lua_State* L, void* value, ombix_Type* t, int boxes, int box, int f)
{
  ombix_Box* b = (ombix_Box*)lua_newuserdata(L, sizeof(ombix_Box));
  b->value = value;
  b->type = t;
  b->magic = OMBIX_BOXMAGIC;
  ombix_compat_setaddress(L, boxes, value, lua_pushvalue(L, box));
  ombix_compat_newuservalue(L, ombix_pushnopeer(L, t));
  if (t) {
    ombix_pushmetatable(L, t);
    lua_setmetatable(L, -2);
    if (f)
      ombix_claim(L, f, t);
  }
}

void ombix_pushbox (lua_State* L, void* value, ombix_Type* t)
{
  int boxes;
  if (value == NULL) {
    lua_pushnil(L);
    return;
  }
  ombix_pushboxes(L, t);
  boxes = lua_gettop(L);
  if (!ombix_compat_getaddress(L, boxes, value) ||
      ombix_boxvalue(L, -1) == NULL) {          /* none, or one emptied since */
    int f = 0, mayown = ombix_mayown(t);
    lua_pop(L, 1);
    if (mayown) {
      ombix_pushgc(L, t);
      lua_pushlightuserdata(L, value);
      lua_rawget(L, -2);                        /* boxes gc f */
      /* The allocation of the box may run finalizers, among them that of an
         old box of this address, dropped by Lua: when Lua owns the object, it
         must find the address taken (by any value but itself), or it would
         release the object that the new box is about to hold. */
      if (lua_isfunction(L, -1)) {
        f = boxes + 2;
        ombix_compat_setaddress(L, boxes, value, lua_pushboolean(L, 1));
      }
    }
    newbox(L, value, t, boxes, mayown ? boxes + 3 : boxes + 1, f);
    lua_replace(L, boxes);
    if (mayown)
      lua_settop(L, boxes);
  }
  else {
    ombix_Box* b = (ombix_Box*)lua_touserdata(L, -1);
    ombix_Type* label = relabel(b->type, t);
    if (label != b->type) {
      b->type = label;
      ombix_setboxmetatable(L, b);
    }
    lua_remove(L, -2);
  }
}

void ombix_setboxmetatable (lua_State* L, ombix_Box* b)
{
  if (ombix_isheld(b))
    ombix_pushheldmetatable(L, b->type);
  else
    ombix_pushmetatable(L, b->type);
  lua_setmetatable(L, -2);
}

/* In OMBIX_HELD too: an address that Lua owns, which no box of another family
   at it may take. */
void ombix_listheld (lua_State* L, int lo, ombix_ValueBox* b)
{
  int boxes;
  lo = absindex(L, lo);
  ombix_pushboxes(L, b->box.type);
  boxes = lua_gettop(L);
  ombix_compat_setaddress(L, boxes, b->box.value, lua_pushvalue(L, lo));
  ombix_pushregistry(L, OMBIX_HELD);
  lua_pushlightuserdata(L, b->box.value);
  lua_pushvalue(L, lo);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  b->listed = 1;
}


/*
** values in their boxes
*/

void* ombix_newvalue (lua_State* L, const char* type, size_t size, size_t align)
{
  ombix_Type* t = ombix_findtype(L, type);
  ombix_ValueBox* b;
  char* object;
  if (t == NULL || align > OMBIX_HELDALIGN)
    return NULL;
  b = (ombix_ValueBox*)lua_newuserdata(L, sizeof(ombix_ValueBox) + ombix_heldslack(align) + size);
  object = (char*)(b + 1);
  if (align > sizeof(void*))            /* Lua aligns the block for a pointer */
    object += (align - (size_t)((uintptr_t)object % align)) % align;
  b->box.value = object;
  b->box.type = t;
  b->box.magic = OMBIX_HELDMAGIC;
  b->listed = 0;
  b->released = 0;
  ombix_compat_newuservalue(L, ombix_pushnopeer(L, t));
  ombix_pushheldmetatable(L, t);
  lua_setmetatable(L, -2);
  return object;
}

void ombix_pushcopy (lua_State* L, const void* value, size_t size, const char* type)
{
  void* p = ombix_newvalue(L, type, size, OMBIX_HELDALIGN);
  if (p)
    memcpy(p, value, size);
  else
    ombix_pushclone(L, ombix_copy(L, (void*)value, size), NULL, type);
}

void ombix_pushtyped (lua_State* L, void* value, const char* type, const ombix_Type* record)
{
  if (value && record == NULL)
    record = ombix_findtype(L, type);
  ombix_pushbox(L, value, value ? (ombix_Type*)record : NULL);
}

void ombix_pushusertype (lua_State* L, void* value, const char* type)
{
  ombix_pushtyped(L, value, type, NULL);
}

/* whether the user value of the userdata at lo, no box, is a table other than
   the empty one */
static int hasuserfields (lua_State* L, int lo)
{
  int has = 0;
  if (ombix_compat_getusertable(L, lo)) {
    ombix_pushregistry(L, OMBIX_NOPEER);
    has = !lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return has;
}

void ombix_makepeer (lua_State* L, int box)
{
  ombix_Box* b = ombix_tobox(L, box);
  if (b ? ombix_haspeer(b) : hasuserfields(L, box)) {
    if (ombix_compat_getusertable(L, box))      /* unless debug code took it */
      return;
    lua_pop(L, 1);
  }
  lua_newtable(L);
  lua_pushvalue(L, -1);
  ombix_compat_setuservalue(L, box);
  if (b)
    b->magic |= OMBIX_PEERMARK;
}

void ombix_pushmember (lua_State* L, void* value, const char* type, int owner)
{
  int member, ownerbox;
  ombix_Box* b;
  owner = absindex(L, owner);
  ombix_pushusertype(L, value, type);
  member = lua_gettop(L);
  if (lua_istable(L, owner)) {                  /* a member-array table: its object's box */
    lua_pushliteral(L, ".self");
    lua_rawget(L, owner);
  }
  else
    lua_pushvalue(L, owner);
  ownerbox = member + 1;
  b = ombix_tobox(L, member);
  if (b == NULL || ombix_tobox(L, ownerbox) == NULL || lua_rawequal(L, member, ownerbox)) {
    lua_settop(L, member);
    return;
  }
  if (ombix_haspartowner(L, member)) {         /* its owner, once known, stays */
    lua_settop(L, member);
    return;
  }
  /* an object that Lua owns was made on its own: no part of another (the
     address of a struct that Lua owns is its first member's too) */
  ombix_pushregistry(L, OMBIX_GC);
  if (ombix_isheld(b) || ombix_ownedby(L, -1, b)) {
    lua_settop(L, member);
    return;
  }
  lua_settop(L, ownerbox);
  ombix_makepeer(L, member);
  ombix_pushregistry(L, OMBIX_OWNERKEY);
  lua_pushvalue(L, ownerbox);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  ombix_makepeer(L, ownerbox);
  ombix_pushregistry(L, OMBIX_MEMBERSKEY);
  lua_pushvalue(L, -1);
  lua_rawget(L, -3);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    ombix_pushweaktable(L, "k");
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_rawset(L, -5);
  }
  lua_pushvalue(L, member);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_settop(L, member);
}


/*
** table elements: stored with lua_settable, so __newindex applies; the key is
** an integer, as the elements of a Lua array are
*/

void ombix_pushfieldvalue (lua_State* L, int lo, int index, int value)
{
  lo = absindex(L, lo);
  value = absindex(L, value);
  lua_pushinteger(L, index);
  lua_pushvalue(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldboolean (lua_State* L, int lo, int index, int value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushboolean(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldnumber (lua_State* L, int lo, int index, lua_Number value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  lua_pushnumber(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldstring (lua_State* L, int lo, int index, const char* value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushstring(L, value);
  lua_settable(L, lo);
}

void ombix_pushfielduserdata (lua_State* L, int lo, int index, void* value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushuserdata(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldusertype (lua_State* L, int lo, int index, void* value,
                              const char* type)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushusertype(L, value, type);
  lua_settable(L, lo);
}
