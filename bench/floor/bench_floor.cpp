/* The hand-written binding of benchlib with Counter bound the way ombix
 * binds a class (lookup protocol, boxes, one box per address) and pick
 * resolved the way ombix resolves overloads (argument count, numbers in
 * range), at the fewest Lua API calls. The rest is the hand column unchanged.
 *
 * Hand-written Lua C API binding of benchlib: the practical floor.
 *
 * Written the way a careful expert would: every argument goes through a
 * luaL_check* call, every class is a full userdata with its own metatable
 * (luaL_newmetatable / luaL_checkudata), methods live in an __index table.
 *
 *   Counter, Base, Mid, Leaf: the userdata holds a pointer (explicit delete is
 *     offered, so the pointer can be cleared; __gc deletes what is left).
 *   Vec: the value lives inside the userdata (trivially destructible: no __gc).
 *   Counter.value: Counter's __index is a C closure (methods first, then the
 *     property); __newindex sets the property.
 *   Base <- Mid <- Leaf: each class's methods table inherits from its base's
 *     through a metatable __index (the VM walks the chain); the userdata of the
 *     whole hierarchy holds a Base*, and a self check accepts a metatable when
 *     it is the expected one or one of its derived classes ("__base" links).
 *
 * Lua API seen from a script:  M = require "bench_hand"
 *   M.add(a,b) M.hyp(x,y) M.slen(s) M.pick(v) M.make_vec(x,y)
 *   M.Counter.new() c:inc(d) c.value c:delete()
 *   M.Leaf.new() (also Base, Mid) leaf:id() leaf:delete()
 * Builds against Lua 5.1 and 5.2 headers.
 */
extern "C" {
#include <lua.h>
#include <lauxlib.h>
}
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "benchlib.h"

#define COUNTER_MT "bench.Counter"
#define VEC_MT "bench.Vec"
#define BASE_MT "bench.Base"
#define MID_MT "bench.Mid"
#define LEAF_MT "bench.Leaf"

static void set_funcs(lua_State* L, const luaL_Reg* r)
{
  for (; r->name; r++) {
    lua_pushcfunction(L, r->func);
    lua_setfield(L, -2, r->name);
  }
}

static int type_error(lua_State* L, int narg, const char* tname)
{
  const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, luaL_typename(L, narg));
  return luaL_argerror(L, narg, msg);
}

/* ---------------------------------------------------------------- functions */

static int l_add(lua_State* L)
{
  int a = (int)luaL_checkinteger(L, 1);
  int b = (int)luaL_checkinteger(L, 2);
  lua_pushinteger(L, add(a, b));
  return 1;
}

static int l_hyp(lua_State* L)
{
  double x = luaL_checknumber(L, 1);
  double y = luaL_checknumber(L, 2);
  lua_pushnumber(L, hyp(x, y));
  return 1;
}

static int l_slen(lua_State* L)
{
  const char* s = luaL_checkstring(L, 1);
  lua_pushinteger(L, (lua_Integer)slen(s));
  return 1;
}

/* -------------------------------------------------------------------- Vec */

static_assert(std::is_trivially_destructible<Vec>::value, "Vec needs a __gc");

static Vec* check_vec(lua_State* L, int idx)
{
  return (Vec*)luaL_checkudata(L, idx, VEC_MT);
}

static int l_make_vec(lua_State* L)
{
  double x = luaL_checknumber(L, 1);
  double y = luaL_checknumber(L, 2);
  Vec* v = (Vec*)lua_newuserdata(L, sizeof(Vec));
  new (v) Vec(make_vec(x, y));
  luaL_getmetatable(L, VEC_MT);
  lua_setmetatable(L, -2);
  return 1;
}

static int vec_index(lua_State* L)
{
  Vec* v = check_vec(L, 1);
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "x") == 0) lua_pushnumber(L, v->x);
  else if (std::strcmp(k, "y") == 0) lua_pushnumber(L, v->y);
  else lua_pushnil(L);
  return 1;
}

