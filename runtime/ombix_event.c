/* ombix_event.c: metatable events of bound modules and objects. */

#include "ombix_private.h"


static int class_newindex_event (lua_State* L);

/* store key/value (positive stack indices) in the peer table of the object at obj */
static void storeatpeer (lua_State* L, int obj, int key, int value)
{
  ombix_makepeer(L, obj);
  lua_pushvalue(L, key);
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}


/*
** module events
*/

/* also the lookup in a class table: getter, array table or nil */
static int module_index_event (lua_State* L)
{
  if (!lua_istable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushliteral(L, ".get");
  lua_rawget(L, 1);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_call(L, 0, 1);
      return 1;
    }
    if (lua_istable(L, -1))
      return 1;
  }
  lua_pushnil(L);
  return 1;
}

/*
** Accessors. A plain C function (every accessor the runtime registers) runs in
** the frame of the event that found it, its arguments in their places: as in
** a frame of its own, with the same free stack above them, but without the
** cost of a call through Lua. Its errors say where as they would there:
** nothing, for their caller is the event (ombix_where). A C closure, whose
** upvalues would be the event's, is called through Lua.
*/

/* whether the C function at the top is a closure */
static int hasupvalues (lua_State* L)
{
  if (lua_getupvalue(L, -1, 1) == NULL)
    return 0;
  lua_pop(L, 1);
  return 1;
}

/* The address of the object of the box b (at 1, with a label) as one of the
   member m's class; NULL when there is none (the object is gone, or of another
   class), which the accessor's Lua function reports. */
static inline void* memberself (lua_State* L, ombix_Box* b, const ombix_Member* m)
{
  void* p = b->value;
  if (p == NULL)
    return NULL;
  if (b->type->plain != m->type && !ombix_upcast(b->type->plain, &p, ombix_recordname(m->type)))
    return NULL;
  ombix_giveaddress(L, 1, b);
  return p;
}

/* for r results (0 or 1) of a C function that left n: its first at the top, as
   a call for one leaves it */
static inline void keepfirst (lua_State* L, int r, int n)
{
  if (r == 1 && n < 1)
    lua_pushnil(L);
  else if (r == 1 && n > 1)
    lua_settop(L, lua_gettop(L) - n + 1);
}

/* The accessor under key 2 in the table at the top, when it is a C function,
   called with the receiver (1) and the value at arg (2, the key, for a getter;
   3, the value, for a setter) for r results, 0 or 1 (left at the top); 1 when
   there was one, else 0 with what the table holds there at the top. A member
   accessor is given the address of the object of the box b (NULL: none read),
   with the stack as it is: the events take at most 8 of the 20 slots Lua gives
   a C function beyond its arguments. Inline: each event passes constants. */
static OMBIX_ALWAYSINLINE int callaccessor (lua_State* L, int arg, int r, ombix_Box* b)
{
  lua_CFunction f;
  const ombix_Member* m;
  void* self;
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  f = lua_tocfunction(L, -1);
  if (f == NULL)
    return 0;
  if (b != NULL && b->type != NULL && (m = ombix_findmember(b->type->state, f)) != NULL) {
    /* read first: giving the address may run Lua code (a collection) */
    ombix_MemberAccessor accessor = m->self;
    if ((self = memberself(L, b, m)) != NULL) {
      keepfirst(L, r, accessor(L, self));
      return 1;
    }
  }
  if (hasupvalues(L)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, arg);
    lua_call(L, 2, r);
    return 1;
  }
  if (arg == 2)
    lua_settop(L, 2);
  else
    ombix_compat_keepat2(L, arg);
  keepfirst(L, r, f(L));
  return 1;
}

/* The setter of key 2 in the ".set" table (its name at setkey) of the table at
   t, called with the receiver (1) and the value (3); 1 when there was one. b:
   the receiver's box, or NULL. */
static int callsetter (lua_State* L, int t, int setkey, ombix_Box* b)
{
  lua_pushvalue(L, setkey);
  return ombix_compat_rawget(L, t) == LUA_TTABLE && callaccessor(L, 3, 0, b);
}

