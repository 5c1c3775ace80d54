/* ombix_integer.c: integral C values: range checks, conversions and pushes. */

#include "ombix_private.h"

/*
** The bounds of a range (see OMBIX_RANGE), by its value: lo..hi as integers,
** and shi, hi as far as a long long goes; as floats, a value f fits when it
** truncates into lo..hi, that is fmin < f < fhi, or f == flo (fmin is flo - 1,
** which rounds to flo for 64 bits); flo and fhi, -2^(n-1) or 0 and 2^(n-1) or
** 2^n, are exact, and sfhi is fhi as far as a long long goes.
*/
typedef struct Range {
  long long lo, shi;
  unsigned long long hi;
  lua_Number fmin, flo, fhi, sfhi;
} Range;

#define HALF(n)	(1ULL << ((n) - 1))
#define UHI(n)	(HALF(n) - 1 + HALF(n))
#define UNSIGNED(n)	{ 0, (long long)(UHI(n) & LLONG_MAX), UHI(n), -1, 0, 2 * (lua_Number)HALF(n), \
                  (n) < 64 ? 2 * (lua_Number)HALF(n) : (lua_Number)HALF(n) }
#define SIGNED(n)	{ -(long long)(HALF(n) - 1) - 1, (long long)(HALF(n) - 1), HALF(n) - 1, \
                  -(lua_Number)HALF(n) - 1, -(lua_Number)HALF(n), (lua_Number)HALF(n), \
                  (lua_Number)HALF(n) }
#define SIGNEDLESSONE(n)	{ -(long long)(HALF(n) - 1), (long long)(HALF(n) - 1), HALF(n) - 1, \
                          -(lua_Number)HALF(n), -(lua_Number)HALF(n) + 1, (lua_Number)HALF(n), \
                          (lua_Number)HALF(n) }
#define EIGHT(r,n)	r(n + 1), r(n + 2), r(n + 3), r(n + 4), r(n + 5), r(n + 6), r(n + 7), r(n + 8)
#define SIXTYFOUR(r)	EIGHT(r, 0), EIGHT(r, 8), EIGHT(r, 16), EIGHT(r, 24), \
                        EIGHT(r, 32), EIGHT(r, 40), EIGHT(r, 48), EIGHT(r, 56)

/* checks and conversions run on every call: the bounds of every range are here */
static const Range ranges[4 * 64] = {
  SIXTYFOUR(UNSIGNED), SIXTYFOUR(SIGNED), SIXTYFOUR(UNSIGNED), SIXTYFOUR(SIGNEDLESSONE)
};

#define bounds(range)	(&ranges[(range) & (4 * 64 - 1)])

/* what a Lua value is to an integral C type: an integer (from Lua 5.3 on, also a
   float or string with an exact integer value), another number, or no number */
enum numberkind { NONUMBER, INTEGER, FLOAT };

static inline enum numberkind readnumber (lua_State* L, int lo, long long* i, lua_Number* f)
{
  int isnum;
  if (ombix_compat_tointeger(L, lo, i))
    return INTEGER;
  *f = ombix_compat_tonumber(L, lo, &isnum);
  return isnum ? FLOAT : NONUMBER;
}

/* the same for a conversion, to which anything but a number is the float 0 */
static inline enum numberkind readvalue (lua_State* L, int lo, long long* i, lua_Number* f)
{
  if (ombix_compat_tointeger(L, lo, i))
    return INTEGER;
  *f = lua_tonumber(L, lo);
  return FLOAT;
}

static inline int fits (int range, enum numberkind kind, long long i, lua_Number f)
{
  const Range* r = bounds(range);
  if (kind == INTEGER)
    return i < 0 ? i >= r->lo : (unsigned long long)i <= r->hi;
  /* NaN fails every comparison */
  return (f > r->fmin || f == r->flo) && f < r->fhi;
}

/*
** Out of range, a conversion gives the nearest bound (NaN gives 0): defined in
** every build, and what a checked build never lets through anyway.
*/
static inline long long clampsigned (int range, enum numberkind kind, long long i,
                                     lua_Number f)
{
  const Range* r = bounds(range);
  if (kind == INTEGER)
    return i < r->lo ? r->lo : i > r->shi ? r->shi : i;
  if (f != f)
    return 0;
  if (f <= r->flo)
    return r->lo;
  if (f >= r->sfhi)
    return r->shi;
  return (long long)f;
}