static int vec_newindex(lua_State* L)
{
  Vec* v = check_vec(L, 1);
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "x") == 0) v->x = luaL_checknumber(L, 3);
  else if (std::strcmp(k, "y") == 0) v->y = luaL_checknumber(L, 3);
  else return luaL_error(L, "Vec has no field '%s'", k);
  return 0;
}

static int vec_add(lua_State* L)
{
  Vec* a = check_vec(L, 1);
  Vec* b = check_vec(L, 2);
  Vec* v = (Vec*)lua_newuserdata(L, sizeof(Vec));
  new (v) Vec(*a + *b);
  luaL_getmetatable(L, VEC_MT);
  lua_setmetatable(L, -2);
  return 1;
}

/* ------------------------------------------------------------------- pick */

/* pick with overload resolution, as the generated binding resolves it: a
 * call takes an overload only with exactly one argument; a number goes to
 * pick(int) when int holds its truncation (the chain's integer check); a
 * string goes to pick(const char*); a userdata whose metatable is Vec's
 * (upvalue 1, so no registry lookup) goes to pick(Vec*). Everything else goes
 * to the fallback. Variants: PICK_WHOLE takes only whole numbers to pick(int)
 * (the dispatcher's exact test), PICK_NOCOUNT leaves out the argument count,
 * PICK_NORANGE the range test (the number is truncated as hand does). */

/* What no exact test took: like the last link of the release chain, the
 * string overload, which takes numbers too (lua_tostring converts them);
 * other values get the type error. Kept out of line: it is the cold path. */
static __attribute__((noinline)) int pick_fallback(lua_State* L)
{
  const char* s = lua_tostring(L, 1);
  if (s == NULL)
    return type_error(L, 1, "number, string or Vec");
  lua_pushinteger(L, pick(s));
  return 1;
}

