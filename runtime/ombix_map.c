/* ombix_map.c: registration of types, classes and modules; ownership; opening. */

#include <stdlib.h>
#include <string.h>

#include "ombix_private.h"


/* only their addresses matter: each is the registry key of one table */
const char ombix_registrykeys[OMBIX_NTABLES] = {0};

const char* const ombix_registrynames[OMBIX_NTABLES] = {
  "ombix_types", "ombix_gc", "ombix_ubox", "ombix_held", "ombix_collector",
  "ombix_fieldstring", "ombix_nopeer", "ombix_proxykey", "ombix_ownerkey", "ombix_memberskey",
  "ombix_events", "ombix_arrayblock", "ombix_commonclass"
};


/*
** helpers
*/

static void setheldowner (lua_State* L, ombix_ValueBox* b, int lo, int released);

/* a null function is stored as nil rather than as an uncallable closure */
static void pushcfunction (lua_State* L, lua_CFunction f)
{
  if (f)
    lua_pushcfunction(L, f);
  else
    lua_pushnil(L);
}

/* A class table's ".collector" is in reach of Lua code, which must not be able
   to delete an object that C still uses or that Lua will collect: the field is
   a function that does nothing. The collector itself is kept where Lua code
   cannot reach it, in the registry's collector table under the class's
   metatable, for ombix.takeownership. */
static int inert_collector (lua_State* L)
{
  (void)L;
  return 0;
}

/* the class of the metatable named name gets col as its collector */
static void setcollector (lua_State* L, const char* name, lua_CFunction col)
{
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, ".collector");
    pushcfunction(L, col ? inert_collector : NULL);
    lua_rawset(L, -3);
    ombix_pushregistry(L, OMBIX_COLLECTOR);
    lua_pushvalue(L, -2);
    pushcfunction(L, col);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

/* push "const " followed by the whole name; the string lives on the stack */
static const char* pushconstname (lua_State* L, const char* name)
{
  lua_pushliteral(L, "const ");
  lua_pushstring(L, name);
  lua_concat(L, 2);
  return lua_tostring(L, -1);
}

/* push table[key] of the table at the top, creating it when it is no table */
static void pushmembertable (lua_State* L, const char* key)
{
  int t = lua_gettop(L);
  lua_pushstring(L, key);
  ombix_subtable(L, t);
}

/* a type metatable, registered both ways and carrying the class events */
static int ombix_newmetatable (lua_State* L, const char* name)
{
  int created = ombix_compat_newmetatable(L, name);
  if (created)
    ombix_classevents(L);
  lua_pop(L, 1);
  return created;
}

/* the chain used by member lookup: type's metatable -> base's, or the common class */
static void mapinheritance (lua_State* L, const char* type, const char* base)
{
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    if (base && *base) {
      lua_pushstring(L, base);
      lua_rawget(L, LUA_REGISTRYINDEX);
    }
    else
      lua_pushnil(L);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      ombix_pushregistry(L, OMBIX_COMMONCLASS);
    }
    lua_setmetatable(L, -2);
  }
  lua_pop(L, 1);
}

static int const_array (lua_State* L)
{
  return luaL_error(L, "value of const array cannot be changed");
}


/*
** registration
*/

void ombix_usertype (lua_State* L, const char* type)
{
  const char* ctype = pushconstname(L, type);
  if (ombix_newmetatable(L, ctype) && ombix_newmetatable(L, type))
    ombix_newtype(L, type, ctype);
  lua_pop(L, 1);
}

void ombix_cclass (lua_State* L, const char* lname, const char* name,
                   const char* base, lua_CFunction col)
{
  int module = lua_gettop(L);
  const char* cname = pushconstname(L, name);
  mapinheritance(L, name, base);
  mapinheritance(L, cname, name);
  if (base && *base)
    ombix_addbase(L, name, base, NULL, NULL, 1);
  /* The const twin gets the collector too: a const object is still an object
     of the class, deleted as one. Without a collector the fields stay unset. */
  setcollector(L, name, col);
  setcollector(L, cname, col);
  lua_pushstring(L, lname);
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
    lua_rawset(L, module);
  lua_settop(L, module);
}

void ombix_base (lua_State* L, const char* name, const char* base, ombix_Cast up,
                 ombix_Cast down)
{
  ombix_addbase(L, name, base, up, down, 0);
}