static int module_newindex_event (lua_State* L)
{
  if (!lua_istable(L, 1))
    return 0;
  lua_settop(L, 3);
  lua_pushliteral(L, ".set");
  if (callsetter(L, 1, 4, NULL))
    return 0;
  lua_settop(L, 3);
  if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2);
    /* a class chain above the table would hand it straight back: store raw */
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != class_newindex_event) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
    }
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}


/*
** class events
*/

/* lua_isnumber, without converting the member names that cannot be numbers;
   every member access asks this */
static inline int isnumerickey (lua_State* L, int i)
{
  int t = lua_type(L, i);
  return t == LUA_TNUMBER ||
         (t == LUA_TSTRING && ombix_compat_numeral(lua_tostring(L, i)) && lua_isnumber(L, i));
}

/*
** Member lookup tries the class tables of an object in this order: its
** metatable chain (its label's class, that of the first base, and on), then
** for a class with several bases the classes of the others, depth-first in
** declaration order, so that every public base counts. A visit is called with
** the index of a class table and the object's box (NULL: none read); it returns
** 1 when it is done, its result at the top of the stack.
*/
typedef int (*classvisit) (lua_State* L, int mt, ombix_Box* b);

static int allclasses (lua_State* L, const ombix_Type* t, classvisit visit, ombix_Box* b,
                       int depth);

/* the classes of t's bases after its first, below its first base's first */
static int otherbases (lua_State* L, const ombix_Type* t, classvisit visit, ombix_Box* b,
                       int depth)
{
  int i;
  if (depth > OMBIX_MAXCHAIN)
    luaL_error(L, OMBIX_CHAINERROR);
  if (t->nbases == 0)
    return 0;
  if (otherbases(L, t->bases[0].type, visit, b, depth + 1))
    return 1;
  for (i = 1; i < t->nbases; i++)
    if (allclasses(L, t->bases[i].type, visit, b, depth + 1))
      return 1;
  return 0;
}

/* the class of t, then those of all its bases */
static int allclasses (lua_State* L, const ombix_Type* t, classvisit visit, ombix_Box* b,
                       int depth)
{
  int i, top = lua_gettop(L);
  if (depth > OMBIX_MAXCHAIN)
    luaL_error(L, OMBIX_CHAINERROR);
  ombix_pushmetatable(L, t);
  if (lua_istable(L, -1) && visit(L, top + 1, b))
    return 1;
  lua_settop(L, top);
  for (i = 0; i < t->nbases; i++)
    if (allclasses(L, t->bases[i].type, visit, b, depth + 1))
      return 1;
  return 0;
}

/* The classes from the class table at the top of the stack, at, up (popped
   when the walk ends without a visit that is done). Each next one is pushed
   above the one before, which stays below it; every third step moves the
   class down to at again, so that a long chain takes no more stack: most
   steps cost no move. depth counts the metatables visited: a chain that
   never ends (Lua code made a cycle of class metatables) raises an error. */
static inline int eachinchain (lua_State* L, int at, classvisit visit, ombix_Box* b)
{
  int first = at, depth = 0;
  for (;;) {
    if (visit(L, at, b))
      return 1;
    lua_settop(L, at);
    if (!lua_getmetatable(L, at))
      break;
    if (++depth > OMBIX_MAXCHAIN)
      luaL_error(L, OMBIX_CHAINERROR);
    if (at - first < 2)
      at++;
    else {
      lua_replace(L, first);
      at = first;
    }
  }
  lua_settop(L, first - 1);
  return 0;
}

/* The classes from the class table at the top of the stack up, then the other
   bases of the type t there (may be NULL). */
static int eachclass (lua_State* L, const ombix_Type* t, classvisit visit)
{
  return eachinchain(L, lua_gettop(L), visit, NULL) ||
         (t && otherbases(L, t->plain, visit, NULL, 0));
}

/* the classes of the userdata at obj, pushed from at (the top plus one); b: its
   box when the caller has read it (NULL: not read, or no box). Its record is
   read only when its chain has not found the member. */
