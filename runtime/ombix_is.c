/* ombix_is.c: argument checks, type names and error reporting. */

#include <stdarg.h>
#include <string.h>

#include "ombix_private.h"


/* Whether the type name is type or, for a const type, its non-const twin.
   Compares with "const " .. name without building that string. */
static int namematches (const char* name, const char* type)
{
  const char* plain = ombix_plainname(type);
  return strcmp(name, type) == 0 || (plain != type && strcmp(plain, name) == 0);
}

/* the same for the name at the top of the stack (a string, if it is one); pops it */
static int popnamematches (lua_State* L, const char* type)
{
  int ok = lua_type(L, -1) == LUA_TSTRING && namematches(lua_tostring(L, -1), type);
  lua_pop(L, 1);
  return ok;
}

/* the class table of N, for N or const N, for the table at lo; t is type's
   record */
static int lua_isusertable (lua_State* L, int lo, const char* type, const ombix_Type* t)
{
  /* the class table of type itself (every constructor call passes it), told
     without a lookup by its name */
  if (t != NULL && lua_topointer(L, lo) == t->classtable)
    return 1;
  lua_pushvalue(L, lo);
  lua_rawget(L, LUA_REGISTRYINDEX);
  return popnamematches(L, type);
}

/* a box labelled type, or a type derived from it, const objects counting as
   const type only */
static int lua_isusertype (lua_State* L, int lo, const char* type)
{
  ombix_Type* t = ombix_boxtype(L, lo);
  return t != NULL && ombix_countsas(t, type);
}

/* An object held by value or by reference is copied or reached through its box:
   nil, or a box whose object was deleted, is no object there. */
static int lua_isobject (lua_State* L, int lo, const char* type)
{
  return lua_isusertype(L, lo, type) && ombix_tousertype(L, lo, NULL) != NULL;
}


/*
** The object of a member-array table (the accessors' first argument). The
** table must be one the runtime made for a box: it is in the record that the
** box's peer table keeps under the proxy key, so neither a table built by hand
** nor one whose ".self" was replaced passes. The object must still be there (a
** deleted one leaves an empty box) and count as type or const type, so an
** accessor handed another class's array table reads nothing; its address is
** converted to type's.
*/
void* ombix_toarrayobject (lua_State* L, int lo, const char* type)
{
  void* object = NULL;
  int top = lua_gettop(L);
  int box = top + 1;
  lo = absindex(L, lo);
  if (!lua_istable(L, lo))
    return NULL;
  lua_pushliteral(L, ".self");
  lua_rawget(L, lo);
  if (lua_type(L, box) == LUA_TUSERDATA) {
    ombix_compat_getuservalue(L, box);
    if (lua_istable(L, -1)) {
      ombix_pushregistry(L, OMBIX_PROXYKEY);
      lua_rawget(L, -2);
      if (lua_istable(L, -1)) {
        lua_pushvalue(L, lo);
        lua_rawget(L, -2);
        if (lua_toboolean(L, -1))
          object = ombix_toobject(L, box, type, NULL);
      }
    }
  }
  lua_settop(L, top);
  return object;
}

/*
** single arguments
*/

