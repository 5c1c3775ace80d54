/*
** ombix runtime library: the interface that generated bindings call.
*/

#ifndef OMBIX_H
#define OMBIX_H

#include <stddef.h>

#include "ombix_compat.h"

#ifdef __cplusplus
#define OMBIX_API	extern "C"
#else
#define OMBIX_API	extern
#include <stdbool.h>
#endif

/* value kinds that generated code names: a value is a stack index */
typedef int lua_Object;
typedef int LUA_VALUE;
typedef int lua_Function;

/*
** Integral C types. A range says which values such a type holds: its width in
** bits less one, plus OMBIX_SIGNED for a signed type, plus OMBIX_LESSONE when
** the type's least value is left out. OMBIX_RANGE(type) computes it where the
** type is known; an enumeration's range holds the values of the smallest bit
** field that holds its constants (as C++ defines it), from OMBIX_ENUMRANGE(the
** OMBIX_ENUMSIGN, and the OMBIX_ENUMBITS, of every constant or'ed together).
** Checks accept a number that the type can hold once truncated toward zero;
** conversions give the nearest bound to any other (0 for NaN), so release
** builds stay defined.
*/
#define OMBIX_SIGNED	64
#define OMBIX_LESSONE	128
#define OMBIX_WIDTH(bits,issigned)	(((bits) > 64 ? 64 : (bits) < 1 ? 1 : (bits)) - 1 + \
                                         ((issigned) ? OMBIX_SIGNED : 0))
#define OMBIX_RANGE(T)	OMBIX_WIDTH((int)sizeof(T) * CHAR_BIT, (T)-1 < (T)1)
/* the range of a Lua index that an index operator gets less one: a signed type
   without its least value */
#define OMBIX_INDEXRANGE(T)	(OMBIX_RANGE(T) + ((T)-1 < (T)1 ? OMBIX_LESSONE : 0))

/* -1 for a negative constant, else 0 (no comparison: a constant of an unsigned
   enumeration would make it one that is always false); and its bits, the
   complement of a negative one */
#define OMBIX_ENUMSIGN(v)	((long long)(v) >> 63)
#define OMBIX_ENUMBITS(v)	((long long)(v) ^ OMBIX_ENUMSIGN(v))
#define OMBIX_ENUMRANGE(neg,bits)	((neg) ? OMBIX_WIDTH(OMBIX_BITLEN(bits) + 1, 1) \
                                         : OMBIX_WIDTH(OMBIX_BITLEN(bits), 0))

/* the number of bits a non-negative constant takes, as a constant expression */
#define OMBIX_BITLEN(k)	OMBIX_BITLEN64((unsigned long long)(k))
#define OMBIX_BITLEN64(k)	(((k) >> 32) != 0 ? 32 + OMBIX_BITLEN32((k) >> 32) : OMBIX_BITLEN32(k))
#define OMBIX_BITLEN32(k)	(((k) >> 16) != 0 ? 16 + OMBIX_BITLEN16((k) >> 16) : OMBIX_BITLEN16(k))
#define OMBIX_BITLEN16(k)	(((k) >> 8) != 0 ? 8 + OMBIX_BITLEN8((k) >> 8) : OMBIX_BITLEN8(k))
#define OMBIX_BITLEN8(k)	(((k) >> 4) != 0 ? 4 + OMBIX_BITLEN4((k) >> 4) : OMBIX_BITLEN4(k))
#define OMBIX_BITLEN4(k)	(((k) >> 2) != 0 ? 2 + OMBIX_BITLEN2((k) >> 2) : OMBIX_BITLEN2(k))
#define OMBIX_BITLEN2(k)	(((k) >> 1) != 0 ? 2 : (int)(k))

/* converts the address of an object to that of its part of a base class, or back */
typedef void* (*ombix_Cast) (void* p);

/* The runtime's record of a registered type (its layout is the runtime's own):
   ombix_checkclass gives it and ombix_pushtyped takes it, so that a wrapper
   that names one type in both looks it up once. */
typedef struct ombix_Type ombix_Type;

/* filled by a failed argument check, read by ombix_error */
typedef struct ombix_Error {
  int index;          /* stack index of the failed argument, as checked */
  int array;          /* 1 when an element of an array argument failed */
  const char* type;   /* expected type name */
} ombix_Error;

/* The failures of the overloads of a name tried so far, the latest first: the
   chain hands it on, so that the first overload reports them all. */
typedef struct ombix_Tried {
  ombix_Error* err;   /* NULL: the end of the list */
  const struct ombix_Tried* before;
} ombix_Tried;

/* The C++ a generated wrapper runs stands between OMBIX_TRY and OMBIX_CATCH(L)
   and returns on its normal path: an exception ends in a Lua error, raised once
   the handler has ended (ombix_exception, below). Nothing in C. */
#ifdef __cplusplus
#define OMBIX_TRY	try
#define OMBIX_CATCH(L)	catch (...) { ombix_exception(L); } return lua_error(L);
#else
#define OMBIX_TRY
#define OMBIX_CATCH(L)
#endif

