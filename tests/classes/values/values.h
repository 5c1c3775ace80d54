// Value results of types that need no destruction: they live in their boxes.
#ifndef VALUES_H
#define VALUES_H

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

struct Point {
  double x;
  double y;
  Point& self ();
  Point* me ();
  void* address ();
  Point operator+ (const Point& o) const;
  Point operator* (double k) const;
  static Point make (double x, double y);
};

// inherits Point's operators; by value it is a Point's size and more
struct Tagged : Point {
  int tag;
  static Tagged make (double x, int tag);
};

// a struct whose first member is a Point: one address, two objects
struct Pair {
  Point first;
  Point second;
  static Pair make (double x);
};
Point* pair_first (Pair* p);

// C code that keeps an address it was given
void remember (Point* p);
Point* remembered ();

// unrelated to Point: the same address read as another type
struct Other {
  double v;
};

#endif