int ombix_isnoobj (lua_State* L, int lo, ombix_Error* err)
{
  if (isabsent(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "[no object]");
}

int ombix_isvalue (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (def || !isabsent(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "value");
}

int ombix_isboolean (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isnil(L, lo) || lua_isboolean(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "boolean");
}

int ombix_isnumber (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isnumber(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "number");
}

int ombix_checknumber (lua_State* L, int lo, ombix_Error* err, lua_Number* value)
{
  if (!ombix_isnumber(L, lo, 0, err))
    return 0;
  *value = lua_tonumber(L, lo);
  return 1;
}

int ombix_checkboolean (lua_State* L, int lo, ombix_Error* err, int* value)
{
  if (!ombix_isboolean(L, lo, 0, err))
    return 0;
  *value = lua_toboolean(L, lo);
  return 1;
}

int ombix_isstring (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isnil(L, lo) || lua_isstring(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "string");
}

int ombix_checkstring (lua_State* L, int lo, ombix_Error* err, const char** value)
{
  if (!ombix_isstring(L, lo, 0, err))
    return 0;
  *value = lua_tostring(L, lo);
  return 1;
}

int ombix_istable (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_istable(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "table");
}

int ombix_isusertable (lua_State* L, int lo, const char* type, int def,
                       ombix_Error* err)
{
  const ombix_Type* record;
  if (def && !lua_istable(L, lo) && isabsent(L, lo))
    return 1;
  return ombix_checkclass(L, lo, type, err, &record);
}

int ombix_checkclass (lua_State* L, int lo, const char* type, ombix_Error* err,
                      const ombix_Type** record)
{
  *record = ombix_findtype(L, type);
  if (lua_istable(L, lo) && lua_isusertable(L, absindex(L, lo), type, *record))
    return 1;
  return ombix_reject(err, lo, 0, type);
}

int ombix_isfunction (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isfunction(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "function");
}

int ombix_isuserdata (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isnil(L, lo) || lua_isuserdata(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "userdata");
}

int ombix_isusertype (lua_State* L, int lo, const char* type, int def,
                      ombix_Error* err)
{
  /* a box at lo is answered here, inline: past this, only nil or an absent
     argument pass */
  ombix_Type* t = ombix_boxtype(L, lo);
  if (t != NULL && ombix_countsas(t, type))
    return 1;
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isnil(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, type);
}

int ombix_isobject (lua_State* L, int lo, const char* type, int def,
                    ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isobject(L, absindex(L, lo), type))
    return 1;
  return ombix_reject(err, lo, 0, type);
}

int ombix_islstring (lua_State* L, int lo, int def, ombix_Error* err)
{
  if (isabsent(L, lo)) {
    if (def)
      return 1;
  }
  else if (lua_isstring(L, lo))
    return 1;
  return ombix_reject(err, lo, 0, "string");
}

#define STRING(x)	#x
#define NUMERAL(x)	STRING(x)

/* NaN fails the first comparison; a fraction cannot be a count (tested once
   the size is known to convert) */
int ombix_isarraysize (lua_State* L, int lo, double size, ombix_Error* err)
{
  (void)L;
  if (!(size >= 0))
    return ombix_reject(err, lo, 0, "array of a size from 0 up");
  if (size > OMBIX_MAXARRAY)
    return ombix_reject(err, lo, 0, "array of at most " NUMERAL(OMBIX_MAXARRAY) " elements");
  if (size != (double)(long)size)
    return ombix_reject(err, lo, 0, "array of a size from 0 up");
  return 1;
}


/*
** exact matches: cheap, and no record, since a failure only means that the
** chain of overloads decides
*/

/* a box's label is the type its metatable is registered for */
/* the box at lo when its object is of the very type; NULL for any other value */
static ombix_Box* exactbox (lua_State* L, int lo, const char* type)
{
  ombix_Box* b = ombix_tobox(L, lo);
  if (b != NULL && b->value != NULL && b->type != NULL && namematches(ombix_recordname(b->type), type))
    return b;
  return NULL;
}

int ombix_isexactobject (lua_State* L, int lo, const char* type)
{
  return exactbox(L, lo, type) != NULL;
}

/* the box's object is of the very type: its address needs no conversion */
int ombix_readexactobject (lua_State* L, int lo, const char* type, void** object)
{
  ombix_Box* b = exactbox(L, lo, type);
  if (b == NULL)
    return 0;
  *object = ombix_giveaddress(L, lo, b);
  return 1;
}

/*
** arrays: the argument is a table whose elements 1..dim are tested
*/

enum elementkind { E_BOOLEAN, E_NUMBER, E_STRING, E_TABLE, E_USERDATA, E_USERTYPE,
                   E_OBJECT };

static int iselement (lua_State* L, enum elementkind kind, const char* type,
                      int def)
{
  if (lua_isnil(L, -1))
    return kind != E_OBJECT && ((kind != E_NUMBER && kind != E_TABLE) || def);
  switch (kind) {
    case E_BOOLEAN: return lua_isboolean(L, -1);
    case E_NUMBER: return lua_isnumber(L, -1);
    case E_STRING: return lua_isstring(L, -1);
    case E_TABLE: return lua_istable(L, -1);
    case E_USERDATA: return lua_isuserdata(L, -1);
    case E_USERTYPE: return lua_isusertype(L, lua_gettop(L), type);
    case E_OBJECT: return lua_isobject(L, lua_gettop(L), type);
  }
  return 0;
}

static int isarray (lua_State* L, int lo, enum elementkind kind, const char* type,
                    int dim, int def, ombix_Error* err)
{
  int t, i;
  if (!ombix_istable(L, lo, def, err))
    return 0;
  if (isabsent(L, lo))
    return 1;
  t = absindex(L, lo);
  for (i = 1; i <= dim; i++) {
    int ok;
    lua_pushinteger(L, i);
    lua_gettable(L, t);
    ok = iselement(L, kind, type, def);
    lua_pop(L, 1);
    if (!ok)
      return ombix_reject(err, lo, 1, type);
  }
  return 1;
}

int ombix_isvaluearray (lua_State* L, int lo, int dim, int def, ombix_Error* err)
{
  (void)dim;
  return ombix_istable(L, lo, def, err);
}

int ombix_isbooleanarray (lua_State* L, int lo, int dim, int def, ombix_Error* err)
{
  return isarray(L, lo, E_BOOLEAN, "boolean", dim, def, err);
}

int ombix_isnumberarray (lua_State* L, int lo, int dim, int def, ombix_Error* err)
{
  return isarray(L, lo, E_NUMBER, "number", dim, def, err);
}

int ombix_isstringarray (lua_State* L, int lo, int dim, int def, ombix_Error* err)
{
  return isarray(L, lo, E_STRING, "string", dim, def, err);
}

int ombix_istablearray (lua_State* L, int lo, int dim, int def, ombix_Error* err)
{
  return isarray(L, lo, E_TABLE, "table", dim, def, err);
}

int ombix_isuserdataarray (lua_State* L, int lo, int dim, int def,
                           ombix_Error* err)
{
  return isarray(L, lo, E_USERDATA, "userdata", dim, def, err);
}

int ombix_isusertypearray (lua_State* L, int lo, const char* type, int dim,
                           int def, ombix_Error* err)
{
  return isarray(L, lo, E_USERTYPE, type, dim, def, err);
}

int ombix_isobjectarray (lua_State* L, int lo, const char* type, int dim,
                         int def, ombix_Error* err)
{
  return isarray(L, lo, E_OBJECT, type, dim, def, err);
}


/*
** names and messages
*/

const char* ombix_typename (lua_State* L, int lo)
{
  int tag = isabsent(L, lo) ? LUA_TNONE : lua_type(L, lo);
  lo = absindex(L, lo);
  switch (tag) {
    case LUA_TNONE:
      lua_pushliteral(L, "[no object]");
      break;
    case LUA_TUSERDATA:
      if (lua_getmetatable(L, lo)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) != LUA_TSTRING) {
          lua_pop(L, 1);
          lua_pushliteral(L, "[undefined]");
        }
      }
      else
        lua_pushliteral(L, "userdata");
      break;
    case LUA_TTABLE:
      lua_pushvalue(L, lo);
      lua_rawget(L, LUA_REGISTRYINDEX);
      if (lua_type(L, -1) == LUA_TSTRING) {
        lua_pushfstring(L, "class %s", lua_tostring(L, -1));
        lua_remove(L, -2);
      }
      else {
        lua_pop(L, 1);
        lua_pushliteral(L, "table");
      }
      break;
    default:
      lua_pushstring(L, lua_typename(L, tag));
      break;
  }
  return lua_tostring(L, -1);
}

