/* ombix_type.c: type records, their bases and families, and the conversions of
   objects' addresses between classes. */

#include <stdint.h>

#include "ombix_private.h"


/*
** records
*/

/* the record stored under the string at the top of OMBIX_TYPES (at types), popped */
static ombix_Type* rawrecord (lua_State* L, int types)
{
  ombix_Type* t;
  lua_rawget(L, types);
  t = lua_type(L, -1) == LUA_TUSERDATA ? (ombix_Type*)lua_touserdata(L, -1) : NULL;
  lua_pop(L, 1);
  return t;
}

ombix_Type* ombix_findtypenow (lua_State* L, const char* name)
{
  ombix_Type* t;
  ombix_pushregistry(L, OMBIX_TYPES);
  lua_pushstring(L, name);
  t = rawrecord(L, lua_gettop(L) - 1);
  lua_pop(L, 1);
  return t;
}

/*
** Generated code names types by string literals: a name's record is kept in
** the state's block under the literal's address, found again without hashing the
** name. A name at a kept address is compared with the record's, so a buffer
** reused for another name is looked up afresh.
*/
ombix_Type* ombix_findtype (lua_State* L, const char* name)
{
  ombix_State* S = ombix_state(L);
  size_t i = (size_t)((uintptr_t)name ^ ((uintptr_t)name >> 6)) % OMBIX_NNAMES;
  if (S == NULL)                        /* the runtime is not open in this state */
    return ombix_findtypenow(L, name);
  if (S->names[i].name != name || S->names[i].type == NULL ||
      strcmp(ombix_recordname(S->names[i].type), name) != 0) {
    S->names[i].name = name;
    S->names[i].type = ombix_findtypenow(L, name);
  }
  return S->names[i].type;
}

/* a record for name, filed in OMBIX_TYPES (at types), its metatable the one at
   registry[name] */
static ombix_Type* newrecord (lua_State* L, int types, const char* name)
{
  size_t len = strlen(name);
  ombix_Type* t = (ombix_Type*)lua_newuserdata(L, sizeof(ombix_Type) + len + 1);
  char* copy = (char*)(t + 1);
  memcpy(copy, name, len + 1);
  t->plain = t->twin = t;
  t->isconst = 0;
  t->heldmetatable = LUA_NOREF;
  t->emptiedmetatable = LUA_NOREF;
  t->state = ombix_state(L);
  t->family = t;
  t->boxes = LUA_NOREF;
  t->nbases = 0;
  t->bases = NULL;
  lua_newtable(L);                      /* holds the block of its bases */
  ombix_compat_setuservalue(L, -2);
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  t->classtable = lua_topointer(L, -1);
  t->metatable = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, types);
  return t;
}

void ombix_newtype (lua_State* L, const char* type, const char* ctype)
{
  ombix_Type *t, *c;
  int types;
  ombix_pushregistry(L, OMBIX_TYPES);
  types = lua_gettop(L);
  t = newrecord(L, types, type);
  c = newrecord(L, types, ctype);
  c->plain = t;
  c->isconst = 1;
  t->twin = c;
  lua_pop(L, 1);
}


/*
** A metatable of t's boxes that Lua collects as plain memory: the events of t's
** metatable but __gc; for held boxes, with the operators found for t in place
** of the binary operator events. Lua code sees t's metatable (__metatable); the
** runtime looks for members from the box's label. Left pushed; its registry
** reference is returned.
*/
static int newplainmetatable (lua_State* L, ombix_Type* t, int held)
{
  int mt = lua_gettop(L) + 1;
  lua_newtable(L);
  ombix_pushmetatable(L, t);
  lua_pushnil(L);
  while (lua_next(L, mt + 1)) {
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    if (key[0] == '_' && key[1] == '_' && strcmp(key, "__gc") != 0) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, mt);
    }
    else
      lua_pop(L, 1);
  }
  /* t's metatable is also its metatable: a walk up the class chain that starts
     at a held box's own metatable reaches t's classes */
  lua_pushvalue(L, -1);
  lua_setmetatable(L, mt);
  lua_pushliteral(L, "__metatable");
  lua_insert(L, -2);
  lua_rawset(L, mt);
  if (held)
    ombix_heldoperators(L, t);
  /* named like t's metatable, for the type name of its boxes */
  lua_pushvalue(L, mt);
  lua_pushstring(L, ombix_recordname(t));
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, mt);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void ombix_newheldmetatable (lua_State* L, ombix_Type* t)
{
  t->heldmetatable = newplainmetatable(L, t, 1);
}

void ombix_newemptiedmetatable (lua_State* L, ombix_Type* t)
{
  t->emptiedmetatable = newplainmetatable(L, t, 0);
}


/*
** families: the types that inheritance links, found by union and find
*/