void ombix_module (lua_State* L, const char* name, int hasvar)
{
  int top = lua_gettop(L);
  if (name) {
    lua_pushstring(L, name);
    ombix_subtable(L, top);
  }
  else
    ombix_compat_pushglobals(L);
  if (hasvar && !ombix_ismodulemetatable(L)) {
    lua_newtable(L);
    ombix_moduleevents(L);
    /* the previous metatable still gets the assignments the events pass on */
    if (lua_getmetatable(L, -2))
      lua_setmetatable(L, -2);
    lua_setmetatable(L, -2);
  }
  lua_settop(L, top);
}

void ombix_beginmodule (lua_State* L, const char* name)
{
  if (name) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);
  }
  else
    ombix_compat_pushglobals(L);
}

void ombix_endmodule (lua_State* L)
{
  lua_pop(L, 1);
}

void ombix_function (lua_State* L, const char* name, lua_CFunction func)
{
  lua_pushstring(L, name);
  pushcfunction(L, func);
  lua_rawset(L, -3);
}

/* an integral value is an integer from Lua 5.3 on (constants and enumerators
   arrive as lua_Number, exact up to 2^53) */
void ombix_constant (lua_State* L, const char* name, lua_Number value)
{
  lua_pushstring(L, name);
  if (value >= (lua_Number)LLONG_MIN && value < -(lua_Number)LLONG_MIN &&
      value == (lua_Number)(long long)value)
    ombix_pushinteger(L, (long long)value);
  else
    lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

void ombix_variable (lua_State* L, const char* name, lua_CFunction get,
                     lua_CFunction set)
{
  pushmembertable(L, ".get");
  lua_pushstring(L, name);
  pushcfunction(L, get);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (set) {
    pushmembertable(L, ".set");
    lua_pushstring(L, name);
    lua_pushcfunction(L, set);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

/* S's member slots, twice as many (at least 16), the entries moved there */
static void growmembers (lua_State* L, ombix_State* S)
{
  size_t i, oldcap = S->membercap;
  ombix_Member* old = S->members;
  size_t cap = oldcap ? 2 * oldcap : 16;
  ombix_Member* slots = (ombix_Member*)lua_newuserdata(L, cap * sizeof(ombix_Member));
  memset(slots, 0, cap * sizeof(ombix_Member));
  S->members = slots;
  S->membercap = cap;
  for (i = 0; i < oldcap; i++)
    if (old[i].f != NULL)
      *ombix_memberslot(S, old[i].f) = old[i];
  /* the old slots go with their reference */
  if (oldcap)
    luaL_unref(L, LUA_REGISTRYINDEX, S->membersref);
  S->membersref = luaL_ref(L, LUA_REGISTRYINDEX);
}

static void addmember (lua_State* L, ombix_State* S, lua_CFunction f,
                       ombix_MemberAccessor self, ombix_Type* type)
{
  ombix_Member* m;
  if (f == NULL || self == NULL)
    return;
  if (2 * (S->nmembers + 1) > S->membercap)
    growmembers(L, S);
  m = ombix_memberslot(S, f);
  if (m->f == NULL)
    S->nmembers++;
  m->f = f;
  m->self = self;
  m->type = type;
}

void ombix_member (lua_State* L, const char* name, const char* type, lua_CFunction get,
                   lua_CFunction set, ombix_MemberAccessor getself,
                   ombix_MemberAccessor setself)
{
  ombix_Type* t = ombix_findtype(L, type);
  ombix_variable(L, name, get, set);
  /* without the class's record (or the state's block) the events run get and
     set themselves */
  if (t == NULL || t->state == NULL)
    return;
  addmember(L, t->state, get, getself, t->plain);
  addmember(L, t->state, set, setself, t->plain);
}

/* # of an array: its dimension */
static int arraylength (lua_State* L)
{
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

/* ipairs' step over an array (Lua 5.2 and 5.3 ask __ipairs): the next element,
   read through the array's events, up to the dimension */
static int arraystep (lua_State* L)
{
  lua_Integer i = (lua_Integer)lua_tonumber(L, 2) + 1;
  if (i > (lua_Integer)lua_tonumber(L, lua_upvalueindex(1)))
    return 0;
  lua_pushinteger(L, i);
  lua_pushinteger(L, i);
  lua_gettable(L, 1);
  return 2;
}

static int arrayipairs (lua_State* L)
{
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, arraystep, 1);
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  return 3;
}

void ombix_array (lua_State* L, const char* name, lua_CFunction get,
                  lua_CFunction set, size_t dim)
{
  pushmembertable(L, ".get");
  lua_pushstring(L, name);
  lua_newtable(L);
  lua_pushliteral(L, "__index");
  pushcfunction(L, get);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__newindex");
  lua_pushcfunction(L, set ? set : const_array);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__len");
  lua_pushinteger(L, (lua_Integer)dim);
  lua_pushcclosure(L, arraylength, 1);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__ipairs");
  lua_pushinteger(L, (lua_Integer)dim);
  lua_pushcclosure(L, arrayipairs, 1);
  lua_rawset(L, -3);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

/* Lua 5.4's ipairs (and 5.3's without __ipairs) reads elements through the
   array's events until one is nil: the read just past the end from C (the
   iterator, which the Lua code did not write) ends it; any other read outside
   is the Lua code's error. */
int ombix_arrayend (lua_State* L, int index, size_t dim)
{
  lua_Debug ar;
  if (index >= 0 && (size_t)index == dim && lua_getstack(L, 1, &ar) &&
      lua_getinfo(L, "S", &ar) && strcmp(ar.what, "C") == 0) {
    lua_pushnil(L);
    return 1;
  }
  return luaL_error(L, "array indexing out of range.");
}


/*
** ownership
*/

static int ombix_default_collect (lua_State* L)
{
  free(ombix_tousertype(L, 1, NULL));
  return 0;
}

void* ombix_copy (lua_State* L, void* value, size_t size)
{
  void* copy = malloc(size ? size : 1);
  if (copy == NULL)
    ombix_error(L, "insuficient memory", NULL);
  else
    memcpy(copy, value, size);
  return copy;
}

/* A fresh object: the next box made for it takes it (ombix_claim), and so its
   family; until then any box of the address may release it. Pops the OMBIX_GC
   table at the top; S is the state's block (NULL when the runtime is not open). */
static void popclone (lua_State* L, ombix_State* S, void* value, lua_CFunction func)
{
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  if (!lua_isfunction(L, -1) && S)
    S->owned++;
  lua_pop(L, 1);
  lua_pushlightuserdata(L, value);
  lua_pushnil(L);
  lua_pushcclosure(L, func ? func : ombix_default_collect, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void* ombix_clone (lua_State* L, void* value, lua_CFunction func)
{
  ombix_State* S = ombix_state(L);
  ombix_pushregistry(L, OMBIX_GC);
  popclone(L, S, value, func);
  return value;
}

void ombix_pushclone (lua_State* L, void* value, lua_CFunction func, const char* type)
{
  /* the record reaches the state's block and OMBIX_GC without their keys */
  ombix_Type* t = ombix_findtype(L, type);
  ombix_pushgc(L, t);
  popclone(L, t ? t->state : ombix_state(L), value, func);
  ombix_pushbox(L, value, t);
}

/* The releasing function of value in the OMBIX_GC table at gc, pushed, and
   the record whose family claimed it (NULL when none did); 0, and nil pushed,
   when Lua does not own value. */
static int pushreleaser (lua_State* L, int gc, void* value, ombix_Type** claimant)
{
  lua_pushlightuserdata(L, value);
  lua_rawget(L, gc);
  *claimant = NULL;
  if (!lua_isfunction(L, -1))
    return 0;
  if (lua_getupvalue(L, -1, 1)) {
    *claimant = (ombix_Type*)lua_touserdata(L, -1);
    lua_pop(L, 1);
  }
  return 1;
}

/* 1 when value is the address of an object that lives in a held box that C
   code was given (listed, or given up: OMBIX_GC keeps the box) */
static int isheldaddress (lua_State* L, void* value)
{
  int held;
  ombix_pushregistry(L, OMBIX_HELD);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  held = lua_type(L, -1) == LUA_TUSERDATA && ((ombix_Box*)lua_touserdata(L, -1))->value != NULL;
  lua_pop(L, 2);
  return held;
}

void ombix_claim (lua_State* L, int f, ombix_Type* t)
{
  f = absindex(L, f);
  lua_getupvalue(L, f, 1);
  if (lua_isnil(L, -1)) {
    lua_pushlightuserdata(L, t->plain);
    lua_setupvalue(L, f, 1);
  }
  lua_pop(L, 1);
}

static int sameowner (ombix_Type* claimant, const ombix_Box* b)
{
  return claimant == NULL ||
         (b->type != NULL && ombix_familyof(claimant) == ombix_familyof(b->type));
}

int ombix_pushowned (lua_State* L, int gc, const ombix_Box* b)
{
  ombix_Type* claimant;
  if (pushreleaser(L, absindex(L, gc), b->value, &claimant) && sameowner(claimant, b))
    return 1;
  lua_pop(L, 1);
  return 0;
}

int ombix_ownedby (lua_State* L, int gc, const ombix_Box* b)
{
  int owned = ombix_pushowned(L, gc, b);
  lua_pop(L, owned);
  return owned;
}

/* Lua gives up the object at value, which it owns (the table OMBIX_GC at gc) */
static void disown (lua_State* L, int gc, void* value)
{
  ombix_State* S = ombix_state(L);
  lua_pushlightuserdata(L, value);
  lua_pushnil(L);
  lua_rawset(L, gc);
  if (S)
    S->owned--;
}

/* the entry of value in the registry table t, if it is the box at lo */
static void dropentry (lua_State* L, int t, void* value, int lo)
{
  ombix_pushregistry(L, t);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  if (lua_rawequal(L, -1, lo)) {
    lua_pushlightuserdata(L, value);
    lua_pushnil(L);
    lua_rawset(L, -4);
  }
  lua_pop(L, 2);
}

/* whether the user value at the top, a table, is the empty one of the box b */
static int isnopeer (lua_State* L, const ombix_Box* b)
{
  int is;
  if (b->type)                          /* told by its address, unpushed */
    return lua_topointer(L, -1) == b->type->state->nopeertable;
  ombix_pushregistry(L, OMBIX_NOPEER);
  is = lua_rawequal(L, -1, -2);
  lua_pop(L, 1);
  return is;
}

/* Empties the box b at lo, its ownership settled: its Lua-side fields and its
   object go, and a held box that Lua gave up is no longer kept. Its entries in
   the box tables stay until it is collected (weak values): a box found empty
   there is no box of the address. Pushes the table of the boxes of its parts
   and returns 1, when it has parts. */
static int emptybox (lua_State* L, int lo, ombix_Box* b)
{
  void* value = b->value;
  int parts = 0;
  b->value = NULL;
  if (ombix_isheld(b) && ((ombix_ValueBox*)b)->released)
    dropentry(L, OMBIX_GC, value, lo);
  /* without the mark the box has neither fields nor parts that Lua can reach */
  if (!ombix_haspeer(b))
    return 0;
  if (!ombix_compat_getusertable(L, lo) || isnopeer(L, b)) {
    lua_pop(L, 1);
    return 0;
  }
  ombix_compat_pushnouservalue(L, ombix_pushnopeer(L, b->type));
  ombix_pushregistry(L, OMBIX_MEMBERSKEY);
  lua_rawget(L, -3);
  parts = lua_istable(L, -1);
  if (parts)
    lua_insert(L, -3);
  else
    lua_pop(L, 1);
  ombix_compat_setuservalue(L, lo);
  b->magic &= ~OMBIX_PEERMARK;
  lua_pop(L, 1);
  return parts;
}

/* emptybox, after the ownership of the box's family (if it has it) goes; b is
   the box at lo, or NULL for a value that is none */
static int unbindbox (lua_State* L, int lo, ombix_Box* b)
{
  if (b == NULL || b->value == NULL)
    return 0;
  if (!ombix_isheld(b) && ombix_mayown(b->type)) {
    ombix_pushgc(L, b->type);
    if (ombix_ownedby(L, -1, b))
      disown(L, lua_gettop(L), b->value);
    lua_pop(L, 1);
  }
  /* nothing is left to release: Lua collects the box as plain memory, without
     a call of the collection event */
  if (!ombix_isheld(b) && b->type) {
    ombix_pushemptiedmetatable(L, b->type);
    lua_setmetatable(L, lo);
  }
  return emptybox(L, lo, b);
}

/* the boxes of the parts table at the top, appended to the queue table at
   queue of n boxes; the parts table is popped; the new count */
static int enqueue (lua_State* L, int queue, int n)
{
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawseti(L, queue, ++n);
  }
  lua_pop(L, 1);
  return n;
}

/* The parts (their table at the top, above top), the parts of parts and so on
   go too, breadth first: a chain of references can be long. */
static void unbindparts (lua_State* L, int top)
{
  int queue = lua_gettop(L);
  int n, i;
  lua_newtable(L);                      /* the queue, below the parts table */
  lua_insert(L, -2);
  n = enqueue(L, queue, 0);
  for (i = 1; i <= n; i++) {
    lua_rawgeti(L, queue, i);
    if (unbindbox(L, lua_gettop(L), ombix_tobox(L, -1)))
      n = enqueue(L, queue, n);
    lua_pop(L, 1);
  }
  lua_settop(L, top);
}

int ombix_unbind (lua_State* L, int lo)
{
  ombix_Box* b;
  lo = absindex(L, lo);
  b = ombix_tobox(L, lo);
  if (unbindbox(L, lo, b))                /* the table of its parts at the top */
    unbindparts(L, lua_gettop(L) - 1);
  return b == NULL || !ombix_isheld(b);
}

void ombix_release (lua_State* L, int lo, int gc)
{
  int top = lua_gettop(L);
  ombix_Box* b = ombix_tobox(L, lo);
  disown(L, gc, b->value);
  if (emptybox(L, lo, b))
    unbindparts(L, top);
}


/*
** the Lua module "ombix"
*/

static int ombix_bnd_type (lua_State* L)
{
  /* no argument at all is named like a missing one: "[no object]" */
  int n = lua_gettop(L);
  ombix_typename(L, n > 0 ? n : 1);
  return 1;
}

/*
** Lua takes an object only with the collector of its class (the one of the
** class itself for a const object), which deletes it as what it is. Without
** one (a C binding, a class whose destructor cannot be called) nothing is
** taken: releasing a C++ object with free() would be wrong. Nor is a part of
** another object taken (a member, or what a reference reached). An object Lua
** owns already keeps the function it has: that one matches how the object was
** made, whatever a cast relabelled its box as since.
*/
int ombix_takeobject (lua_State* L, int lo)
{
  ombix_Box* b = ombix_tobox(L, lo);
  int top = lua_gettop(L), taken = 0;
  ombix_Type* claimant;
  lua_CFunction col;
  if (b == NULL || b->value == NULL || b->type == NULL)  /* an emptied box has nothing */
    return 0;
  if (ombix_isheld(b)) {                /* its box owns it, or does again */
    if (((ombix_ValueBox*)b)->released)
      setheldowner(L, (ombix_ValueBox*)b, lo, 0);
    return 1;
  }
  if (isheldaddress(L, b->value))       /* another family's box holds it */
    return 0;
  lo = absindex(L, lo);
  ombix_pushregistry(L, OMBIX_GC);
  if (pushreleaser(L, top + 1, b->value, &claimant)) {
    taken = sameowner(claimant, b);
    lua_settop(L, top);
    return taken;
  }
  if (ombix_haspartowner(L, lo)) {
    lua_settop(L, top);
    return 0;
  }
  ombix_pushregistry(L, OMBIX_COLLECTOR);
  lua_getmetatable(L, lo);
  lua_rawget(L, -2);
  col = lua_tocfunction(L, -1);
  if (col) {
    ombix_clone(L, b->value, col);
    lua_pushlightuserdata(L, b->value);
    lua_rawget(L, top + 1);
    ombix_claim(L, -1, b->type);
    taken = 1;
  }
  lua_settop(L, top);
  return taken;
}

static int ombix_bnd_takeownership (lua_State* L)
{
  lua_pushboolean(L, ombix_takeobject(L, 1));
  return 1;
}

/*
** An object that lives in its box stays there when Lua gives it up, at its
** address: OMBIX_GC holds the box under the address, which keeps the box, and
** so the object, alive until it is deleted or taken again.
*/
static void setheldowner (lua_State* L, ombix_ValueBox* b, int lo, int released)
{
  lo = absindex(L, lo);
  if (!b->listed)
    ombix_listheld(L, lo, b);
  b->released = released;
  ombix_pushregistry(L, OMBIX_GC);
  lua_pushlightuserdata(L, b->box.value);
  if (released)
    lua_pushvalue(L, lo);
  else
    lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

static int ombix_bnd_releaseownership (lua_State* L)
{
  int released = 0;
  ombix_Box* b = ombix_tobox(L, 1);
  if (b && b->value && ombix_isheld(b)) {
    released = !((ombix_ValueBox*)b)->released;
    if (released)
      setheldowner(L, (ombix_ValueBox*)b, 1, 1);
  }
  else if (b && b->value) {
    ombix_pushregistry(L, OMBIX_GC);
    if (ombix_ownedby(L, -1, b)) {
      disown(L, lua_gettop(L), b->value);
      released = 1;
    }
  }
  lua_pushboolean(L, released);
  return 1;
}

/*
** The object as one of another type: to a base, its part of that base; to a
** derived type, the object its part is (nil when that cannot be known: a
** virtual base without virtual functions, or an object that is no such one);
** to another class of its family that is neither (a sibling base), nil; to a
** type of another family, the same address read as that type.
*/
static int ombix_bnd_cast (lua_State* L)
{
  ombix_Box* b = ombix_tobox(L, 1);
  const char* name = ombix_tostring(L, 2, NULL);
  ombix_Type *from, *to;
  void* value;
  if (b == NULL || b->value == NULL || name == NULL) {
    lua_pushnil(L);
    return 1;
  }
  value = ombix_giveobject(L, 1);
  from = b->type ? b->type->plain : NULL;
  to = ombix_findtypenow(L, name);
  if (from && to) {
    int ok = 1;
    if (ombix_isa(from, to->plain))
      ombix_upcast(from, &value, ombix_recordname(to->plain));
    else if (ombix_isa(to->plain, from))
      ok = ombix_downcast(to->plain, from, &value);
    else if (ombix_familyof(from) == ombix_familyof(to))
      ok = 0;
    if (!ok) {
      lua_pushnil(L);
      return 1;
    }
  }
  ombix_pushbox(L, value, to);
  return 1;
}


/*
** opening
*/

static void newregistrytable (lua_State* L, int t)
{
  switch (t) {
    case OMBIX_UBOX:                /* weak values: a box goes when Lua drops it */
    case OMBIX_HELD:
      ombix_pushweaktable(L, "v");
      break;
    case OMBIX_FIELDSTRING:         /* weak keys: the strings go with their table */
      ombix_pushweaktable(L, "k");
      break;
    case OMBIX_EVENTS:
      ombix_pushclassevents(L);
      break;
    case OMBIX_COMMONCLASS:
      ombix_newmetatable(L, ombix_registrynames[t]);
      lua_getfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
      return;                       /* registered under its name already */
    case OMBIX_ARRAYBLOCK:
      lua_newtable(L);
      lua_pushcfunction(L, ombix_collectarray);
      lua_setfield(L, -2, "__gc");
      break;
    default:
      lua_newtable(L);
      break;
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
}

/*
** Each table is filed under this copy's key. A table another copy of the
** runtime made already (found under its name) is shared, so that both copies
** see the same boxes, ownership and types. The common class comes last: its
** events capture the tables before it.
*/
void ombix_open (lua_State* L)
{
  int top = lua_gettop(L);
  int t;
  ombix_pushregistry(L, OMBIX_GC);
  if (lua_istable(L, -1)) {             /* this copy opened the state before */
    lua_settop(L, top);
    return;
  }
  for (t = 0; t < OMBIX_NTABLES; t++) {
    lua_pushlightuserdata(L, (void*)&ombix_registrykeys[t]);
    lua_getfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      newregistrytable(L, t);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  if (ombix_state(L) == NULL) {
    ombix_State* S = (ombix_State*)lua_newuserdata(L, sizeof(ombix_State));
    memset(S, 0, sizeof *S);
    ombix_pushregistry(L, OMBIX_GC);
    S->gc = luaL_ref(L, LUA_REGISTRYINDEX);
    ombix_pushregistry(L, OMBIX_NOPEER);
    S->nopeertable = lua_topointer(L, -1);
    S->nopeer = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_rawseti(L, LUA_REGISTRYINDEX, OMBIX_STATEKEY);
  }
  /* the Lua module comes once per state, from whichever copy opens first */
  lua_getfield(L, LUA_REGISTRYINDEX, "ombix_opened");
  if (!lua_isboolean(L, -1)) {
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "ombix_opened");
    ombix_module(L, NULL, 0);
    ombix_beginmodule(L, NULL);
    ombix_module(L, "ombix", 0);
    ombix_beginmodule(L, "ombix");
    ombix_function(L, "type", ombix_bnd_type);
    ombix_function(L, "takeownership", ombix_bnd_takeownership);
    ombix_function(L, "releaseownership", ombix_bnd_releaseownership);
    ombix_function(L, "cast", ombix_bnd_cast);
    ombix_endmodule(L);
    ombix_endmodule(L);
  }
  lua_settop(L, top);
}
