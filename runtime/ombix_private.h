/*
** Helpers that the runtime's source files share. Not installed: bindings see
** only ombix.h.
*/

#ifndef OMBIX_PRIVATE_H
#define OMBIX_PRIVATE_H

#include <stdint.h>
#include <string.h>

/* the runtime itself: the functions of ombix.h, not the fast paths of bindings */
#define OMBIX_CORE
#include "ombix.h"

/* inline even where the compiler would call: the steps of a member lookup,
   where every call's frame is paid on each member access */
#if defined(__GNUC__)
#define OMBIX_ALWAYSINLINE	inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define OMBIX_ALWAYSINLINE	__forceinline
#else
#define OMBIX_ALWAYSINLINE	inline
#endif

/* absent: fewer values on the stack than the index's absolute value */
#define isabsent(L,lo)	(lua_gettop(L) < ((lo) < 0 ? -(lo) : (lo)))

/* a negative index keeps its value while values are pushed */
#define absindex(L,lo)	((lo) < 0 && (lo) > LUA_REGISTRYINDEX ? lua_gettop(L) + (lo) + 1 : (lo))

/* a check's answer when it rejects: the record, when there is one, names the
   argument and the expected type */
static inline int ombix_reject (ombix_Error* err, int lo, int array, const char* type)
{
  if (err) {
    err->index = lo;
    err->array = array;
    err->type = type;
  }
  return 0;
}

/*
** The runtime's registry tables. Each is reached through a light userdata key,
** the address of its byte in ombix_registrykeys, so that no string is hashed on
** the way. ombix_open also files each one under its name (ombix_registrynames):
** another copy of the runtime linked into the same process (two Lua modules,
** each with the static library) finds them there and shares them.
*/
enum ombix_registrytable {
  OMBIX_TYPES,        /* type name -> its record (a full userdata) */
  OMBIX_GC,           /* object address -> releasing function; its upvalue, the record (a
                         light userdata) of a type of the family whose box owns the object,
                         the first boxed there once owned (nil until then); the held box
                         itself once Lua gave up the object that lives in it */
  OMBIX_UBOX,         /* object address -> its box, for types never registered; weak values */
  OMBIX_HELD,         /* object address -> the listed held box it lives in; weak values */
  OMBIX_COLLECTOR,    /* type metatable -> the collector of its class */
  OMBIX_FIELDSTRING,  /* table -> {index -> converted string}; weak keys */
  OMBIX_NOPEER,       /* the empty user value of boxes without Lua-side fields */
  OMBIX_PROXYKEY,     /* key, in a peer table, of the record of the object's member-array tables */
  OMBIX_OWNERKEY,     /* key, in a peer table, of the box whose object holds this box's object */
  OMBIX_MEMBERSKEY,   /* key, in a peer table, of the boxes of the objects this box's object
                         holds (box -> true; weak keys) */
  OMBIX_EVENTS,       /* event name -> the class event that every type metatable shares */
  OMBIX_ARRAYBLOCK,   /* the metatable of heap arrays of objects (ombix_newarray) */
  OMBIX_COMMONCLASS,  /* the metatable at the end of every class chain */
  OMBIX_NTABLES
};

extern const char ombix_registrykeys[OMBIX_NTABLES];
extern const char* const ombix_registrynames[OMBIX_NTABLES];

/* pushes one of the tables above */
#define ombix_pushregistry(L,t)	(lua_pushlightuserdata(L, (void*)&ombix_registrykeys[t]), \
                                 lua_rawget(L, LUA_REGISTRYINDEX))

/*
** The runtime's C data of a state: a block that every copy of the runtime in
** the state shares, in the registry under an integer key that Lua never hands
** out (references are positive), which the registry finds faster than any
** other. Every type record points to it.
*/
#define OMBIX_STATEKEY	(-0x6f6d62)
#define OMBIX_NNAMES	64

typedef struct ombix_State {
  struct {                    /* the records of the type names that generated code passes,
                                 by the address of the name (a string literal's) */
    const char* name;
    struct ombix_Type* type;
  } names[OMBIX_NNAMES];
  int gc, nopeer;             /* registry references of OMBIX_GC and OMBIX_NOPEER, which
                                 boxing and unboxing reach faster than by their keys */
  const void* nopeertable;    /* OMBIX_NOPEER itself, told from a user value unpushed */
  size_t owned;               /* the releasing functions in OMBIX_GC: none, none to look for */
  struct ombix_Member* members; /* the accessors of class members (ombix_member) by their
                                 Lua functions: open addressing, at most half full */
  size_t nmembers, membercap; /* entries, slots (a power of 2, or 0) */
  int membersref;             /* registry reference of the userdata that holds the slots */
} ombix_State;

