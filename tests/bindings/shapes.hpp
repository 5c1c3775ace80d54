// shapes: a small C++ library that shapes.pkg binds to Lua.
#ifndef SHAPES_HPP
#define SHAPES_HPP

#include "lua.hpp"

#define SHAPES_MAX 64

// A value type the binding knows only by name: it is returned and passed by value.
class Tally {
public:
  explicit Tally (int n = 0);
  Tally (const Tally& other);
  ~Tally ();
  Tally& operator= (const Tally& other) = default;
  int value () const { return n_; }
  static int live () { return alive; }
private:
  int n_;
  static int alive;
};

// A bound class, with a destructor Lua can call.
class Counter {
public:
  explicit Counter (int start = 0);
  Counter (const Counter& other);
  ~Counter ();
  int bump ();
  static int live () { return alive; }
private:
  int n_;
  static int alive;
};

namespace geo {
  enum Unit { MM, CM, M };
  typedef double Length;
  Length convert (Length v, Unit from, Unit to);
}

enum class_free_kind { PLAIN, FANCY };
typedef long Id;

int count (const char* s);
int count (int a, int b);
int power (int base, int exp = 2);
void split (double x, double& ip, double& fp);
double mean (int n, const double* v);
void normalize (int n, double* v);
Id next_id (Id last);

Tally make_tally (int n);
Tally merge (const Tally& a, const Tally& b);
int read_tally (const Tally& t);
Tally* shared_tally ();
int tallies_alive ();

Counter make_counter (int start);
int counters_alive ();

const char* label (bool on);
bool both (bool a, bool b = true);
int nargs (lua_State* L, int extra = 0);

#endif
