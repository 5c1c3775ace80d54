// shapes: a small C++ library that shapes.pkg binds to Lua.
#include <cmath>
#include <cstring>

#include "shapes.hpp"

// Both constructors add to alive and the destructor subtracts, so temporaries and copies count
// while they exist.
int Tally::alive = 0;
Tally::Tally (int n) : n_(n) { ++alive; }
Tally::Tally (const Tally& other) : n_(other.n_) { ++alive; }
Tally::~Tally () { --alive; }

int Counter::alive = 0;
Counter::Counter (int start) : n_(start) { ++alive; }
Counter::Counter (const Counter& other) : n_(other.n_) { ++alive; }
Counter::~Counter () { --alive; }
int Counter::bump () { return ++n_; }

namespace geo {
  // Millimetres per unit; a value other than MM or CM is taken as metres.
  static double scale (Unit u) { return u == MM ? 1 : u == CM ? 10 : 1000; }
  // Goes through millimetres: 5 M to CM is 5 * 1000 / 10 = 500.
  Length convert (Length v, Unit from, Unit to) { return v * scale(from) / scale(to); }
}

int count (const char* s) { return static_cast<int>(std::strlen(s)); }
int count (int a, int b) { return a + b; }

int power (int base, int exp)
{
  int r = 1;
  // A zero or negative exponent skips the loop and gives 1.
  while (exp-- > 0)
    r *= base;
  return r;
}

void split (double x, double& ip, double& fp)
{
  // floor rounds down, so the fraction is never negative for finite x: -1.25 splits into -2 and
  // 0.75.
  ip = std::floor(x);
  fp = x - ip;
}

double mean (int n, const double* v)
{
  double s = 0;
  for (int i = 0; i < n; ++i)
    s += v[i];
  return n > 0 ? s / n : 0;
}

void normalize (int n, double* v)
{
  // Scales by the largest magnitude, so signs survive: 2 and -4 become 0.5 and -1. An array of
  // zeros is left alone, which avoids dividing by zero.
  double m = 0;
  for (int i = 0; i < n; ++i)
    m = std::fmax(m, std::fabs(v[i]));
  if (m > 0)
    for (int i = 0; i < n; ++i)
      v[i] /= m;
}

Id next_id (Id last) { return last + 1; }

Tally make_tally (int n) { return Tally(n); }
Tally merge (const Tally& a, const Tally& b) { return Tally(a.value() + b.value()); }
int read_tally (const Tally& t) { return t.value(); }

Tally* shared_tally ()
{
  // Built on the first call and kept until exit, so from then on it adds one to tallies_alive.
  // Callers must not delete it.
  static Tally shared(7);
  return &shared;
}

int tallies_alive () { return Tally::live(); }

Counter make_counter (int start) { return Counter(start); }
int counters_alive () { return Counter::live(); }

const char* label (bool on) { return on ? "on" : "off"; }
bool both (bool a, bool b) { return a && b; }
int nargs (lua_State* L, int extra) { return lua_gettop(L) + extra; }