/* The wrappers of an overload chain, which a dispatcher calls only when no
   overload fits exactly: kept out of it, so that its exact calls keep a small
   frame. */
#if defined(__GNUC__)
#define OMBIX_NOINLINE	__attribute__((noinline))
#elif defined(_MSC_VER)
#define OMBIX_NOINLINE	__declspec(noinline)
#else
#define OMBIX_NOINLINE
#endif

/* A class of a header that declares no constructor has the implicit one: in C,
   a zeroed block, which the default release frees. */
#ifdef __cplusplus
#define OMBIX_NEW(T)	new T()
#else
#define OMBIX_NEW(T)	((T*) calloc(1, sizeof(T)))
#endif

/* The conversion of an argument whose check gave its value (ombix_checknumber
   and the like), in a wrapper whose checks a release build drops: a checked
   build takes the value, a release build converts. */
#ifdef OMBIX_RELEASE
#define OMBIX_CHECKED(value,conversion)	(conversion)
#else
#define OMBIX_CHECKED(value,conversion)	(value)
#endif

/* a Lua string as C sees it: its bytes, embedded zeros kept, and their number */
typedef struct ombix_String {
  const char* data;   /* NULL for an absent argument */
  size_t size;
} ombix_String;

/* The most elements of an array parameter whose size is known only at run
   time: the block is allocated per call, so a size from Lua must stay sane. */
#define OMBIX_MAXARRAY	16777216

/* destroys the first count elements of an array made by ombix_newarray */
typedef void (*ombix_Destroy) (void* items, size_t count);