static inline unsigned long long clampunsigned (int range, enum numberkind kind, long long i,
                                                lua_Number f)
{
  const Range* r = bounds(range);
  if (kind == INTEGER)
    return i <= 0 ? 0 : (unsigned long long)i > r->hi ? r->hi : (unsigned long long)i;
  if (f != f || f <= 0)
    return 0;
  if (f >= r->fhi)
    return r->hi;
  return (unsigned long long)f;
}


/*
** checks: a number, whose value (truncated toward zero) the type can hold
*/

/* The check; when it accepts, *s and *u (unless NULL) get what the signed and
   the unsigned conversion give, 0 for an absent argument that def lets pass. */
static int checkargument (lua_State* L, int lo, const char* type, int range, int def,
                          ombix_Error* err, long long* s, unsigned long long* u)
{
  long long i = 0;
  lua_Number f = 0;
  enum numberkind kind = INTEGER;
  if (isabsent(L, lo)) {
    if (!def)
      return ombix_reject(err, lo, 0, "number");
  }
  else {
    kind = readnumber(L, lo, &i, &f);
    if (kind == NONUMBER)
      return ombix_reject(err, lo, 0, "number");
    if (!fits(range, kind, i, f))
      return ombix_reject(err, lo, 0, type);
  }
  if (s)
    *s = clampsigned(range, kind, i, f);
  if (u)
    *u = clampunsigned(range, kind, i, f);
  return 1;
}

int ombix_isinteger (lua_State* L, int lo, const char* type, int range, int def,
                     ombix_Error* err)
{
  return checkargument(L, lo, type, range, def, err, NULL, NULL);
}

/* a number that the check accepts is one that the conversion reads alike */
int ombix_checkinteger (lua_State* L, int lo, const char* type, int range, ombix_Error* err,
                        long long* value)
{
  return checkargument(L, lo, type, range, 0, err, value, NULL);
}

int ombix_checkunsigned (lua_State* L, int lo, const char* type, int range, ombix_Error* err,
                         unsigned long long* value)
{
  return checkargument(L, lo, type, range, 0, err, NULL, value);
}

int ombix_isexactinteger (lua_State* L, int lo, int range)
{
  return lua_type(L, lo) == LUA_TNUMBER && ombix_isexactintegral(L, lo, range);
}

/* The exact test of a number; when it passes, *s and *u (unless NULL) get what
   the signed and the unsigned conversion give. */
static int readexact (lua_State* L, int lo, int range, long long* s, unsigned long long* u)
{
  long long i = 0;
  lua_Number f = 0;
  enum numberkind kind;
  if (!ombix_compat_isintegral(L, lo))
    return 0;
  kind = readnumber(L, lo, &i, &f);
  if (!fits(range, kind, i, f))
    return 0;
  /* a float that fits converts without overflow: whole when it converts back */
  if (kind == FLOAT && !((range & OMBIX_SIGNED) ? (lua_Number)(long long)f == f
                                                : (lua_Number)(unsigned long long)f == f))
    return 0;
  if (s)
    *s = clampsigned(range, kind, i, f);
  if (u)
    *u = clampunsigned(range, kind, i, f);
  return 1;
}

int ombix_isexactintegral (lua_State* L, int lo, int range)
{
  return readexact(L, lo, range, NULL, NULL);
}

int ombix_readexactinteger (lua_State* L, int lo, int range, long long* value)
{
  return readexact(L, lo, range, value, NULL);
}

int ombix_readexactunsigned (lua_State* L, int lo, int range, unsigned long long* value)
{
  return readexact(L, lo, range, NULL, value);
}