static inline int eachclassofuserdata (lua_State* L, int obj, int at, classvisit visit,
                                       ombix_Box* b)
{
  const ombix_Type* t;
  if (!lua_getmetatable(L, obj))
    return 0;
  if (eachinchain(L, at, visit, b))
    return 1;
  t = b ? b->type : ombix_boxtype(L, obj);
  return t && otherbases(L, t->plain, visit, b, 0);
}

/* the classes of the object at obj (any other value has none) */
static int eachclassof (lua_State* L, int obj, classvisit visit)
{
  return lua_type(L, obj) == LUA_TUSERDATA &&
         eachclassofuserdata(L, obj, lua_gettop(L) + 1, visit, NULL);
}

/* The index event runs on every member access; its closure keeps the key
   strings it looks up each time, and the user value of boxes without fields. */
#define GET	lua_upvalueindex(1)
#define GETI	lua_upvalueindex(2)
#define SELF	lua_upvalueindex(3)
#define NOPEER	lua_upvalueindex(4)

/*
** The member array's table of the object at 1 for the member name at 2, with
** the array table at the top as its metatable. It refers to the object's box,
** so the object lives as long as the table. The runtime's record of the
** object's member-array tables, in its peer table under the proxy key, maps
** the name to the table (one table per object and member, made once) and the
** table to true (by which the accessors know the tables the runtime made). The
** peer table also holds it under the name, where later reads find it first.
*/
static int pushproxy (lua_State* L)
{
  int array = lua_gettop(L);
  int peer = array + 1, made = array + 2;
  ombix_makepeer(L, 1);
  ombix_pushregistry(L, OMBIX_PROXYKEY);
  ombix_subtable(L, peer);
  lua_pushvalue(L, 2);
  lua_rawget(L, made);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, SELF);
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    lua_pushvalue(L, array);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, made);
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, made);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -2);
  lua_rawset(L, peer);
  return 1;
}

/* a member name (2) of the object (1) in the class table at mt: a raw field
   (methods, constants), a getter's result or a member array's table */
static OMBIX_ALWAYSINLINE int indexnamed (lua_State* L, int mt, ombix_Box* b)
{
  lua_pushvalue(L, 2);
  if (ombix_compat_rawget(L, mt) != LUA_TNIL)
    return 1;
  lua_pushvalue(L, GET);
  if (ombix_compat_rawget(L, mt) == LUA_TTABLE) {
    if (callaccessor(L, 2, 1, b))
      return 1;
    if (lua_istable(L, -1))
      return pushproxy(L);
  }
  return 0;
}

/* The function of the class table at mt under the key at key, called with
   the event's first n arguments for r results; 0 when there is none. */
static int callclassfunction (lua_State* L, int mt, int key, int n, int r)
{
  int i;
  lua_pushvalue(L, key);
  lua_rawget(L, mt);
  if (!lua_isfunction(L, -1))
    return 0;
  for (i = 1; i <= n; i++)
    lua_pushvalue(L, i);
  lua_call(L, n, r);
  return 1;
}

/* a numeric key: the class's index read */
static int indexnumeric (lua_State* L, int mt, ombix_Box* b)
{
  (void)b;
  return callclassfunction(L, mt, GETI, 2, 1);
}

/* the field under 2 in the peer table at 3, left at the top when present
   (false is a present field) */
static inline int peerfield (lua_State* L)
{
  lua_pushvalue(L, 2);
  return ombix_compat_rawget(L, 3) != LUA_TNIL;
}

/* The member (2) of the userdata at 1 (its box b, or NULL) from its classes,
   pushed from at (the top plus one); each walk with its visit written out: the
   compiler can inline them. The visits read 1 and 2 and push what they need:
   what was left below at stays. */
static OMBIX_ALWAYSINLINE int indexclasses (lua_State* L, int at, ombix_Box* b)
{
  if (isnumerickey(L, 2) ? eachclassofuserdata(L, 1, at, indexnumeric, b)
                         : eachclassofuserdata(L, 1, at, indexnamed, b))
    return 1;
  lua_pushnil(L);
  return 1;
}