ombix_Type* ombix_familyof (ombix_Type* t)
{
  ombix_Type* r = t->plain;
  ombix_Type* s = r;
  while (r->family != r)
    r = r->family;
  while (s != r) {                      /* every record on the way points to r now */
    ombix_Type* next = s->family;
    s->family = r;
    s = next;
  }
  return r;
}

void ombix_pushboxes (lua_State* L, ombix_Type* t)
{
  if (t == NULL) {
    ombix_pushregistry(L, OMBIX_UBOX);
    return;
  }
  t = ombix_familyof(t);
  if (t->boxes == LUA_NOREF) {
    ombix_pushweaktable(L, "v");
    t->boxes = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, t->boxes);
}

/* One family from two: the boxes of b's are taken over, an address boxed in
   both keeping a's box. */
static void joinfamilies (lua_State* L, ombix_Type* a, ombix_Type* b)
{
  a = ombix_familyof(a);
  b = ombix_familyof(b);
  if (a == b)
    return;
  b->family = a;
  if (b->boxes == LUA_NOREF)
    return;
  if (a->boxes == LUA_NOREF) {
    a->boxes = b->boxes;
    b->boxes = LUA_NOREF;
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, a->boxes);
  lua_rawgeti(L, LUA_REGISTRYINDEX, b->boxes);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_type(L, -2) != LUA_TSTRING) {      /* an address, not "__mode" */
      lua_pushvalue(L, -2);
      lua_rawget(L, -5);
      if (ombix_boxvalue(L, -1) == NULL) {    /* none, or emptied */
        lua_pop(L, 1);
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
        continue;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  luaL_unref(L, LUA_REGISTRYINDEX, b->boxes);
  b->boxes = LUA_NOREF;
}


/*
** bases
*/

/* the index of base among t's bases, or -1 */
static int baseindex (const ombix_Type* t, const ombix_Type* base)
{
  int i;
  for (i = 0; i < t->nbases; i++)
    if (t->bases[i].type == base)
      return i;
  return -1;
}

void ombix_addbase (lua_State* L, const char* type, const char* base, ombix_Cast up,
                    ombix_Cast down, int first)
{
  ombix_Type* t = ombix_findtypenow(L, type);
  ombix_Type* b = ombix_findtypenow(L, base);
  ombix_Base link;
  int i;
  if (t == NULL || b == NULL)
    return;
  t = t->plain;
  b = b->plain;
  link.type = b;
  link.up = up;
  link.down = down;
  i = baseindex(t, b);
  if (i >= 0) {                         /* known: its conversions, and maybe its place */
    if (up || down)
      t->bases[i] = link;
    else
      link = t->bases[i];
    if (first) {
      for (; i > 0; i--)
        t->bases[i] = t->bases[i - 1];
      t->bases[0] = link;
    }
  }
  else {
    /* a block one longer, held by the record's user value in place of the old one */
    ombix_Base* bases = (ombix_Base*)lua_newuserdata(L, (t->nbases + 1) * sizeof(ombix_Base));
    int at = first ? 0 : t->nbases;
    for (i = 0; i < t->nbases; i++)
      bases[i < at ? i : i + 1] = t->bases[i];
    bases[at] = link;
    ombix_pushregistry(L, OMBIX_TYPES);
    lua_pushstring(L, ombix_recordname(t));
    lua_rawget(L, -2);
    ombix_compat_getuservalue(L, -1);
    lua_pushvalue(L, -4);
    lua_rawseti(L, -2, 1);
    lua_pop(L, 4);
    t->bases = bases;
    t->nbases++;
  }
  joinfamilies(L, t, b);
}


/*
** what a type counts as, and conversions. Walks are depth-first in declaration
** order, bounded: a chain of bases that Lua code or a wrong registration made
** circular ends.
*/

/* names compared on every check: most differ in their first byte */
#define samename(a,b)	((a)[0] == (b)[0] && strcmp(a, b) == 0)

static int reaches (const ombix_Type* t, const ombix_Type* base, const char* name, int depth);

/* 1 when a base of t (at depth) is base, or the type named name, or derived from it */
static int basesreach (const ombix_Type* t, const ombix_Type* base, const char* name, int depth)
{
  int i;
  if (depth >= OMBIX_MAXCHAIN)
    return 0;
  for (i = 0; i < t->nbases; i++)
    if (reaches(t->bases[i].type, base, name, depth + 1))
      return 1;
  return 0;
}

/* 1 when t is base, or the type named name (one of the two given), or derived
   from it */
static int reaches (const ombix_Type* t, const ombix_Type* base, const char* name, int depth)
{
  return (name ? samename(ombix_recordname(t), name) : t == base) || basesreach(t, base, name, depth);
}

int ombix_countsas (const ombix_Type* t, const char* name)
{
  const char* plain = ombix_plainname(name);
  int depth;
  if (t->isconst && plain == name)      /* a const object is no non-const one */
    return 0;
  /* up the first bases in a loop (every self check of an inherited method
     walks up one); from the first class with other than one base, its bases */
  for (t = t->plain, depth = 0; !samename(ombix_recordname(t), plain); t = t->bases[0].type, depth++)
    if (t->nbases != 1 || depth >= OMBIX_MAXCHAIN)
      return basesreach(t, NULL, plain, depth);
  return 1;
}

int ombix_isa (const ombix_Type* t, const ombix_Type* base)
{
  return reaches(t, base, NULL, 0);
}

static int climb (const ombix_Type* t, void** p, const char* name, int depth);

/* The walk of climb from the bases of t (at depth), *p the address of t's
   object: the first base, depth-first in declaration order, whose bases reach
   the type named name; *p converted on the way there. */
static int basesclimb (const ombix_Type* t, void** p, const char* name, int depth)
{
  int i;
  if (depth >= OMBIX_MAXCHAIN)
    return 0;
  for (i = 0; i < t->nbases; i++) {
    const ombix_Base* b = &t->bases[i];
    void* q = *p && b->up ? b->up(*p) : *p;
    if (climb(b->type, &q, name, depth + 1)) {
      *p = q;
      return 1;
    }
  }
  return 0;
}

static int climb (const ombix_Type* t, void** p, const char* name, int depth)
{
  return samename(ombix_recordname(t), name) || basesclimb(t, p, name, depth);
}

int ombix_upcast (const ombix_Type* t, void** p, const char* name)
{
  /* as ombix_countsas: the first bases in a loop */
  void* q = *p;
  int depth;
  for (depth = 0; !samename(ombix_recordname(t), name); t = t->bases[0].type, depth++) {
    if (t->nbases != 1 || depth >= OMBIX_MAXCHAIN) {
      if (!basesclimb(t, &q, name, depth))
        return 0;
      break;
    }
    if (q && t->bases[0].up)
      q = t->bases[0].up(q);
  }
  *p = q;
  return 1;
}

static int downcast (const ombix_Type* t, const ombix_Type* base, void** p, int depth)
{
  int i;
  if (t == base)
    return 1;
  if (depth >= OMBIX_MAXCHAIN)
    return 0;
  for (i = 0; i < t->nbases; i++) {
    const ombix_Base* b = &t->bases[i];
    if (reaches(b->type, base, NULL, depth + 1)) {
      if (!downcast(b->type, base, p, depth + 1))
        return 0;
      if (*p && b->down)
        *p = b->down(*p);
      else if (*p && b->up)             /* moves the address one way only: no way back */
        *p = NULL;
      return *p != NULL;
    }
  }
  return 0;
}

int ombix_downcast (const ombix_Type* t, const ombix_Type* base, void** p)
{
  return downcast(t, base, p, 0);
}


/*
** conversions of arguments: the address of the object asked for, converted
** from the box's label; NULL for a box of another type, a value that is no box,
** or a box whose object is gone
*/

void* ombix_toobject (lua_State* L, int narg, const char* type, void* def)
{
  ombix_Box* b = ombix_tobox(L, narg);
  void* p;
  if (b == NULL)
    return isabsent(L, narg) ? def : NULL;
  if (b->type == NULL)
    return NULL;
  p = ombix_giveaddress(L, narg, b);
  type = ombix_plainname(type);
  if (samename(ombix_recordname(b->type->plain), type))
    return p;
  return ombix_upcast(b->type->plain, &p, type) ? p : NULL;
}

/* 1 when the object of the box b (at lo) counts as one of type, with its
   address as one of type in *p. The bases are walked once for both: the walk
   that finds the type converts the address on its way (what ombix_countsas
   answers, with what ombix_toobject gives). */
static inline int addressas (lua_State* L, int lo, ombix_Box* b, const char* type, void** p)
{
  const char* plain = ombix_plainname(type);
  /* a const object is no non-const one */
  if (b->type == NULL || (b->type->isconst && plain == type))
    return 0;
  *p = b->value;
  if (!samename(ombix_recordname(b->type->plain), plain) && !ombix_upcast(b->type->plain, p, plain))
    return 0;
  ombix_giveaddress(L, lo, b);
  return 1;
}

/* the box read once for the check and the conversion */
int ombix_checkself (lua_State* L, int lo, const char* type, ombix_Error* err, void** self)
{
  ombix_Box* b = ombix_tobox(L, lo);
  if (b != NULL && addressas(L, lo, b, type, self))
    return 1;
  *self = NULL;
  return ombix_isusertype(L, lo, type, 0, err);
}

/* the same for an object copied or reached by reference: a box whose object is
   gone fails, and the record of a failure is ombix_isobject's */
int ombix_checkobject (lua_State* L, int lo, const char* type, ombix_Error* err, void** object)
{
  ombix_Box* b = ombix_tobox(L, lo);
  if (b != NULL && b->value != NULL && addressas(L, lo, b, type, object))
    return 1;
  *object = NULL;
  return ombix_isobject(L, lo, type, 0, err);
}