/* as ombix_isnumberarray: a nil element passes only when def is nonzero */
int ombix_isintegerarray (lua_State* L, int lo, const char* type, int range, int dim,
                          int def, ombix_Error* err)
{
  int t, n;
  if (!ombix_istable(L, lo, def, err))
    return 0;
  if (isabsent(L, lo))
    return 1;
  t = absindex(L, lo);
  for (n = 1; n <= dim; n++) {
    long long i = 0;
    lua_Number f = 0;
    enum numberkind kind;
    lua_pushinteger(L, n);
    lua_gettable(L, t);
    kind = lua_isnil(L, -1) && def ? INTEGER : readnumber(L, -1, &i, &f);
    lua_pop(L, 1);
    if (kind == NONUMBER)
      return ombix_reject(err, lo, 1, "number");
    if (!fits(range, kind, i, f))
      return ombix_reject(err, lo, 1, type);
  }
  return 1;
}


/*
** conversions: def only when absent; anything but a number gives 0
*/

/* the argument at narg as a conversion reads it; 0 when it is absent */
static int readargument (lua_State* L, int narg, enum numberkind* kind, long long* i,
                         lua_Number* f)
{
  if (isabsent(L, narg))
    return 0;
  *kind = readvalue(L, narg, i, f);
  return 1;
}

/* element index of the table at lo likewise; 0 when it is nil (or the table absent) */
static int readelement (lua_State* L, int lo, int index, enum numberkind* kind, long long* i,
                        lua_Number* f)
{
  int t;
  if (isabsent(L, lo))
    return 0;
  t = absindex(L, lo);
  lua_pushinteger(L, index);
  lua_gettable(L, t);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  *kind = readvalue(L, -1, i, f);
  lua_pop(L, 1);
  return 1;
}

long long ombix_tointeger (lua_State* L, int narg, int range, long long def)
{
  enum numberkind kind;
  long long i = 0;
  lua_Number f = 0;
  return readargument(L, narg, &kind, &i, &f) ? clampsigned(range, kind, i, f) : def;
}

unsigned long long ombix_tounsigned (lua_State* L, int narg, int range,
                                     unsigned long long def)
{
  enum numberkind kind;
  long long i = 0;
  lua_Number f = 0;
  return readargument(L, narg, &kind, &i, &f) ? clampunsigned(range, kind, i, f) : def;
}

long long ombix_tofieldinteger (lua_State* L, int lo, int index, int range, long long def)
{
  enum numberkind kind;
  long long i = 0;
  lua_Number f = 0;
  return readelement(L, lo, index, &kind, &i, &f) ? clampsigned(range, kind, i, f) : def;
}

unsigned long long ombix_tofieldunsigned (lua_State* L, int lo, int index, int range,
                                          unsigned long long def)
{
  enum numberkind kind;
  long long i = 0;
  lua_Number f = 0;
  return readelement(L, lo, index, &kind, &i, &f) ? clampunsigned(range, kind, i, f) : def;
}

/* The C index of the Lua index at narg, counted from 1: the number truncated
   toward zero, less one, saturated into int (so that no index overflows on the
   way); what is no number gives -1, as 0 less one. */
int ombix_toindex (lua_State* L, int narg)
{
  enum numberkind kind;
  long long i = 0;
  lua_Number f = 0;
  if (!readargument(L, narg, &kind, &i, &f))
    return -1;
  if (kind == INTEGER)
    return i > INT_MAX ? INT_MAX : i <= INT_MIN ? INT_MIN : (int)(i - 1);
  if (f != f)
    return -1;
  if (f >= (lua_Number)INT_MAX + 1)
    return INT_MAX;
  if (f <= INT_MIN)
    return INT_MIN;
  return (int)f - 1;
}


/*
** pushes: integers from Lua 5.3 on (an unsigned value above the largest Lua
** integer is the nearest float), numbers before
*/

void ombix_pushinteger (lua_State* L, long long value)
{
  ombix_compat_pushinteger(L, value);
}

void ombix_pushunsigned (lua_State* L, unsigned long long value)
{
  ombix_compat_pushunsigned(L, value);
}

void ombix_pushfieldinteger (lua_State* L, int lo, int index, long long value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_compat_pushinteger(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldunsigned (lua_State* L, int lo, int index, unsigned long long value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_compat_pushunsigned(L, value);
  lua_settable(L, lo);
}
