/*
 * Builds results in locals and returns them by value, while self, me, address and pair_first lead
 * back to the object they were given.
 */
#include "values.h"

Point& Point::self () { return *this; }
Point* Point::me () { return this; }
void* Point::address () { return this; }
Point Point::operator+ (const Point& o) const { Point p = { x + o.x, y + o.y }; return p; }
Point Point::operator* (double k) const { Point p = { x * k, y * k }; return p; }
Point Point::make (double x, double y) { Point p = { x, y }; return p; }

Tagged Tagged::make (double x, int tag)
{
  Tagged t;
  t.x = x;
  t.y = -x;
  t.tag = tag;
  return t;
}

Pair Pair::make (double x)
{
  Pair p;
  p.first = Point::make(x, x);
  p.second = Point::make(-x, -x);
  return p;
}
Point* pair_first (Pair* p) { return &p->first; }

// Does not own its Point: the caller must keep it alive while the result of remembered() is in
// use.
static Point* kept = 0;
void remember (Point* p) { kept = p; }
Point* remembered () { return kept; }