/* the accessor of a class member that its Lua function f stands for */
typedef struct ombix_Member {
  lua_CFunction f;            /* NULL: a free slot */
  ombix_MemberAccessor self;
  struct ombix_Type* type;    /* the class (its plain record) */
} ombix_Member;

/* the slot where f is or belongs; membercap is not 0 */
static inline ombix_Member* ombix_memberslot (const ombix_State* S, lua_CFunction f)
{
  /* functions are aligned: the low bits say little */
  size_t h = (size_t)(uintptr_t)f, mask = S->membercap - 1;
  size_t i = (h >> 4 ^ h >> 12) & mask;
  while (S->members[i].f != NULL && S->members[i].f != f)
    i = (i + 1) & mask;
  return &S->members[i];
}

/* the member accessor of f; NULL when f is none */
static inline const ombix_Member* ombix_findmember (const ombix_State* S, lua_CFunction f)
{
  const ombix_Member* m;
  if (S == NULL || S->membercap == 0)
    return NULL;
  m = ombix_memberslot(S, f);
  return m->f != NULL ? m : NULL;
}

/* the block of the state; NULL before ombix_open */
static inline ombix_State* ombix_state (lua_State* L)
{
  ombix_State* S;
  lua_rawgeti(L, LUA_REGISTRYINDEX, OMBIX_STATEKEY);
  S = (ombix_State*)lua_touserdata(L, -1);
  lua_pop(L, 1);
  return S;
}

/* Replaces the key at the top of the stack by the table stored under it in the
   table at t (a positive index); a new empty table is stored there first when
   the entry is no table. */