/* a class table (its own lookup), a userdata that carries the events but is no
   box (its user value tells whether it has fields), or any other value */
static int indexother (lua_State* L)
{
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1))
      return module_index_event(L);
    lua_pushnil(L);
    return 1;
  }
  lua_settop(L, 2);
  if (ombix_compat_getpeer(L, 1, NOPEER))
    return peerfield(L) ? 1 : indexclasses(L, 5, NULL);
  return indexclasses(L, 4, NULL);
}

static int class_index_event (lua_State* L)
{
  /* a box's record of its peer table answers without reading its user value */
  ombix_Box* b = ombix_tobox(L, 1);
  if (b == NULL)
    return indexother(L);
  if (lua_gettop(L) != 2)
    lua_settop(L, 2);
  if (!ombix_haspeer(b))
    return indexclasses(L, 3, b);
  if (!ombix_compat_getusertable(L, 1))          /* debug code took it */
    return indexclasses(L, 4, b);
  return peerfield(L) ? 1 : indexclasses(L, 5, b);
}

#undef GET
#undef GETI
#undef SELF
#undef NOPEER
#define SET	lua_upvalueindex(1)
#define SETI	lua_upvalueindex(2)
#define GET	lua_upvalueindex(3)

/* A member (key 2) of the class table at t that has a getter but no setter (a
   const member, a member array, a getter-only member) cannot be assigned: the
   value would only hide it from Lua, while C keeps the old one. */
static void refuseassignment (lua_State* L, int t, int get)
{
  lua_pushvalue(L, get);
  lua_rawget(L, t);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
      int array = lua_istable(L, -1);
      const char* member = lua_tostring(L, 2);
      const char* owner;
      lua_pushvalue(L, t);
      lua_rawget(L, LUA_REGISTRYINDEX);
      owner = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
      if (array)
        luaL_error(L, "member array '%s' of '%s' cannot be assigned (assign its elements)",
                   member, owner);
      luaL_error(L, "member '%s' of '%s' is read-only", member, owner);
    }
  }
}

static OMBIX_ALWAYSINLINE int newindexnamed (lua_State* L, int mt, ombix_Box* b)
{
  if (callsetter(L, mt, SET, b))
    return 1;
  refuseassignment(L, mt, GET);
  return 0;
}

static int newindexnumeric (lua_State* L, int mt, ombix_Box* b)
{
  (void)b;
  return callclassfunction(L, mt, SETI, 3, 0);
}

static int class_newindex_event (lua_State* L)
{
  /* the box is read here once for the setter of a member */
  ombix_Box* b = ombix_tobox(L, 1);
  if (b == NULL && lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1)) {
      /* a class table's own read-only (static) members are refused too */
      lua_settop(L, 3);
      lua_pushvalue(L, 1);
      lua_rawget(L, LUA_REGISTRYINDEX);
      if (lua_isstring(L, -1)) {
        int hassetter = 0;
        lua_pushvalue(L, SET);
        lua_rawget(L, 1);
        if (lua_istable(L, -1)) {
          lua_pushvalue(L, 2);
          lua_rawget(L, -2);
          hassetter = !lua_isnil(L, -1);
        }
        if (!hassetter)
          refuseassignment(L, 1, GET);
      }
      lua_settop(L, 3);
      return module_newindex_event(L);
    }
    return 0;
  }
  if (lua_gettop(L) != 3)
    lua_settop(L, 3);
  if (!(isnumerickey(L, 2) ? eachclassofuserdata(L, 1, 4, newindexnumeric, b)
                           : eachclassofuserdata(L, 1, 4, newindexnamed, b)))
    storeatpeer(L, 1, 2, 3);
  return 0;
}

#undef SET
#undef SETI
#undef GET

/*
** Operators. Each event is a closure over its operator key (".add", ...),
** and the functions found under it are the wrappers of C++ operators, member
** or free, which check their operands themselves.
*/
#define OPKEY	lua_upvalueindex(1)