static int l_pick(lua_State* L)
{
#ifndef PICK_NOCOUNT
  if (lua_gettop(L) != 1)
    return pick_fallback(L);
#endif
  switch (lua_type(L, 1)) {
  case LUA_TNUMBER: {
#ifdef PICK_NORANGE
    lua_pushinteger(L, pick((int)lua_tointeger(L, 1)));
    return 1;
#else
    lua_Number f = lua_tonumber(L, 1);
#ifdef PICK_WHOLE
    /* NaN fails the range test; the cast is defined once the range holds */
    if (f >= INT_MIN && f <= INT_MAX && (lua_Number)(int)f == f) {
#else
    /* any number whose truncation int holds, as the chain's check takes it */
    if (f > (lua_Number)INT_MIN - 1 && f < (lua_Number)INT_MAX + 1) {
#endif
      lua_pushinteger(L, pick((int)f));
      return 1;
    }
    break;
#endif
  }
  case LUA_TSTRING:
    lua_pushinteger(L, pick(lua_tostring(L, 1)));
    return 1;
  case LUA_TUSERDATA:
    /* the metatable pushed here stays below the result */
    if (lua_getmetatable(L, 1) && lua_rawequal(L, -1, lua_upvalueindex(1))) {
      lua_pushinteger(L, pick((Vec*)lua_touserdata(L, 1)));
      return 1;
    }
    break;
  }
  return pick_fallback(L);
}

/* ---------------------------------------------------------------- Counter */

/* Counter follows the member lookup protocol of a generated class with the
 * fewest Lua API calls found. FLOOR_LIGHT drops the upvalue test
 * before calling an accessor directly, the accessors' own argument check and
 * the settop that gives the accessor its (object, key) frame: what no trick
 * can go below. */

#if LUA_VERSION_NUM >= 502
#define udatalen(L, i) lua_rawlen(L, i)
#else
#define udatalen(L, i) lua_objlen(L, i)
#endif
#if LUA_VERSION_NUM >= 504
#define getpeer(L, i) lua_getiuservalue(L, i, 1)
#define setpeer(L, i) lua_setiuservalue(L, i, 1)
#elif LUA_VERSION_NUM >= 502
#define getpeer(L, i) lua_getuservalue(L, i)
#define setpeer(L, i) lua_setuservalue(L, i)
#else
#define getpeer(L, i) lua_getfenv(L, i)
#define setpeer(L, i) lua_setfenv(L, i)
#endif

/* the type of what lua_rawget left at the top; FLOOR_RAWGET_TYPE
   takes it from lua_rawget where that returns it (5.3+) */
#if defined(FLOOR_RAWGET_TYPE) && LUA_VERSION_NUM >= 503
#define rawget_type(L, i) lua_rawget(L, i)
#else
static inline int rawget_type(lua_State* L, int i)
{
  lua_rawget(L, i);
  return lua_type(L, -1);
}
#endif

struct TypeRecord { const char* name; };
static const TypeRecord counter_type = {"Counter"};

struct Box {
  void* value;               /* NULL once deleted */
  const TypeRecord* type;
  size_t magic;              /* BOX_MAGIC, PEER_MARK set once it has a peer table */
};
#define BOX_MAGIC ((size_t)0x6f6d626978626f78ull)
#define PEER_MARK ((size_t)2)

/* the box at i, NULL for any other value (any userdata may carry our
   metatable through debug.setmetatable: its length and magic tell) */
static inline Box* tobox(lua_State* L, int i)
{
  Box* b = (Box*)lua_touserdata(L, i);
  if (b == NULL || udatalen(L, i) < sizeof(Box) || (b->magic | PEER_MARK) != (BOX_MAGIC | PEER_MARK))
    return NULL;
  return b;
}

static Counter* check_counter(lua_State* L, int idx)
{
#ifdef FLOOR_LIGHT
  Box* b = (Box*)lua_touserdata(L, idx);     /* trusts its caller */
#else
  Box* b = tobox(L, idx);
  if (b == NULL || b->type != &counter_type) type_error(L, idx, "Counter");
#endif
  if (!b->value) luaL_argerror(L, idx, "Counter has been deleted");
  return (Counter*)b->value;
}

/* lua_isnumber, asked only of strings whose first character can start a
   numeral (strtod in 5.1 also reads "inf" and "nan") */
static inline int numerickey(lua_State* L, int i)
{
  int t = lua_type(L, i);
  if (t == LUA_TNUMBER) return 1;
  if (t != LUA_TSTRING) return 0;
  unsigned char c = (unsigned char)*lua_tostring(L, i);
  if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ' ' ||
        (c >= '\t' && c <= '\r') || c == 'i' || c == 'I' || c == 'n' || c == 'N'))
    return 0;
  return lua_isnumber(L, i);
}

#define KEY_GET lua_upvalueindex(1)
#define KEY_GETI lua_upvalueindex(2)
#define KEY_SET lua_upvalueindex(1)
#define KEY_SETI lua_upvalueindex(2)

/* a numeric key: the ".geti"/".seti" function of the first class that has
   one, called with the event's n arguments for r results */
static int numericaccess(lua_State* L, int key, int n, int r)
{
  int mt = lua_gettop(L);
  for (;;) {
    lua_pushvalue(L, key);
    lua_rawget(L, mt);
    if (lua_isfunction(L, -1)) {
      for (int i = 1; i <= n; i++) lua_pushvalue(L, i);
      lua_call(L, n, r);
      return r;
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, mt)) break;
    lua_replace(L, mt);
  }
  if (r) { lua_pushnil(L); return 1; }
  return 0;
}

/* call the C function f at the top as an accessor with (object, arg) and r
   results (0 or 1) */
static inline int callaccessor(lua_State* L, lua_CFunction f, int arg, int r)
{
#ifndef FLOOR_LIGHT
  if (lua_getupvalue(L, -1, 1)) {            /* a closure: its upvalues are not ours */
    lua_pop(L, 1);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, arg);
    lua_call(L, 2, r);
    return r;
  }
  if (arg == 2) {
    lua_settop(L, 2);
  } else {
    lua_settop(L, arg);
    lua_replace(L, 2);
  }