static inline void ombix_subtable (lua_State* L, int t)
{
  lua_pushvalue(L, -1);
  lua_rawget(L, t);
  if (lua_istable(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_insert(L, -3);
  lua_rawset(L, t);
}

/* a table holding its own weak mode, set as its own metatable */
static inline void ombix_pushweaktable (lua_State* L, const char* mode)
{
  lua_newtable(L);
  lua_pushliteral(L, "__mode");
  lua_pushstring(L, mode);
  lua_rawset(L, -3);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
}

/*
** Type records. Every registered type T and its const twin have one, a full
** userdata that lives as long as the state (OMBIX_TYPES holds it). A box points
** to the record of its label, so that telling what a box counts as, and
** converting its object's address to a base's, read C memory only.
*/
typedef struct ombix_Base {
  struct ombix_Type* type;    /* the base's record */
  ombix_Cast up;              /* derived* -> base*; NULL: the address stays */
  ombix_Cast down;            /* base* -> derived*; NULL: the address stays, unless up moves it */
} ombix_Base;

struct ombix_Type {
  struct ombix_Type* plain;   /* T, for T and for const T */
  struct ombix_Type* twin;    /* const T, for T and for const T */
  int isconst;
  int metatable;              /* registry reference of its metatable */
  const void* classtable;     /* that metatable, its class table, told by its address */
  int heldmetatable;          /* the one of its held boxes (registry reference; LUA_NOREF until
                                 needed) */
  int emptiedmetatable;       /* the one of its boxes whose object Lua gave up by ombix_unbind
                                 (the same) */
  struct ombix_State* state;
  /* the rest is used in the record of T only */
  struct ombix_Type* family;  /* toward the representative of its family: the types that
                                 inheritance links, whose objects at one address share a box */
  int boxes;                  /* the representative's box table (address -> box, weak
                                 values), a registry reference; LUA_NOREF until needed */
  int nbases;
  ombix_Base* bases;          /* its public bases in declaration order, the first one that of
                                 the metatable chain; in a block the record's user value holds */
};

/* the record's type name, kept in its block after the record */
#define ombix_recordname(t)	((const char*)((t) + 1))

/* the block of a box, the full userdata that stands for a C object in Lua */
typedef struct ombix_Box {
  void* value;                /* the object's address (first: read as a pointer); NULL once
                                 Lua may no longer reach the object */
  ombix_Type* type;           /* its label; NULL for a type that was never registered */
  size_t magic;               /* OMBIX_BOXMAGIC, or OMBIX_HELDMAGIC for an ombix_ValueBox: tells
                                 a box from other libraries' userdata; with OMBIX_PEERMARK */
} ombix_Box;

#define OMBIX_BOXMAGIC	((size_t)0x6f6d626978626f78ull)
#define OMBIX_HELDMAGIC	(OMBIX_BOXMAGIC | 1)
/* In the magic of a box whose user value is a peer table (ombix_makepeer), not
   the empty one: every member lookup asks, and this reads no Lua value. Kept
   in the magic, the box grows by nothing. */
#define OMBIX_PEERMARK	((size_t)2)
#define ombix_haspeer(b)	(((b)->magic & OMBIX_PEERMARK) != 0)

/*
** A box that holds its object in its own block: a value result of a type that
** needs no destruction. Lua owns the object through the box alone, and the
** box needs no finalizer. It enters its family's box table, and OMBIX_HELD,
** once C code is given the object's address: before that no C code can push
** the address again.
*/
typedef struct ombix_ValueBox {
  ombix_Box box;
  int listed;                 /* in its family's box table and in OMBIX_HELD */
  int released;               /* Lua gave the object up: OMBIX_GC keeps the box alive */
} ombix_ValueBox;

/* The bytes a held box keeps for aligning its object after the header: Lua
   aligns a block for a pointer at least. */
#define OMBIX_HELDALIGN	16
#define ombix_heldslack(align)	((align) > sizeof(void*) ? (align) - 1 : 0)

/* b a box: its magic is one of the two, the low bit tells them */
#define ombix_isheld(b)	(((b)->magic & 1) != 0)

/* the box at lo; NULL for any other value */
static inline ombix_Box* ombix_tobox (lua_State* L, int lo)
{
  /* a light userdata has no length: two calls tell a box */
  ombix_Box* b = (ombix_Box*)lua_touserdata(L, lo);
  if (b == NULL || ombix_compat_udatalen(L, lo) < sizeof(ombix_Box))
    return NULL;
  return (b->magic | 1 | OMBIX_PEERMARK) == (OMBIX_HELDMAGIC | OMBIX_PEERMARK) ? b : NULL;
}

/* the object of the box at lo; NULL for anything but a box */
static inline void* ombix_boxvalue (lua_State* L, int lo)
{
  ombix_Box* b = ombix_tobox(L, lo);
  return b ? b->value : NULL;
}

/* the record of the box's label; NULL for any value but a box of a registered type */
static inline ombix_Type* ombix_boxtype (lua_State* L, int lo)
{
  ombix_Box* b = ombix_tobox(L, lo);
  return b ? b->type : NULL;
}

/* a type name without its "const " (conversions of addresses ignore constness) */
static inline const char* ombix_plainname (const char* name)
{
  /* byte by byte: every check asks, and many names begin with a c */
  return name[0] == 'c' && name[1] == 'o' && name[2] == 'n' && name[3] == 's' &&
         name[4] == 't' && name[5] == ' ' ? name + 6 : name;
}

#ifdef __cplusplus
extern "C" {
#endif

/*
** ombix_type.c: the records, their bases and families
*/

/* the record of the type named name; NULL when it was never registered. A name
   asked for at the same address again is found without hashing it. */
ombix_Type* ombix_findtype (lua_State* L, const char* name);
/* the same for a name that may not outlive the call (a Lua string's): not remembered */
ombix_Type* ombix_findtypenow (lua_State* L, const char* name);
/* makes the records of type and of its const twin ctype, whose metatables are
   registry[type] and registry[ctype] */
void ombix_newtype (lua_State* L, const char* type, const char* ctype);
/* records base, with its conversions, as a public base of type: the first one, or
   after those it has; a base recorded before keeps its place unless first is set.
   Joins their families. */
void ombix_addbase (lua_State* L, const char* type, const char* base, ombix_Cast up,
                    ombix_Cast down, int first);
/* 1 when objects labelled t count as the type named name ("const " included) */
int ombix_countsas (const ombix_Type* t, const char* name);
/* 1 when the plain type t is base or derived from it, through public bases */
int ombix_isa (const ombix_Type* t, const ombix_Type* base);
/* Makes *p, the address of an object of the plain type t, the address of its part
   of the type named name (t itself or a base; a plain name); 0 when t is no such
   type. */
int ombix_upcast (const ombix_Type* t, void** p, const char* name);
/* The reverse: *p, the address of a part of the plain type base, made the address
   of the object of type t (derived from base) it is part of; 0 when that cannot be
   done (a virtual base of a class without virtual functions, an object that is no
   t). */
int ombix_downcast (const ombix_Type* t, const ombix_Type* base, void** p);
/* the representative of t's family */
ombix_Type* ombix_familyof (ombix_Type* t);
/* pushes the box table of t's family (OMBIX_UBOX for NULL) */
void ombix_pushboxes (lua_State* L, ombix_Type* t);
/* pushes the runtime's table OMBIX_GC or OMBIX_NOPEER, through the record t when
   there is one */
#define ombix_pushgc(L,t)	((t) ? (void)lua_rawgeti(L, LUA_REGISTRYINDEX, (t)->state->gc) \
                                     : (void)ombix_pushregistry(L, OMBIX_GC))
#define ombix_pushnopeer(L,t)	((t) ? (void)lua_rawgeti(L, LUA_REGISTRYINDEX, (t)->state->nopeer) \
                                     : (void)ombix_pushregistry(L, OMBIX_NOPEER))
/* whether OMBIX_GC may hold a releasing function for an object of t */
#define ombix_mayown(t)	((t) == NULL || (t)->state->owned > 0)
/* pushes the metatable of the record t (t not NULL) */
#define ombix_pushmetatable(L,t)	lua_rawgeti(L, LUA_REGISTRYINDEX, (t)->metatable)
/* pushes the metatable of t's held boxes, made when first needed */
#define ombix_pushheldmetatable(L,t)	((t)->heldmetatable != LUA_NOREF \
  ? (void)lua_rawgeti(L, LUA_REGISTRYINDEX, (t)->heldmetatable) : ombix_newheldmetatable(L, t))