#ifdef __cplusplus
extern "C" {
#endif

/*
** argument checks: 1 accepts, 0 rejects and fills err
*/
int ombix_isnoobj (lua_State* L, int lo, ombix_Error* err);
int ombix_isvalue (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isboolean (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isnumber (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isstring (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_istable (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isusertable (lua_State* L, int lo, const char* type, int def,
                       ombix_Error* err);
int ombix_isfunction (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isuserdata (lua_State* L, int lo, int def, ombix_Error* err);
int ombix_isusertype (lua_State* L, int lo, const char* type, int def,
                      ombix_Error* err);
/* as ombix_isusertype, but only a box with an object passes (nil does not):
   for objects that the wrapper copies or reaches by reference */
int ombix_isobject (lua_State* L, int lo, const char* type, int def,
                    ombix_Error* err);

int ombix_isinteger (lua_State* L, int lo, const char* type, int range, int def,
                     ombix_Error* err);
/* a string or a number, never nil: the check of a std::string */
int ombix_islstring (lua_State* L, int lo, int def, ombix_Error* err);
/* the size of an array parameter (its dimension, evaluated): a whole number
   from 0 to OMBIX_MAXARRAY; err names the table at lo */
int ombix_isarraysize (lua_State* L, int lo, double size, ombix_Error* err);

/*
** checks that also give, when they accept, the value that the conversion of the
** argument gives (ombix_tonumber, ombix_toboolean, ombix_tostring,
** ombix_tointeger and ombix_tounsigned): a wrapper converts what it checked
** without reading the argument again. No default: an absent argument is
** rejected.
*/
int ombix_checknumber (lua_State* L, int lo, ombix_Error* err, lua_Number* value);
int ombix_checkboolean (lua_State* L, int lo, ombix_Error* err, int* value);
int ombix_checkstring (lua_State* L, int lo, ombix_Error* err, const char** value);
int ombix_checkinteger (lua_State* L, int lo, const char* type, int range, ombix_Error* err,
                        long long* value);
int ombix_checkunsigned (lua_State* L, int lo, const char* type, int range, ombix_Error* err,
                         unsigned long long* value);
/* the check of a class function's class table (ombix_isusertable with no
   default) that also gives the record of type: NULL for a type never registered */
int ombix_checkclass (lua_State* L, int lo, const char* type, ombix_Error* err,
                      const ombix_Type** record);
/* the check of a method's object or of a pointer argument (ombix_isusertype
   with no default) that also gives its address as ombix_toobject converts it to
   type: NULL for nil or a box whose object is gone (an invalid 'self', or a null
   pointer) */
int ombix_checkself (lua_State* L, int lo, const char* type, ombix_Error* err, void** self);
/* the check of an object argument copied or reached by reference (ombix_isobject
   with no default) that also gives its address as ombix_toobject converts it */
int ombix_checkobject (lua_State* L, int lo, const char* type, ombix_Error* err, void** object);

/*
** exact matches: the tests by which an overloaded name picks the overload whose
** parameters the arguments fit without conversion (1 yes, 0 no; no record)
*/
/* a box holding an object whose type is exactly type (for a const type, also
   its non-const twin): no base class, no derived class */
int ombix_isexactobject (lua_State* L, int lo, const char* type);
/* a number (not a numeric string) with a whole value that the range holds;
   from Lua 5.3 on, an integer (a float is a double's exact match) */
int ombix_isexactinteger (lua_State* L, int lo, int range);
/* the same for a value that the caller knows to be a number: a dispatcher reads
   the type of each argument once for all its tests */
int ombix_isexactintegral (lua_State* L, int lo, int range);
/* the exact tests that also give, when they pass, what the conversion of the
   argument gives (ombix_tointeger, ombix_tounsigned, ombix_toobject to type):
   the overload that the dispatcher calls takes the values it read */
int ombix_readexactinteger (lua_State* L, int lo, int range, long long* value);
int ombix_readexactunsigned (lua_State* L, int lo, int range, unsigned long long* value);
int ombix_readexactobject (lua_State* L, int lo, const char* type, void** object);

int ombix_isvaluearray (lua_State* L, int lo, int dim, int def, ombix_Error* err);
int ombix_isbooleanarray (lua_State* L, int lo, int dim, int def, ombix_Error* err);
int ombix_isnumberarray (lua_State* L, int lo, int dim, int def, ombix_Error* err);
int ombix_isstringarray (lua_State* L, int lo, int dim, int def, ombix_Error* err);
int ombix_istablearray (lua_State* L, int lo, int dim, int def, ombix_Error* err);
int ombix_isuserdataarray (lua_State* L, int lo, int dim, int def,
                           ombix_Error* err);
int ombix_isusertypearray (lua_State* L, int lo, const char* type, int dim,
                           int def, ombix_Error* err);
int ombix_isobjectarray (lua_State* L, int lo, const char* type, int dim,
                         int def, ombix_Error* err);
int ombix_isintegerarray (lua_State* L, int lo, const char* type, int range, int dim,
                          int def, ombix_Error* err);

const char* ombix_typename (lua_State* L, int lo);
void ombix_error (lua_State* L, const char* msg, ombix_Error* err);
/* pushes where the running wrapper was called from, as luaL_where(L, 1) does:
   what the errors of wrappers and accessors begin with */
void ombix_where (lua_State* L);
/* The failure of a call of an overloaded name: msg (a "#f" message) followed by
   one line per overload, its signature from signatures (one per line, in
   declaration order) and its failure from tried, which begins with the first
   overload's. Raises; does not return. */
void ombix_overloaderror (lua_State* L, const char* msg, const ombix_Tried* tried,
                          const char* signatures);

/*
** conversions: Lua values to C values (never fail)
*/
lua_Number ombix_tonumber (lua_State* L, int narg, lua_Number def);
const char* ombix_tostring (lua_State* L, int narg, const char* def);
void* ombix_touserdata (lua_State* L, int narg, void* def);
void* ombix_tousertype (lua_State* L, int narg, void* def);
/* the object of the box at narg as an object of type (its "const " aside): its
   address converted from the box's label, which must be type or derived from it
   (through public bases); NULL for any other box, a value that is no box, or a
   box whose object was deleted; def when absent */
void* ombix_toobject (lua_State* L, int narg, const char* type, void* def);
/* the object of a member array's table at lo, if it is an object of type
   (or const type) and the table is one the runtime made for it; else NULL */
void* ombix_toarrayobject (lua_State* L, int lo, const char* type);
int ombix_tovalue (lua_State* L, int narg, int def);
int ombix_toboolean (lua_State* L, int narg, int def);
long long ombix_tointeger (lua_State* L, int narg, int range, long long def);
unsigned long long ombix_tounsigned (lua_State* L, int narg, int range,
                                     unsigned long long def);
/* the C index (from 0) of a Lua index (from 1), saturated into int */
int ombix_toindex (lua_State* L, int narg);
/* the string at narg with its length (a number is converted in its slot);
   data is NULL when the argument is absent and "" for any other value */
ombix_String ombix_tolstring (lua_State* L, int narg);

/*
** Heap arrays of array parameters whose size is known only at run time: a
** block of count elements of size bytes, held by a userdata that the call
** leaves on the stack, so that Lua frees it whatever way the call ends. With
** destroy, the block is collected by it: ombix_arrayfilled records how many
** elements hold objects, and ombix_releasearray destroys them at once. A count
** above OMBIX_MAXARRAY raises an error.
*/
void* ombix_newarray (lua_State* L, size_t count, size_t size, ombix_Destroy destroy);
void ombix_arrayfilled (void* items, size_t count);
void ombix_releasearray (void* items);

lua_Number ombix_tofieldnumber (lua_State* L, int lo, int index, lua_Number def);
const char* ombix_tofieldstring (lua_State* L, int lo, int index, const char* def);
void* ombix_tofielduserdata (lua_State* L, int lo, int index, void* def);
void* ombix_tofieldusertype (lua_State* L, int lo, int index, void* def);
/* element index of the table at lo as ombix_toobject converts it; def for nil */
void* ombix_tofieldobject (lua_State* L, int lo, int index, const char* type, void* def);
int ombix_tofieldvalue (lua_State* L, int lo, int index, int def);
int ombix_tofieldboolean (lua_State* L, int lo, int index, int def);
long long ombix_tofieldinteger (lua_State* L, int lo, int index, int range, long long def);
unsigned long long ombix_tofieldunsigned (lua_State* L, int lo, int index, int range,
                                          unsigned long long def);

/*
** pushes: C values to Lua (one value each; the field pushes store into a table)
*/
void ombix_pushvalue (lua_State* L, int lo);
void ombix_pushboolean (lua_State* L, int value);
void ombix_pushnumber (lua_State* L, lua_Number value);
void ombix_pushstring (lua_State* L, const char* value);
void ombix_pushuserdata (lua_State* L, void* value);
void ombix_pushusertype (lua_State* L, void* value, const char* type);
/* the same, given the record of type that ombix_checkclass gave (NULL: looked
   up by type) */
void ombix_pushtyped (lua_State* L, void* value, const char* type, const ombix_Type* record);
/* As ombix_pushusertype, for an object that is part of the object of the box at
   owner (a member read through it, an element of its member array, a reference
   a method of it returned): the box keeps the owner's box alive, and is emptied
   when the owner's is (ombix_unbind). owner may also be a member-array table,
   standing for its object's box. An object that Lua owns, or a box that has an
   owner already, is left as it is. */
void ombix_pushmember (lua_State* L, void* value, const char* type, int owner);
void ombix_pushinteger (lua_State* L, long long value);
void ombix_pushunsigned (lua_State* L, unsigned long long value);
/* size bytes from value, embedded zeros included */
void ombix_pushlstring (lua_State* L, const char* value, size_t size);

void ombix_pushfieldvalue (lua_State* L, int lo, int index, int value);
void ombix_pushfieldboolean (lua_State* L, int lo, int index, int value);
void ombix_pushfieldnumber (lua_State* L, int lo, int index, lua_Number value);
void ombix_pushfieldstring (lua_State* L, int lo, int index, const char* value);
void ombix_pushfielduserdata (lua_State* L, int lo, int index, void* value);
void ombix_pushfieldusertype (lua_State* L, int lo, int index, void* value,
                              const char* type);
void ombix_pushfieldinteger (lua_State* L, int lo, int index, long long value);
void ombix_pushfieldunsigned (lua_State* L, int lo, int index, unsigned long long value);

/*
** metatable events
*/
/* stores the class events into the table at the top: the same function values
   in every table of a state (Lua 5.1 and 5.2 compare two objects only then) */
void ombix_classevents (lua_State* L);
void ombix_moduleevents (lua_State* L);
int ombix_ismodulemetatable (lua_State* L);

/*
** registration: the current module is the table at the top of the stack
*/
void ombix_usertype (lua_State* L, const char* type);
void ombix_cclass (lua_State* L, const char* lname, const char* name,
                   const char* base, lua_CFunction col);
/* base is a public base of the class name: objects of name count as base
   objects, and reach base's members (through its class table, after those of
   the first base's chain), with their addresses converted by up (name* to
   base*) and back by down (NULL when there is no way back); NULL conversions
   keep the address. Registered after ombix_cclass, for every base of a C++
   class (the first one too: its part need not start at the object's address). */
void ombix_base (lua_State* L, const char* name, const char* base, ombix_Cast up,
                 ombix_Cast down);
void ombix_module (lua_State* L, const char* name, int hasvar);
void ombix_beginmodule (lua_State* L, const char* name);
void ombix_endmodule (lua_State* L);
void ombix_function (lua_State* L, const char* name, lua_CFunction func);
void ombix_constant (lua_State* L, const char* name, lua_Number value);
void ombix_variable (lua_State* L, const char* name, lua_CFunction get,
                     lua_CFunction set);
/* An accessor of a member of a class object that is given the object's address:
   a getter pushes the value; a setter takes it at 3, where the newindex event
   has it (object, key, value). */
typedef int (*ombix_MemberAccessor) (lua_State* L, void* self);
/* ombix_variable for a member of the objects of class type, whose get and set
   functions (Lua's, which check their object) the class events run as getself
   and setself (set and setself NULL for a read-only member): an event that has
   read the object gives them its address, read once. */
void ombix_member (lua_State* L, const char* name, const char* type, lua_CFunction get,
                   lua_CFunction set, ombix_MemberAccessor getself,
                   ombix_MemberAccessor setself);
/* A set function called from Lua (object, value) lays its arguments out as the
   newindex event has them, for its setself. */
OMBIX_COMPAT_INLINE void ombix_assignmentlayout (lua_State* L)
{
  if (lua_gettop(L) >= 2) {
    lua_pushnil(L);
    lua_insert(L, 2);
  }
}
/* an array of dim elements: # gives dim, ipairs visits them (from Lua 5.2 on) */
void ombix_array (lua_State* L, const char* name, lua_CFunction get,
                  lua_CFunction set, size_t dim);
/* What the get function of an array of dim elements returns for the C index
   index (from 0) outside it: nil for the read just past the end by a C function
   (as ipairs' iteration on Lua 5.3 and later makes, which stops there), else the
   error "array indexing out of range." */
int ombix_arrayend (lua_State* L, int index, size_t dim);

/*
** opening and ownership
*/
void ombix_open (lua_State* L);
void* ombix_copy (lua_State* L, void* value, size_t size);
void* ombix_clone (lua_State* L, void* value, lua_CFunction func);
/* ombix_pushusertype(L, ombix_clone(L, value, func), type), with the runtime's
   data of the state read once: the push of a fresh object that Lua owns */
void ombix_pushclone (lua_State* L, void* value, lua_CFunction func, const char* type);
/*
** A value result of a type that needs no destruction lives in its box, which
** Lua owns. ombix_newvalue pushes the box for an object of type of size bytes
** aligned to align (at most 16) and returns where the object is to be made, or
** NULL, with nothing pushed, for a type never registered. The box needs no
** finalizer, so a copy that fails there (an exception) leaves nothing to undo.
** ombix_pushcopy makes a copy of the size bytes at value so (aligned for any C
** type), or a heap copy that Lua owns.
*/
void* ombix_newvalue (lua_State* L, const char* type, size_t size, size_t align);
void ombix_pushcopy (lua_State* L, const void* value, size_t size, const char* type);
/* Forgets the object of the box at lo, and those of the boxes of its parts (see
   ombix_pushmember): no ownership, no Lua-side fields, empty boxes. 0 for an
   object that lived in the box, which goes with it; otherwise 1: the caller
   deletes the object. */
int ombix_unbind (lua_State* L, int lo);

/*
** Lua modules: the entry that require calls opens the package with its open
** function and returns the one table the package added to the global table (its
** top-level module or namespace; classes do not count), otherwise true.
*/
int ombix_luaopen (lua_State* L, lua_CFunction open);

#ifdef __cplusplus
}
#endif

/*
** Fast paths. Nearly every call checks and converts numbers and strings that
** are plainly fine: bindings do those in the wrapper itself, inline, and hand
** any other value (absent, zero, out of range or near a bound, a string to a
** number) to the runtime's function of the same name, which gives the same
** answer for every value. The runtime's own sources (OMBIX_CORE) call those
** functions directly.
*/
#ifndef OMBIX_CORE

/* 2 to the width of a range less one: the bounds of its types follow from it */
#define OMBIX_HALF(range)	(1ULL << ((range) & 63))

OMBIX_COMPAT_INLINE int ombix_intfits (int range, long long i)
{
  unsigned long long half = OMBIX_HALF(range);
  if (range & OMBIX_SIGNED)
    return i <= (long long)(half - 1) &&
           i >= -(long long)(half - 1) - ((range & OMBIX_LESSONE) ? 0 : 1);
  return i >= 0 && (unsigned long long)i <= half - 1 + half;
}

/* a float that every type of the range holds once truncated, and that converts
   without reaching a bound; 0 is left out, as an absent value reads as 0 */
OMBIX_COMPAT_INLINE int ombix_floatfits (int range, lua_Number f)
{
  lua_Number half = (lua_Number)OMBIX_HALF(range);
  if (range & OMBIX_SIGNED)
    return f != 0 && f > -half && f < half;
  return f != 0 && f > -1 && f < 2 * half;
}

/* The value of a plain number at narg that the range holds, as its conversion
   gives it, and 1; 0 for any other value, which the runtime converts. Not 0,
   which an absent argument reads as. */
OMBIX_COMPAT_INLINE int ombix_fastreadinteger (lua_State* L, int narg, int range, long long* value)
{
  long long i;
  lua_Number f;
  if (ombix_compat_tointeger(L, narg, &i)) {
    if (ombix_intfits(range, i)) {
      *value = i;
      return 1;
    }
  }
  /* an unsigned range reaches past the largest long long */
  else if (ombix_floatfits(range, f = lua_tonumber(L, narg)) &&
           ((range & OMBIX_SIGNED) || f < (lua_Number)OMBIX_HALF(63))) {
    *value = (long long)f;
    return 1;
  }
  return 0;
}

/* a value that the fast read takes passes; the runtime answers for the rest */
OMBIX_COMPAT_INLINE int ombix_fastisinteger (lua_State* L, int lo, const char* type, int range,
                                             int def, ombix_Error* err)
{
  long long i;
  return ombix_fastreadinteger(L, lo, range, &i) || (ombix_isinteger)(L, lo, type, range, def, err);
}

OMBIX_COMPAT_INLINE int ombix_fastreadunsigned (lua_State* L, int narg, int range,
                                                unsigned long long* value)
{
  long long i;
  lua_Number f;
  if (ombix_compat_tointeger(L, narg, &i)) {
    if (i >= 0 && ombix_intfits(range, i)) {
      *value = (unsigned long long)i;
      return 1;
    }
  }
  else if (ombix_floatfits(range, f = lua_tonumber(L, narg))) {
    *value = f > 0 ? (unsigned long long)f : 0;
    return 1;
  }
  return 0;
}

OMBIX_COMPAT_INLINE long long ombix_fasttointeger (lua_State* L, int narg, int range,
                                                   long long def)
{
  long long i;
  return ombix_fastreadinteger(L, narg, range, &i) ? i : (ombix_tointeger)(L, narg, range, def);
}

OMBIX_COMPAT_INLINE unsigned long long ombix_fasttounsigned (lua_State* L, int narg, int range,
                                                             unsigned long long def)
{
  unsigned long long u;
  return ombix_fastreadunsigned(L, narg, range, &u) ? u : (ombix_tounsigned)(L, narg, range, def);
}

OMBIX_COMPAT_INLINE int ombix_fastcheckinteger (lua_State* L, int lo, const char* type, int range,
                                                ombix_Error* err, long long* value)
{
  return ombix_fastreadinteger(L, lo, range, value) ||
         (ombix_checkinteger)(L, lo, type, range, err, value);
}

OMBIX_COMPAT_INLINE int ombix_fastcheckunsigned (lua_State* L, int lo, const char* type, int range,
                                                 ombix_Error* err, unsigned long long* value)
{
  return ombix_fastreadunsigned(L, lo, range, value) ||
         (ombix_checkunsigned)(L, lo, type, range, err, value);
}

/* A number of the integer subtype where Lua has one, whose whole value fits
   (the value is a number), giving the value that its conversion gives. */
OMBIX_COMPAT_INLINE int ombix_fastreadexactinteger (lua_State* L, int lo, int range, long long* value)
{
  long long i;
  lua_Number f;
  if (!ombix_compat_isintegral(L, lo))
    return 0;
  if (ombix_compat_tointeger(L, lo, &i)) {
    *value = i;
    return ombix_intfits(range, i);
  }
  f = lua_tonumber(L, lo);
  if (ombix_floatfits(range, f) && ((range & OMBIX_SIGNED) || f < (lua_Number)OMBIX_HALF(63))) {
    *value = (long long)f;
    return (lua_Number)*value == f;
  }
  return (ombix_readexactinteger)(L, lo, range, value);
}

/* the same test alone */
OMBIX_COMPAT_INLINE int ombix_fastisexactintegral (lua_State* L, int lo, int range)
{
  long long i;
  return ombix_fastreadexactinteger(L, lo, range, &i);
}

OMBIX_COMPAT_INLINE int ombix_fastreadexactunsigned (lua_State* L, int lo, int range,
                                                     unsigned long long* value)
{
  long long i;
  lua_Number f;
  if (!ombix_compat_isintegral(L, lo))
    return 0;
  /* a negative value that a signed range holds converts to 0: the runtime's */
  if (ombix_compat_tointeger(L, lo, &i)) {
    if (i >= 0) {
      *value = (unsigned long long)i;
      return ombix_intfits(range, i);
    }
  }
  else if (ombix_floatfits(range, f = lua_tonumber(L, lo)) && f < (lua_Number)OMBIX_HALF(63)) {
    i = (long long)f;
    if ((lua_Number)i != f)
      return 0;
    if (i > 0) {
      *value = (unsigned long long)i;
      return 1;
    }
  }
  return (ombix_readexactunsigned)(L, lo, range, value);
}

/* the same, and a plain no for any value but a number */
OMBIX_COMPAT_INLINE int ombix_fastisexactinteger (lua_State* L, int lo, int range)
{
  return lua_type(L, lo) == LUA_TNUMBER && ombix_fastisexactintegral(L, lo, range);
}

OMBIX_COMPAT_INLINE int ombix_fastisnumber (lua_State* L, int lo, int def, ombix_Error* err)
{
  return lua_type(L, lo) == LUA_TNUMBER || (ombix_isnumber)(L, lo, def, err);
}

OMBIX_COMPAT_INLINE lua_Number ombix_fasttonumber (lua_State* L, int narg, lua_Number def)
{
  lua_Number n = lua_tonumber(L, narg);
  return n != 0 || def == 0 ? n : (ombix_tonumber)(L, narg, def);
}

/* a number or numeric string reads as itself, anything else as 0 */
OMBIX_COMPAT_INLINE int ombix_fastchecknumber (lua_State* L, int lo, ombix_Error* err,
                                               lua_Number* value)
{
  lua_Number n = lua_tonumber(L, lo);
  if (n != 0) {
    *value = n;
    return 1;
  }
  return (ombix_checknumber)(L, lo, err, value);
}

OMBIX_COMPAT_INLINE int ombix_fastcheckboolean (lua_State* L, int lo, ombix_Error* err, int* value)
{
  if (lua_type(L, lo) == LUA_TBOOLEAN) {
    *value = lua_toboolean(L, lo);
    return 1;
  }
  return (ombix_checkboolean)(L, lo, err, value);
}

OMBIX_COMPAT_INLINE int ombix_fastisstring (lua_State* L, int lo, int def, ombix_Error* err)
{
  return lua_type(L, lo) == LUA_TSTRING || (ombix_isstring)(L, lo, def, err);
}

/* a string or a number is read once, for the test and the value */
OMBIX_COMPAT_INLINE int ombix_fastcheckstring (lua_State* L, int lo, ombix_Error* err, const char** value)
{
  const char* s = lua_tostring(L, lo);
  if (s != NULL) {
    *value = s;
    return 1;
  }
  return (ombix_checkstring)(L, lo, err, value);
}

OMBIX_COMPAT_INLINE const char* ombix_fasttostring (lua_State* L, int narg, const char* def)
{
  const char* s = lua_tostring(L, narg);
  return s != NULL || def == NULL ? s : (ombix_tostring)(L, narg, def);
}

OMBIX_COMPAT_INLINE int ombix_fastislstring (lua_State* L, int lo, int def, ombix_Error* err)
{
  return lua_type(L, lo) == LUA_TSTRING || (ombix_islstring)(L, lo, def, err);
}

/* a string or a number is read in one call; an absent or other value as the
   runtime reads it */
OMBIX_COMPAT_INLINE ombix_String ombix_fasttolstring (lua_State* L, int narg)
{
  ombix_String s;
  s.data = lua_tolstring(L, narg, &s.size);
  return s.data != NULL ? s : (ombix_tolstring)(L, narg);
}

OMBIX_COMPAT_INLINE int ombix_fastisnoobj (lua_State* L, int lo, ombix_Error* err)
{
  return lua_gettop(L) < (lo < 0 ? -lo : lo) || (ombix_isnoobj)(L, lo, err);
}

#define ombix_isinteger(L,lo,type,range,def,err)	ombix_fastisinteger(L, lo, type, range, def, err)
#define ombix_tointeger(L,narg,range,def)	ombix_fasttointeger(L, narg, range, def)
#define ombix_tounsigned(L,narg,range,def)	ombix_fasttounsigned(L, narg, range, def)
#define ombix_isexactinteger(L,lo,range)	ombix_fastisexactinteger(L, lo, range)
#define ombix_isexactintegral(L,lo,range)	ombix_fastisexactintegral(L, lo, range)
#define ombix_readexactinteger(L,lo,range,value)	ombix_fastreadexactinteger(L, lo, range, value)
#define ombix_readexactunsigned(L,lo,range,value)	ombix_fastreadexactunsigned(L, lo, range, value)
#define ombix_isnumber(L,lo,def,err)	ombix_fastisnumber(L, lo, def, err)
#define ombix_tonumber(L,narg,def)	ombix_fasttonumber(L, narg, def)
#define ombix_isstring(L,lo,def,err)	ombix_fastisstring(L, lo, def, err)
#define ombix_tostring(L,narg,def)	ombix_fasttostring(L, narg, def)
#define ombix_islstring(L,lo,def,err)	ombix_fastislstring(L, lo, def, err)
#define ombix_tolstring(L,narg)	ombix_fasttolstring(L, narg)
#define ombix_isnoobj(L,lo,err)	ombix_fastisnoobj(L, lo, err)
#define ombix_checkinteger(L,lo,type,range,err,value)	ombix_fastcheckinteger(L, lo, type, range, err, value)
#define ombix_checkunsigned(L,lo,type,range,err,value)	ombix_fastcheckunsigned(L, lo, type, range, err, value)
#define ombix_checknumber(L,lo,err,value)	ombix_fastchecknumber(L, lo, err, value)
#define ombix_checkboolean(L,lo,err,value)	ombix_fastcheckboolean(L, lo, err, value)
#define ombix_checkstring(L,lo,err,value)	ombix_fastcheckstring(L, lo, err, value)
#define ombix_pushnumber(L,value)	lua_pushnumber(L, value)
#define ombix_pushinteger(L,value)	ombix_compat_pushinteger(L, value)
#define ombix_pushunsigned(L,value)	ombix_compat_pushunsigned(L, value)

#endif

#ifdef __cplusplus

extern "C++" {
#include <exception>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#if defined(__GNUC__)
#include <cxxabi.h>
#include <stdlib.h>
#endif

/*
** C++ exceptions. Every wrapper runs the C++ it calls inside a try block; its
** handler calls ombix_exception, which pushes the error message (a position,
** as luaL_error gives, then what() of a std::exception, or the type of any
** other exception), and the wrapper raises that once the handler has ended, so
** that no Lua error jumps out of a handler or across a C++ object.
**
** Errors of Lua itself pass through: LuaJIT throws a foreign exception (one
** without a C++ type, as a thread's forced unwinding is), and a Lua built as
** C++ throws a lua_longjmp* (PUC Lua's LUAI_THROW); both are thrown on. A Lua
** built to throw another type defines OMBIX_LUA_EXCEPTION as that type where
** the binding is compiled (and so does a compiler other than GCC and Clang,
** where lua_longjmp* is not recognised by its name).
*/
inline int ombix_isluaerror (const std::type_info* t)
{
#if defined(__GNUC__)
  /* the type's mangled name: catching it by type would need its definition */
  return t != 0 && __builtin_strcmp(t->name(), "P11lua_longjmp") == 0;
#else
  (void)t;
  return 0;
#endif
}

inline void ombix_exception (lua_State* L)
{
  if (!std::current_exception())
    throw;
  try {
    throw;
  }
#ifdef OMBIX_LUA_EXCEPTION
  catch (OMBIX_LUA_EXCEPTION) {
    throw;
  }
#endif
  catch (const std::exception& e) {
    ombix_where(L);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
  }
  catch (...) {
#if defined(__GNUC__)
    const std::type_info* t = abi::__cxa_current_exception_type();
    int status = -1;
    char* name;
    if (ombix_isluaerror(t))
      throw;
    name = t ? abi::__cxa_demangle(t->name(), 0, 0, &status) : 0;
    ombix_where(L);
    lua_pushfstring(L, "C++ exception of type '%s'", name ? name : t ? t->name() : "?");
    free(name);
#else
    ombix_where(L);
    lua_pushliteral(L, "C++ exception of unknown type");
#endif
    lua_concat(L, 2);
  }
}

/*
** The heap array of objects of T for an array parameter (ombix_newarray): the
** elements are copies, made in place one by one, and the block's collector
** destroys those made so far however the call ends.
*/
template <class T>
struct ombix_objects {
  static void destroy (void* items, size_t count)
  {
    T* a = static_cast<T*>(items);
    while (count > 0)
      a[--count].~T();
  }
  static T* make (lua_State* L, size_t count)
  {
    return static_cast<T*>(ombix_newarray(L, count, sizeof(T), destroy));
  }
  static void copy (T* items, int i, const T& value)
  {
    new (items + i) T(value);
    ombix_arrayfilled(items, (size_t)i + 1);
  }
};

/*
** The collector of a class in a C++ binding: deletes the object as a T. A class
** that cannot be deleted here (an incomplete type, or one whose destructor is
** not accessible) has none: Lua then never takes ownership of its objects.
*/
template <class T, bool = std::is_destructible<T>::value>
struct ombix_deleter {
  static lua_CFunction collector () { return 0; }
};

template <class T>
struct ombix_deleter<T, true> {
  static int collect (lua_State* L)
  {
    try {
      delete static_cast<T*>(ombix_tousertype(L, 1, 0));
      return 0;
    } catch (...) { ombix_exception(L); }
    return lua_error(L);
  }
  static lua_CFunction collector () { return collect; }
};

/* the trait may only be asked of a complete type */
template <class T, class = void>
struct ombix_completedeleter {
  static lua_CFunction collector () { return 0; }
};

template <class T>
struct ombix_completedeleter<T, decltype(void(sizeof(T)))> : ombix_deleter<T> {};

template <class T>
inline lua_CFunction ombix_collector () { return ombix_completedeleter<T>::collector(); }

/* a class with its own operator new has its objects made by it */
template <class T, class = void>
struct ombix_ownnew : std::false_type {};

template <class T>
struct ombix_ownnew<T, decltype(void(T::operator new(sizeof(T))))> : std::true_type {};

/*
** A value result of type T: in its box when T needs no destruction (the copy is
** made there inside the wrapper's try block), else a heap copy that collector
** releases.
*/
template <class T>
inline void ombix_pushcopy (lua_State* L, const T& value, const char* type,
                            lua_CFunction collector)
{
  void* p = 0;
  if (std::is_trivially_destructible<T>::value && !ombix_ownnew<T>::value)
    p = ombix_newvalue(L, type, sizeof(T), alignof(T));
  if (p)
    ::new (p) T(value);
  else
    ombix_pushclone(L, new T(value), collector, type);
}

/*
** The conversions of a class D's address to that of its public base B and back
** (ombix_base). Back is dynamic_cast for a polymorphic base, which checks that
** the object is a D; static_cast for any other, where the language allows it
** (not through a virtual base: there is no way back then).
*/
template <class D, class B>
void* ombix_upcast (void* p) { return static_cast<B*>(static_cast<D*>(p)); }

template <class D, class B, bool = std::is_polymorphic<B>::value>
struct ombix_down {
  template <class X>
  static auto cast (X* p, int) -> decltype(static_cast<D*>(p)) { return static_cast<D*>(p); }
  static D* cast (B*, long) { return 0; }
};

template <class D, class B>
struct ombix_down<D, B, true> {
  static D* cast (B* p, int) { return dynamic_cast<D*>(p); }
};

template <class D, class B>
void* ombix_downcast (void* p) { return ombix_down<D, B>::cast(static_cast<B*>(p), 0); }
}
#endif

#if defined(_WIN32)
#define OMBIX_MODULE_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define OMBIX_MODULE_EXPORT __attribute__((visibility("default")))
#else
#define OMBIX_MODULE_EXPORT
#endif

/*
** OMBIX_LUAOPEN(geo); defines luaopen_geo, so that require "geo" opens the package
** geo (open function ombix_geo_open) from a Lua module built with its binding.
*/
#define OMBIX_LUAOPEN(name) \
  OMBIX_API int ombix_##name##_open (lua_State* ombix_S); \
  OMBIX_API OMBIX_MODULE_EXPORT int luaopen_##name (lua_State* L); \
  OMBIX_API OMBIX_MODULE_EXPORT int luaopen_##name (lua_State* L) \
  { \
    return ombix_luaopen(L, ombix_##name##_open); \
  } \
  OMBIX_API int luaopen_##name (lua_State* L)

#endif