#else
  if (arg != 2) lua_remove(L, 2);           /* value at 2; our setter ignores the rest */
#endif
  int n = f(L);
  if (r == 0 || n == 1) return r;
  if (n == 0) { lua_pushnil(L); return 1; }
  lua_settop(L, lua_gettop(L) - n + 1);
  return 1;
}

/* __index (upvalues ".get", ".geti"): peer table, then each class of the
   metatable chain: raw field, then getter. Indices relative to the top: a
   direct call with more arguments reads the same. */
static int floor_index(lua_State* L)
{
  Box* b = tobox(L, 1);
  if (b && (b->magic & PEER_MARK)) {
    getpeer(L, 1);
    lua_pushvalue(L, 2);
    if (rawget_type(L, -2) != LUA_TNIL) return 1;
  }
  if (!lua_getmetatable(L, 1)) { lua_pushnil(L); return 1; }
  if (numerickey(L, 2)) return numericaccess(L, KEY_GETI, 2, 1);
  for (;;) {                                  /* mt */
    lua_pushvalue(L, 2);
    if (rawget_type(L, -2) != LUA_TNIL) return 1;   /* mt, raw */
    lua_pushvalue(L, KEY_GET);
    if (rawget_type(L, -3) == LUA_TTABLE) {  /* mt, nil, .get */
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);                      /* mt, nil, .get, f */
      lua_CFunction f = lua_tocfunction(L, -1);
      if (f) return callaccessor(L, f, 2, 1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);                            /* mt, nil */
    if (!lua_getmetatable(L, -2)) break;      /* mt, nil, next */
    lua_replace(L, -3);
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  return 1;
}

/* without a setter the value goes to the peer table, made on the first store */
static int storeatpeer(lua_State* L, Box* b)
{
  if (b == NULL) return luaL_error(L, "cannot store field in this userdata");
  lua_settop(L, 3);
  if (b->magic & PEER_MARK) {
    getpeer(L, 1);
  } else {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    setpeer(L, 1);
    b->magic |= PEER_MARK;
  }
  lua_insert(L, 2);
  lua_rawset(L, 2);
  return 0;
}

/* __newindex (upvalues ".set", ".seti"): the setter of the first class of the
   chain that has one, else the peer table */
static int floor_newindex(lua_State* L)
{
  Box* b = tobox(L, 1);
  if (!lua_getmetatable(L, 1)) return storeatpeer(L, b);
  if (numerickey(L, 2)) {
    lua_settop(L, 3);
    lua_getmetatable(L, 1);
    return numericaccess(L, KEY_SETI, 3, 0);
  }
  for (;;) {                                  /* mt */
    lua_pushvalue(L, KEY_SET);
    if (rawget_type(L, -2) == LUA_TTABLE) {  /* mt, .set */
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);                      /* mt, .set, f */
      lua_CFunction f = lua_tocfunction(L, -1);
      if (f) return callaccessor(L, f, 3, 0);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);                            /* mt */
    if (!lua_getmetatable(L, -1)) break;
    lua_replace(L, -2);
  }
  return storeatpeer(L, b);
}

/* the accessors of Counter.value, also callable from Lua: (object, key) and
   (object, value) */
static int counter_get_value(lua_State* L)
{
  lua_pushinteger(L, check_counter(L, 1)->value);
  return 1;
}

static int counter_set_value(lua_State* L)
{
  Counter* c = check_counter(L, 1);
  c->value = (int)luaL_checkinteger(L, 2);
  return 0;
}

#define BOXES lua_upvalueindex(1)
#define COUNTER_CLASS lua_upvalueindex(2)

/* upvalues: the weak-valued table address -> box, the class metatable. One
   box per address: a live box of the address is handed back. */