/* pushes what a record of a failed call says: which argument, what it is and
   what was expected */
static void pushfailure (lua_State* L, ombix_Error* err)
{
  const char* provided = ombix_typename(L, err->index);
  if (err->array)
    lua_pushfstring(L, "argument #%d is array of '%s'; array of '%s' expected.",
                    err->index, provided, err->type);
  else
    lua_pushfstring(L, "argument #%d is '%s'; '%s' expected.", err->index, provided, err->type);
  lua_remove(L, -2);
}

void ombix_where (lua_State* L)
{
  /* an accessor a class event runs in its frame: the event is its caller */
  if (ombix_inaccessor(L))
    lua_pushliteral(L, "");
  else
    luaL_where(L, 1);
}

/* luaL_error, with the position ombix_where gives */
static void raiseat (lua_State* L, const char* fmt, ...)
{
  va_list argp;
  va_start(argp, fmt);
  ombix_where(L);
  lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  lua_concat(L, 2);
  lua_error(L);
}

void ombix_error (lua_State* L, const char* msg, ombix_Error* err)
{
  const char* provided;
  /* without a record there is nothing to detail: raise the text itself */
  if (msg[0] != '#' || err == NULL) {
    raiseat(L, "%s", msg);
    return;
  }
  if (msg[1] == 'f') {
    pushfailure(L, err);
    raiseat(L, "%s\n     %s\n", msg + 2, lua_tostring(L, -1));
    return;
  }
  provided = ombix_typename(L, err->index);
  if (msg[1] == 'v') {
    if (err->array)
      raiseat(L, "%s\n     value is array of '%s'; array of '%s' expected.\n",
            msg + 2, provided, err->type);
    else
      raiseat(L, "%s\n     value is '%s'; '%s' expected.\n", msg + 2, provided, err->type);
  }
}

void ombix_overloaderror (lua_State* L, const char* msg, const ombix_Tried* tried,
                          const char* signatures)
{
  luaL_where(L, 1);
  lua_pushstring(L, msg + 2);
  lua_concat(L, 2);
  for (; tried != NULL && tried->err != NULL && *signatures != '\0'; tried = tried->before) {
    const char* end = strchr(signatures, '\n');
    size_t len = end ? (size_t)(end - signatures) : strlen(signatures);
    lua_pushliteral(L, "\n     ");
    lua_pushlstring(L, signatures, len);
    lua_pushliteral(L, ": ");
    pushfailure(L, tried->err);
    lua_concat(L, 5);
    signatures += end ? len + 1 : len;
  }
  lua_pushliteral(L, "\n");
  lua_concat(L, 2);
  lua_error(L);
}
