/*
 * Arithmetic here returns new Vec objects, each counted in live until its destructor runs.
 */
#include "operators.h"

#include <cmath>
#include <cstdio>

int Vec::live = 0;
Vec* Vec::held = nullptr;

Vec Vec::operator% (double m) const { return Vec(std::fmod(x, m), std::fmod(y, m)); }
Vec operator+ (const Vec& a, const Vec& b) { return Vec(a.x + b.x, a.y + b.y); }
Vec operator* (double k, const Vec& v) { return Vec(k * v.x, k * v.y); }
std::ostream& operator<< (std::ostream& os, const Vec& v) { return os << "(" << v.x << ", " << v.y << ")"; }

int Bits::size () const
{
  int n = 0;
  // Shifts until no bit is left, so 5 (binary 101) gives 3 and 0 gives 0.
  for (unsigned x = v; x; x >>= 1)
    n++;
  return n;
}

const char* Bits::tostring () const
{
  // One buffer for all objects: the next call overwrites the text returned before.
  static char text[32];
  std::snprintf(text, sizeof text, "bits %u", v);
  return text;
}