static int counter_new(lua_State* L)
{
  Box* b = (Box*)lua_newuserdata(L, sizeof(Box));
  b->value = NULL;
  b->type = &counter_type;
  b->magic = BOX_MAGIC;
  lua_pushvalue(L, COUNTER_CLASS);
  lua_setmetatable(L, -2);                    /* box */
  void* p = b->value = new Counter();
  lua_pushlightuserdata(L, p);
  lua_pushvalue(L, -1);
  lua_rawget(L, BOXES);                       /* box, p, old */
  Box* old = (Box*)lua_touserdata(L, -1);
  if (old && old->value == p && old->type == &counter_type) {
    b->value = NULL;                          /* Lua knew this address already */
    return 1;
  }
  lua_pushvalue(L, -3);
  lua_replace(L, -2);                         /* box, p, box */
  lua_rawset(L, BOXES);
  return 1;
}

static int counter_delete(lua_State* L)
{
  Box* b = tobox(L, 1);
  if (b == NULL || b->type != &counter_type) return type_error(L, 1, "Counter");
  delete (Counter*)b->value;
  b->value = NULL;
  return 0;
}

static int counter_gc(lua_State* L)
{
  Box* b = tobox(L, 1);
  if (b && b->type == &counter_type) {
    delete (Counter*)b->value;
    b->value = NULL;
  }
  return 0;
}

static int counter_inc(lua_State* L)
{
  Counter* c = check_counter(L, 1);
  int d = (int)luaL_checkinteger(L, 2);
  lua_pushinteger(L, c->inc(d));
  return 1;
}

static const luaL_Reg counter_methods[] = {
  {"inc", counter_inc},
  {"delete", counter_delete},
  {NULL, NULL}
};

/* ------------------------------------------------------- Base, Mid, Leaf */

/* The userdata of the hierarchy holds a Base*.  Accept the object when its
 * metatable is `tname`'s or reaches it through the "__base" links. */
static Base** check_base_box(lua_State* L, int idx, const char* tname)
{
  Base** box = (Base**)lua_touserdata(L, idx);
  if (box && lua_getmetatable(L, idx)) {
    luaL_getmetatable(L, tname);             /* mt, target */
    for (;;) {
      if (lua_rawequal(L, -1, -2)) {
        lua_pop(L, 2);
        return box;
      }
      lua_pushliteral(L, "__base");
      lua_rawget(L, -3);                      /* mt, target, base */
      if (!lua_istable(L, -1)) {
        lua_pop(L, 3);
        break;
      }
      lua_replace(L, -3);                     /* base, target */
    }
  }
  type_error(L, idx, tname + 6);              /* skip "bench." */
  return NULL;
}

static Base* check_base(lua_State* L, int idx, const char* tname)
{
  Base** box = check_base_box(L, idx, tname);
  if (!*box) luaL_argerror(L, idx, "object has been deleted");
  return *box;
}

template <class T>
static int hier_new(lua_State* L, const char* tname)
{
  Base** box = (Base**)lua_newuserdata(L, sizeof(Base*));
  *box = NULL;
  luaL_getmetatable(L, tname);
  lua_setmetatable(L, -2);
  *box = static_cast<Base*>(new T());
  return 1;
}

template <class T>
static void hier_free(Base** box)
{
  delete static_cast<T*>(*box);
  *box = NULL;
}

static int base_new(lua_State* L) { return hier_new<Base>(L, BASE_MT); }
static int mid_new(lua_State* L) { return hier_new<Mid>(L, MID_MT); }
static int leaf_new(lua_State* L) { return hier_new<Leaf>(L, LEAF_MT); }

/* __gc and delete are per class: the metatable of the box says the exact type */
static int base_delete(lua_State* L) { hier_free<Base>((Base**)luaL_checkudata(L, 1, BASE_MT)); return 0; }
static int mid_delete(lua_State* L) { hier_free<Mid>((Base**)luaL_checkudata(L, 1, MID_MT)); return 0; }
static int leaf_delete(lua_State* L) { hier_free<Leaf>((Base**)luaL_checkudata(L, 1, LEAF_MT)); return 0; }

static int base_id(lua_State* L)
{
  Base* b = check_base(L, 1, BASE_MT);
  lua_pushinteger(L, b->id());
  return 1;
}