/* the operator function in a class table at mt, left at the top */
static int findoperator (lua_State* L, int mt, ombix_Box* b)
{
  (void)b;
  lua_pushvalue(L, OPKEY);
  lua_rawget(L, mt);
  return lua_isfunction(L, -1);
}

/* the operator function of the classes of the object at obj, left at the top */
static int pushoperator (lua_State* L, int obj)
{
  int top = lua_gettop(L);
  if (eachclassof(L, obj, findoperator))
    return 1;
  lua_settop(L, top);
  return 0;
}

static int invalidoperand (lua_State* L)
{
  ombix_error(L, "Attempt to perform operation on an invalid operand", NULL);
  return 0;
}

/* Two operands: the left one's classes decide, else the right one's, which
   reaches a free operator whose left operand is no object (2 * v). The
   operator gets both, as they stand. */
static int class_binary_event (lua_State* L)
{
  lua_settop(L, 2);
  if (!pushoperator(L, 1) && !pushoperator(L, 2))
    return invalidoperand(L);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

/* One operand (-v, ~v, #v): Lua passes it twice (5.1's # passes nil second);
   the operator gets it once. A class table's length is its own, as for any
   table; anything else without the operator raises Lua's error. */
static int class_unary_event (lua_State* L)
{
  lua_settop(L, 1);
  if (!pushoperator(L, 1)) {
    const char* length = lua_tostring(L, lua_upvalueindex(2));
    if (length == NULL)
      return invalidoperand(L);
    if (lua_istable(L, 1)) {
      lua_pushinteger(L, (lua_Integer)ombix_compat_udatalen(L, 1));
      return 1;
    }
    return luaL_error(L, length, luaL_typename(L, 1));
  }
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

/* The type two objects are compared as: the one of the two that the other is
   derived from (or is), constness aside; NULL when they are not so related. */
static const ombix_Type* commontype (lua_State* L)
{
  ombix_Type* a = ombix_boxtype(L, 1);
  ombix_Type* b = ombix_boxtype(L, 2);
  if (a == NULL || b == NULL)
    return NULL;
  if (ombix_isa(a->plain, b->plain))
    return b->plain;
  if (ombix_isa(b->plain, a->plain))
    return a->plain;
  return NULL;
}

/* the operator of the classes of the type t, from its own class up */
static int pushtypeoperator (lua_State* L, const ombix_Type* t)
{
  int top = lua_gettop(L);
  ombix_pushmetatable(L, t);
  if (lua_istable(L, -1) && eachclass(L, t, findoperator))
    return 1;
  lua_settop(L, top);
  return 0;
}

/*
** Lua 5.1 and 5.2 compare two values through __eq, __lt or __le only when both
** carry the same event function; every type metatable shares these, so any two
** objects reach them, as on later Luas. Objects compare as C++ would: those of
** one type, or of a class and one derived from it (constness aside), through
** the comparison operator of that common type's class (or its bases). Without
** ==, the same object (its addresses as the common type equal) is equal; an
** object is never equal to one of an unrelated type, and ordering those is the
** error Lua raises for values it cannot compare.
*/
static int class_order_event (lua_State* L)
{
  const ombix_Type* common;
  const char* t1 = luaL_typename(L, 1);
  const char* t2 = luaL_typename(L, 2);
  lua_settop(L, 2);
  common = commontype(L);
  if (common) {
    if (!pushtypeoperator(L, common))
      return invalidoperand(L);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  if (strcmp(t1, t2) == 0)
    return luaL_error(L, "attempt to compare two %s values", t1);
  return luaL_error(L, "attempt to compare %s with %s", t1, t2);
}

static int class_equal_event (lua_State* L)
{
  const ombix_Type* common;
  void *a, *b;
  lua_settop(L, 2);
  common = commontype(L);
  if (common == NULL) {
    lua_pushboolean(L, 0);
    return 1;
  }
  if (pushtypeoperator(L, common)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  a = ombix_boxvalue(L, 1);
  b = ombix_boxvalue(L, 2);
  ombix_upcast(ombix_boxtype(L, 1)->plain, &a, ombix_recordname(common));
  ombix_upcast(ombix_boxtype(L, 2)->plain, &b, ombix_recordname(common));
  lua_pushboolean(L, a != NULL && a == b);
  return 1;
}

/* An object called: its operator(), with all the arguments. A class table
   called (Class(...)): a new object from its constructor, which Lua owns (when
   the class has a collector) and collects. */
static int class_call_event (lua_State* L)
{
  int n = lua_gettop(L);
  if (lua_istable(L, 1)) {
    lua_pushliteral(L, "new");
    lua_rawget(L, 1);
    if (!lua_isfunction(L, -1)) {
      const char* name;
      lua_pushvalue(L, 1);
      lua_rawget(L, LUA_REGISTRYINDEX);
      name = lua_tostring(L, -1);
      return luaL_error(L, "class '%s' has no constructor", name ? name : "?");
    }
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    if (lua_gettop(L) > 0)
      ombix_takeobject(L, 1);
    return lua_gettop(L);
  }
  if (!pushoperator(L, 1))
    return luaL_error(L, "attempt to call a %s value", luaL_typename(L, 1));
  lua_insert(L, 1);
  lua_settop(L, n + 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

/* tostring of an object: its operator<< to a stream or its tostring(); else
   what Lua writes for any value */
static int class_tostring_event (lua_State* L)
{
  lua_settop(L, 1);
  if (pushoperator(L, 1)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1));
  return 1;
}

#undef OPKEY

#define GCTABLE	lua_upvalueindex(1)

static int class_gc_event (lua_State* L)
{
  ombix_Box* b = ombix_tobox(L, 1);
  if (b == NULL || b->value == NULL)      /* unbound: nothing to release */
    return 0;
  lua_settop(L, 1);
  if (!ombix_mayown(b->type) || !ombix_pushowned(L, GCTABLE, b))  /* not Lua's, or another
                                                                     family's box's */
    return 0;
  /* Lua forgets a dropped box (its box-table entry) before it collects it, so
     the address may have a new box by now: the object is then the new box's,
     which releases it when its own turn comes. Ownership therefore never needs
     a collection to flush such boxes first. */
  ombix_pushboxes(L, b->type);           /* 3 */
  (void)ombix_compat_getaddress(L, 3, b->value);
  if (!lua_isnil(L, -1) && !lua_rawequal(L, -1, 1) &&
      (ombix_tobox(L, -1) == NULL || ombix_boxvalue(L, -1) != NULL))
    return 0;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 0);
  /* removed only after the call: a collector that fails keeps its entry.
     The box is emptied too: Lua code can call this event itself, on an
     object it still uses, which must then find no object rather than a
     freed one. */
  ombix_release(L, 1, GCTABLE);
  return 0;
}

#undef GCTABLE


/*
** installers
*/

static void setevent (lua_State* L, const char* name, lua_CFunction f)
{
  lua_pushstring(L, name);
  lua_pushcfunction(L, f);
  lua_rawset(L, -3);
}

/* an event closure over its key, and for one-operand ones the error for a
   value without the operator (NULL: the generic one) */
static void setoperator (lua_State* L, const char* event, const char* key, lua_CFunction f,
                         const char* missing)
{
  lua_pushstring(L, event);
  lua_pushstring(L, key);
  if (missing)
    lua_pushstring(L, missing);
  else
    lua_pushnil(L);
  lua_pushcclosure(L, f, 2);
  lua_rawset(L, -3);
}

/*
** The class events, made once per state (the table OMBIX_EVENTS) and shared by
** every type metatable. The bitwise ones are there on every Lua; only 5.3 and
** later have the operators that reach them.
*/
static const struct { const char* event; const char* key; lua_CFunction f; } operators[] = {
  {"__add", ".add", class_binary_event}, {"__sub", ".sub", class_binary_event},
  {"__mul", ".mul", class_binary_event}, {"__div", ".div", class_binary_event},
  {"__mod", ".mod", class_binary_event}, {"__band", ".band", class_binary_event},
  {"__bor", ".bor", class_binary_event}, {"__bxor", ".bxor", class_binary_event},
  {"__shl", ".shl", class_binary_event}, {"__shr", ".shr", class_binary_event},
  {"__unm", ".unm", class_unary_event}, {"__bnot", ".bnot", class_unary_event},
  {"__lt", ".lt", class_order_event}, {"__le", ".le", class_order_event},
  {"__eq", ".eq", class_equal_event}, {"__call", ".call", class_call_event},
  {"__tostring", ".tostring", class_tostring_event}
};

void ombix_pushclassevents (lua_State* L)
{
  size_t i;
  lua_newtable(L);
  lua_pushliteral(L, "__index");
  lua_pushliteral(L, ".get");
  lua_pushliteral(L, ".geti");
  lua_pushliteral(L, ".self");
  ombix_pushregistry(L, OMBIX_NOPEER);
  lua_pushcclosure(L, class_index_event, 4);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__newindex");
  lua_pushliteral(L, ".set");
  lua_pushliteral(L, ".seti");
  lua_pushliteral(L, ".get");
  lua_pushcclosure(L, class_newindex_event, 3);
  lua_rawset(L, -3);
  for (i = 0; i < sizeof operators / sizeof operators[0]; i++)
    setoperator(L, operators[i].event, operators[i].key, operators[i].f, NULL);
  setoperator(L, "__len", ".len", class_unary_event, "attempt to get length of a %s value");
  lua_pushliteral(L, "__gc");
  ombix_pushregistry(L, OMBIX_GC);
  lua_pushcclosure(L, class_gc_event, 1);
  lua_rawset(L, -3);
}

/* the operator that the event of its key (upvalue) finds for an object of the
   type whose record is argument 2 and class table argument 1; none: nil */
static int typeoperator (lua_State* L)
{
  const ombix_Type* t = (const ombix_Type*)lua_touserdata(L, 2);
  lua_settop(L, 1);
  if (eachclass(L, t, findoperator))
    return 1;
  lua_pushnil(L);
  return 1;
}

/*
** The binary operator events of the metatable at the top, that of t's held
** boxes: the operator functions themselves that the events would find for such
** a box, called by Lua without the event between. Only boxes carry this
** metatable, never a table, so no class table reaches an operator this way.
*/
void ombix_heldoperators (lua_State* L, ombix_Type* t)
{
  int mt = lua_gettop(L);
  size_t i;
  for (i = 0; i < sizeof operators / sizeof operators[0]; i++) {
    if (operators[i].f != class_binary_event)
      continue;
    lua_pushstring(L, operators[i].event);
    lua_pushstring(L, operators[i].key);
    lua_pushcclosure(L, typeoperator, 1);
    ombix_pushmetatable(L, t);
    lua_pushlightuserdata(L, t);
    lua_call(L, 2, 1);
    if (lua_isfunction(L, -1))
      lua_rawset(L, mt);
    else
      lua_pop(L, 2);
  }
}

void ombix_classevents (lua_State* L)
{
  ombix_pushregistry(L, OMBIX_EVENTS);
  if (!lua_istable(L, -1)) {            /* the runtime is not open in this state */
    lua_pop(L, 1);
    return;
  }
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -5);
  }
  lua_pop(L, 1);
}

int ombix_inaccessor (lua_State* L)
{
  lua_Debug ar;
  lua_CFunction f;
  if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
    return 0;
  f = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return f == class_index_event || f == class_newindex_event || f == module_newindex_event;
}

void ombix_moduleevents (lua_State* L)
{
  setevent(L, "__index", module_index_event);
  setevent(L, "__newindex", module_newindex_event);
}

int ombix_ismodulemetatable (lua_State* L)
{
  int is = 0;
  if (lua_getmetatable(L, -1)) {
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    is = lua_tocfunction(L, -1) == module_index_event;
    lua_pop(L, 2);
  }
  return is;
}
