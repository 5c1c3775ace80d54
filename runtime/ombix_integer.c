/* ombix_integer.c: integral C values: range checks, conversions and pushes. */

#include "ombix.h"


#define isabsent(L,lo)	(lua_gettop(L) < ((lo) < 0 ? -(lo) : (lo)))

#define absindex(L,lo)	((lo) < 0 && (lo) > LUA_REGISTRYINDEX ? lua_gettop(L) + (lo) + 1 : (lo))

/*
** A range is the width in bits of an integral C type, negative when the type
** is signed (OMBIX_RANGE), and OMBIX_LESSONE more when a signed type's least
** value is left out (OMBIX_INDEXRANGE). Its bounds: lo..hi as integers; as
** floats, a value f fits when it truncates into lo..hi, that is flo - 1 < f <
** fhi (flo and fhi, -2^(n-1) or 0 and 2^(n-1) or 2^n, are exact).
*/
typedef struct Range {
  long long lo;
  unsigned long long hi;
  lua_Number flo, fhi;
} Range;

static Range bounds (int range)
{
  Range r;
  int bits = range < 0 ? -range : range;
  int lessone = bits > OMBIX_LESSONE;
  unsigned long long half;
  if (lessone)
    bits -= OMBIX_LESSONE;
  if (bits > 64)
    bits = 64;
  else if (bits < 1)
    bits = 1;
  half = 1ULL << (bits - 1);
  if (range < 0) {
    r.lo = -(long long)(half - 1) - !lessone;
    r.hi = half - 1;
    r.flo = -(lua_Number)half + lessone;
    r.fhi = (lua_Number)half;
  }
  else {
    r.lo = 0;
    r.hi = half - 1 + half;
    r.flo = 0;
    r.fhi = 2 * (lua_Number)half;
  }
  return r;
}

/* what a Lua value is to an integral C type: an integer (from Lua 5.3 on, also a
   float or string with an exact integer value), another number, or no number */
enum numberkind { NONUMBER, INTEGER, FLOAT };

static enum numberkind readnumber (lua_State* L, int lo, long long* i, lua_Number* f)
{
  int isnum;
  if (ombix_compat_tointeger(L, lo, i))
    return INTEGER;
  *f = ombix_compat_tonumber(L, lo, &isnum);
  return isnum ? FLOAT : NONUMBER;
}

static int fits (const Range* r, enum numberkind kind, long long i, lua_Number f)
{
  if (kind == INTEGER)
    return i < 0 ? i >= r->lo : (unsigned long long)i <= r->hi;
  /* NaN fails every comparison */
  return (f > r->flo - 1 || f == r->flo) && f < r->fhi;
}

/*
** Out of range, a conversion gives the nearest bound (NaN gives 0): defined in
** every build, and what a checked build never lets through anyway.
*/
static long long clampsigned (int range, enum numberkind kind, long long i, lua_Number f)
{
  Range r = bounds(range);
  /* an unsigned 64-bit range ends, here, at the largest long long */
  long long hi = r.hi > (unsigned long long)LLONG_MAX ? LLONG_MAX : (long long)r.hi;
  lua_Number fhi = r.fhi > -(lua_Number)LLONG_MIN ? -(lua_Number)LLONG_MIN : r.fhi;
  if (kind == INTEGER)
    return i < r.lo ? r.lo : i > hi ? hi : i;
  if (kind == NONUMBER || f != f)
    return 0;
  if (f <= r.flo)
    return r.lo;
  if (f >= fhi)
    return hi;
  return (long long)f;
}

static unsigned long long clampunsigned (int range, enum numberkind kind, long long i,
                                         lua_Number f)
{
  Range r = bounds(range);
  if (kind == INTEGER)
    return i <= 0 ? 0 : (unsigned long long)i > r.hi ? r.hi : (unsigned long long)i;
  if (kind == NONUMBER || f != f || f <= 0)
    return 0;
  if (f >= r.fhi)
    return r.hi;
  return (unsigned long long)f;
}

static int reject (ombix_Error* err, int lo, int array, const char* type)
{
  if (err) {
    err->index = lo;
    err->array = array;
    err->type = type;
  }
  return 0;
}


/*
** checks: a number, whose value (truncated toward zero) the type can hold
*/

int ombix_isinteger (lua_State* L, int lo, const char* type, int range, int def,
                     ombix_Error* err)
{
  long long i = 0;
  lua_Number f = 0;
  enum numberkind kind;
  Range r;
  if (isabsent(L, lo))
    return def ? 1 : reject(err, lo, 0, "number");
  kind = readnumber(L, lo, &i, &f);
  if (kind == NONUMBER)
    return reject(err, lo, 0, "number");
  r = bounds(range);
  return fits(&r, kind, i, f) ? 1 : reject(err, lo, 0, type);
}

/* as ombix_isnumberarray: a nil element passes only when def is nonzero */
int ombix_isintegerarray (lua_State* L, int lo, const char* type, int range, int dim,
                          int def, ombix_Error* err)
{
  int t, n;
  Range r = bounds(range);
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
      return reject(err, lo, 1, "number");
    if (!fits(&r, kind, i, f))
      return reject(err, lo, 1, type);
  }
  return 1;
}


/*
** conversions: def only when absent; anything but a number gives 0
*/

long long ombix_tointeger (lua_State* L, int narg, int range, long long def)
{
  long long i = 0;
  lua_Number f = 0;
  enum numberkind kind;
  if (isabsent(L, narg))
    return def;
  kind = readnumber(L, narg, &i, &f);
  return clampsigned(range, kind, i, f);
}

unsigned long long ombix_tounsigned (lua_State* L, int narg, int range,
                                     unsigned long long def)
{
  long long i = 0;
  lua_Number f = 0;
  enum numberkind kind;
  if (isabsent(L, narg))
    return def;
  kind = readnumber(L, narg, &i, &f);
  return clampunsigned(range, kind, i, f);
}

/* element index of the table at lo, pushed; 0 when it is nil (or the table absent) */
static int pushelement (lua_State* L, int lo, int index)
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
  return 1;
}

long long ombix_tofieldinteger (lua_State* L, int lo, int index, int range, long long def)
{
  long long i = 0;
  lua_Number f = 0;
  if (pushelement(L, lo, index)) {
    enum numberkind kind = readnumber(L, -1, &i, &f);
    def = clampsigned(range, kind, i, f);
    lua_pop(L, 1);
  }
  return def;
}

unsigned long long ombix_tofieldunsigned (lua_State* L, int lo, int index, int range,
                                          unsigned long long def)
{
  long long i = 0;
  lua_Number f = 0;
  if (pushelement(L, lo, index)) {
    enum numberkind kind = readnumber(L, -1, &i, &f);
    def = clampunsigned(range, kind, i, f);
    lua_pop(L, 1);
  }
  return def;
}

/* The C index of the Lua index at narg, counted from 1: the number truncated
   toward zero, less one, saturated into int (so that no index overflows on the
   way); what is no number gives -1, as 0 less one. */
int ombix_toindex (lua_State* L, int narg)
{
  long long i = 0;
  lua_Number f = 0;
  switch (isabsent(L, narg) ? NONUMBER : readnumber(L, narg, &i, &f)) {
    case INTEGER:
      return i > INT_MAX ? INT_MAX : i <= INT_MIN ? INT_MIN : (int)(i - 1);
    case FLOAT:
      if (f != f)
        return -1;
      if (f >= (lua_Number)INT_MAX + 1)
        return INT_MAX;
      if (f <= INT_MIN)
        return INT_MIN;
      return (int)f - 1;
    default:
      return -1;
  }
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