static const luaL_Reg base_methods[] = {{"id", base_id}, {"delete", base_delete}, {NULL, NULL}};
static const luaL_Reg mid_methods[] = {{"delete", mid_delete}, {NULL, NULL}};
static const luaL_Reg leaf_methods[] = {{"delete", leaf_delete}, {NULL, NULL}};

/* Make class `name`: metatable tname (with __gc, __index = methods, __base),
 * methods table inheriting from base_methods_idx's table, and a class table
 * {new = ctor} stored in the module under `name`.  Leaves the methods table
 * on the stack. */
static void hier_class(lua_State* L, int module, const char* name, const char* tname,
                       const char* base_tname, int base_methods_idx,
                       const luaL_Reg* methods, lua_CFunction ctor, lua_CFunction del)
{
  lua_newtable(L);                            /* methods */
  set_funcs(L, methods);
  if (base_methods_idx) {
    lua_newtable(L);                          /* methods, inherit */
    lua_pushvalue(L, base_methods_idx);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
  luaL_newmetatable(L, tname);                /* methods, mt */
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, del);
  lua_setfield(L, -2, "__gc");
  if (base_tname) {
    luaL_getmetatable(L, base_tname);
    lua_setfield(L, -2, "__base");
  }
  lua_pop(L, 1);                              /* methods */
  lua_newtable(L);                            /* methods, class */
  lua_pushcfunction(L, ctor);
  lua_setfield(L, -2, "new");
  lua_setfield(L, module, name);              /* methods */
}

/* ----------------------------------------------------------------- open */

static const luaL_Reg module_funcs[] = {
  {"add", l_add},
  {"hyp", l_hyp},
  {"slen", l_slen},
  {"make_vec", l_make_vec},
  {NULL, NULL}
};

extern "C" int luaopen_bench_floor(lua_State* L)
{
  lua_newtable(L);
  int module = lua_gettop(L);
  set_funcs(L, module_funcs);

  /* Vec */
  luaL_newmetatable(L, VEC_MT);
  lua_pushcfunction(L, vec_index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, vec_newindex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, vec_add);
  lua_setfield(L, -2, "__add");
  lua_pushcclosure(L, l_pick, 1);             /* pick, over Vec's metatable */
  lua_setfield(L, module, "pick");

  /* Counter: methods raw in the class metatable, accessors in its ".get" and
     ".set" tables */
  luaL_newmetatable(L, COUNTER_MT);           /* mt */
  set_funcs(L, counter_methods);
  lua_newtable(L);
  lua_pushcfunction(L, counter_get_value);
  lua_setfield(L, -2, "value");
  lua_setfield(L, -2, ".get");
  lua_newtable(L);
  lua_pushcfunction(L, counter_set_value);
  lua_setfield(L, -2, "value");
  lua_setfield(L, -2, ".set");
  lua_pushliteral(L, ".get");
  lua_pushliteral(L, ".geti");
  lua_pushcclosure(L, floor_index, 2);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, ".set");
  lua_pushliteral(L, ".seti");
  lua_pushcclosure(L, floor_newindex, 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, counter_gc);
  lua_setfield(L, -2, "__gc");
  int counter_mt = lua_gettop(L);
  lua_newtable(L);                            /* mt, class */
  lua_newtable(L);                            /* mt, class, boxes */
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, counter_mt);
  lua_pushcclosure(L, counter_new, 2);
  lua_setfield(L, -2, "new");
  lua_setfield(L, module, "Counter");
  lua_pop(L, 1);

  /* Base <- Mid <- Leaf */
  hier_class(L, module, "Base", BASE_MT, NULL, 0, base_methods, base_new, base_delete);
  hier_class(L, module, "Mid", MID_MT, BASE_MT, lua_gettop(L), mid_methods, mid_new, mid_delete);
  hier_class(L, module, "Leaf", LEAF_MT, MID_MT, lua_gettop(L), leaf_methods, leaf_new, leaf_delete);
  lua_pop(L, 3);

  lua_settop(L, module);
  return 1;
}
