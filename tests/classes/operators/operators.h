// C++ operators as Lua reaches them, comparisons as C++ makes them, and
// objects that Lua constructs and collects.
#ifndef OPERATORS_H
#define OPERATORS_H

#include <ostream>

struct Vec {
  static int live;
  double x, y;
  Vec (double a, double b) : x(a), y(b) { live++; }
  Vec (const Vec& v) : x(v.x), y(v.y) { live++; }
  Vec& operator= (const Vec&) = default;
  ~Vec () { live--; }
  Vec operator- () const { return Vec(-x, -y); }
  Vec operator- (const Vec& v) const { return Vec(x - v.x, y - v.y); }
  Vec operator* (double k) const { return Vec(x * k, y * k); }
  Vec operator% (double m) const;
  bool operator== (const Vec& v) const { return x == v.x && y == v.y; }
  bool operator< (const Vec& v) const { return x < v.x; }
  double operator() (int i) const { return i == 0 ? x : y; }
  double& operator() (int i) { return i == 0 ? x : y; }
  Vec& operator+= (const Vec& v) { x += v.x; y += v.y; return *this; }
  const Vec twin () const { return *this; }
  // C keeps one object
  static Vec* held;
  static void hold (Vec* v) { held = v; }
  static void drop () { delete held; held = nullptr; }
};

Vec operator+ (const Vec& a, const Vec& b);
Vec operator* (double k, const Vec& v);
std::ostream& operator<< (std::ostream& os, const Vec& v);

// a class with a size and a text of its own, and C++'s bitwise operators
struct Bits {
  unsigned v;
  explicit Bits (unsigned x) : v(x) {}
  Bits operator^ (const Bits& b) const { return Bits(v ^ b.v); }
  Bits operator& (unsigned m) const { return Bits(v & m); }
  Bits operator<< (int n) const { return Bits(v << n); }
  Bits operator~ () const { return Bits(~v); }
  int size () const;
  const char* tostring () const;
};

// derived from a class with ==: compares as a Vec
struct Named : public Vec {
  Named (double a, double b) : Vec(a, b) {}
};

#endif
