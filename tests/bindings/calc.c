/* calc: a small C library that calc.pkg binds to Lua. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "calc.h"

int add_int (int a, int b) { return a + b; }
double add_double (double a, double b) { return a + b; }

/* One buffer serves describe_number, describe_string, describe_point and greet, so each call that
   writes it replaces the text an earlier result still points to; copy a result to keep it.
   snprintf cuts longer texts to 63 characters. */
static char text[64];

const char* describe_number (int n)
{
  snprintf(text, sizeof text, "number %d", n);
  return text;
}

const char* describe_string (const char* s)
{
  snprintf(text, sizeof text, "string %s", s ? s : "(nil)");
  return text;
}

const char* describe_point (const Point* p)
{
  /* A null point gets a literal, which leaves the shared buffer untouched. */
  if (!p)
    return "no point";
  snprintf(text, sizeof text, "point %g", norm(p));
  return text;
}

const char* tag_text (const char* s, const Point* p) { (void)p; return s; }
const char* tag_point (const Point* p, int n) { (void)p; (void)n; return "point"; }
const char* mark_point (const Point* p, int n) { (void)p; (void)n; return "point"; }
const char* mark_text (const char* s, const Point* p) { (void)p; return s; }

/* Division truncates toward zero and the remainder takes the sign of a, so -7 and 2 give -3 and
   -1. b must not be zero. */
void divmod (int a, int b, int* q, int* r)
{
  *q = a / b;
  *r = a % b;
}

double sum (int n, const double* v)
{
  double s = 0;
  int i;
  for (i = 0; i < n; i++)
    s += v[i];
  return s;
}

void scale3 (double* v, double k)
{
  int i;
  for (i = 0; i < 3; i++)
    v[i] *= k;
}

void iota (int n, int* v, int start)
{
  int i;
  for (i = 0; i < n; i++)
    v[i] = start + i;
}

/* Reads exactly four flags, whatever the caller passes; each true one adds 1. */
int count_true (const bool* flags)
{
  int i, n = 0;
  for (i = 0; i < 4; i++)
    n += flags[i];
  return n;
}

Point make_point (Real x, Real y)
{
  Point p;
  p.x = x;
  p.y = y;
  return p;
}

/* The point is static: callers must not free it, and a move through the pointer shows in later
   calls. */
Point* origin (void)
{
  static Point o = { 0, 0 };
  return &o;
}

double norm (const Point* p) { return sqrt(p->x * p->x + p->y * p->y); }

Point midpoint (Point a, Point b) { return make_point((a.x + b.x) / 2, (a.y + b.y) / 2); }

void move (Point* p, double dx, double dy)
{
  p->x += dx;
  p->y += dy;
}

const char* color_name (Color c)
{
  switch (c) {
    case RED: return "red";
    case GREEN: return "green";
    case BLUE: return "blue";
  }
  /* Reached by values between the enumerators, such as 2, since GREEN is 5 and BLUE is 6. */
  return "?";
}

Switch flip (Switch s) { return s == ON ? OFF : ON; }
uint twice (uint n) { return 2 * n; }
bool is_even (int n) { return n % 2 == 0; }

long long add_ll (long long a, long long b) { return a + b; }
unsigned long long ull_max (void) { return ~0ULL; }
unsigned long long ull_half (unsigned long long n) { return n / 2; }
size_t length (const char* s) { return s ? strlen(s) : 0; }
char next_char (char c) { return (char)(c + 1); }
unsigned char low_byte (unsigned int n) { return (unsigned char)(n & 0xff); }
short negate_short (short s) { return (short)-s; }

const char* greet (const char* name)
{
  snprintf(text, sizeof text, "hello, %s", name);
  return text;
}

int top_plus (lua_State* L, int k) { return lua_gettop(L) + k; }

const char* type_of (lua_State* L, int o) { return lua_typename(L, lua_type(L, o)); }

double apply (lua_State* L, int f, double x)
{
  double r;
  /* The function is copied before anything else is pushed, so a relative index f still means what
     the caller meant. */
  lua_pushvalue(L, f);
  lua_pushnumber(L, x);
  lua_call(L, 1, 1);
  r = lua_tonumber(L, -1);
  /* lua_call has replaced function and argument by one result; popping it leaves the stack as it
     was found. */
  lua_pop(L, 1);
  return r;
}

/* Gives back a stack index, not a value; only nil at a selects b, so false counts as present. */
int first_of (lua_State* L, int a, int b) { return lua_isnil(L, a) ? b : a; }