void ombix_newheldmetatable (lua_State* L, ombix_Type* t);
/* pushes the metatable of t's emptied boxes, made when first needed */
#define ombix_pushemptiedmetatable(L,t)	((t)->emptiedmetatable != LUA_NOREF \
  ? (void)lua_rawgeti(L, LUA_REGISTRYINDEX, (t)->emptiedmetatable) : ombix_newemptiedmetatable(L, t))
void ombix_newemptiedmetatable (lua_State* L, ombix_Type* t);

/*
** ombix_map.c: ownership. An address Lua owns (OMBIX_GC) belongs to one family's
** box: a struct and its first member share the address, and only the struct's
** box may release it.
*/
/* Lua takes the object of the box at lo with its class's collector, unless it
   is part of another object; 1 when Lua owns it afterwards */
int ombix_takeobject (lua_State* L, int lo);
/* 1 when Lua owns the object of b and that ownership is b's family's (or no
   family has claimed it yet); the table OMBIX_GC is at gc */
int ombix_ownedby (lua_State* L, int gc, const ombix_Box* b);
/* the same, leaving the function that releases the object pushed when 1 */
int ombix_pushowned (lua_State* L, int gc, const ombix_Box* b);
/* After the object of the box at lo (a positive index), which its family owned,
   was released: ombix_unbind, the ownership given up in the OMBIX_GC table at gc. */
void ombix_release (lua_State* L, int lo, int gc);
/* a new box of t takes the ownership that the releasing function at f (its entry
   in OMBIX_GC) stands for, when no family's box has it */
void ombix_claim (lua_State* L, int f, ombix_Type* t);

/* ombix_push.c: pushes the box of value in t's family (see ombix_pushusertype) */
void ombix_pushbox (lua_State* L, void* value, ombix_Type* t);
/* sets the metatable of the box b at the top: its label's (a held box gets the
   one without __gc) */
void ombix_setboxmetatable (lua_State* L, ombix_Box* b);
/* enters the held box b at lo in its family's box table */
void ombix_listheld (lua_State* L, int lo, ombix_ValueBox* b);
/* Pushes the peer table of the box at box (a positive index), making it first
   when the box has none. A box's peer table is its user value, so it goes with
   the box: nothing outside refers to it, and the tables it holds may refer back
   to the box without keeping it alive. */
void ombix_makepeer (lua_State* L, int box);

/* the object of the box (b) at lo, whose address C code is given: a held box
   is listed first, so that a push of that address finds the box */
static inline void* ombix_giveaddress (lua_State* L, int lo, ombix_Box* b)
{
  if (ombix_isheld(b) && !((ombix_ValueBox*)b)->listed && b->value != NULL)
    ombix_listheld(L, lo, (ombix_ValueBox*)b);
  return b->value;
}

static inline void* ombix_giveobject (lua_State* L, int lo)
{
  ombix_Box* b = ombix_tobox(L, lo);
  return b ? ombix_giveaddress(L, lo, b) : NULL;
}

/* 1 when the box at lo is known to hold a part of the object of another box
   (ombix_pushmember recorded its owner); the stack is left as it was */
static inline int ombix_haspartowner (lua_State* L, int lo)
{
  int has = 0;
  if (ombix_compat_getusertable(L, lo)) {
    ombix_pushregistry(L, OMBIX_OWNERKEY);
    lua_rawget(L, -2);
    has = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return has;
}

/* ombix_event.c: pushes a table of the class events, made once per state */
void ombix_pushclassevents (lua_State* L);
/* ombix_event.c: the operators of t's held boxes, in their metatable at the top */
void ombix_heldoperators (lua_State* L, ombix_Type* t);
/* 1 when the running C function is an event that runs accessors in its own
   frame (ombix_event.c): an error raised then is the accessor's */
int ombix_inaccessor (lua_State* L);

/* ombix_map.c: the collector of a heap array of objects, in its metatable */
int ombix_collectarray (lua_State* L);

#ifdef __cplusplus
}
#endif

/* The most metatables a walk up a class chain visits: Lua code can make the
   chain a cycle (setmetatable on a class table), which must end in an error. */
#define OMBIX_MAXCHAIN	100
#define OMBIX_CHAINERROR	"class hierarchy deeper than 100 levels (a cycle of class metatables?)"

#endif
