// methods: overloaded methods, constructors and operators of classes, whose
// results say which overload ran.
#ifndef METHODS_H
#define METHODS_H

#include <string>

struct Item {
  int v;
};

// get: a const overload and a non-const one, declared const first
class Shelf {
public:
  int size;   // so that item does not share the shelf's address
  Item item;
  Shelf () : size(0), item() {}
  const Item& get () const { return item; }
  Item& get () { return item; }
  static const Shelf* sealed ();
  // the same pair, the non-const one declared first
  int kind () { return 1; }
  int kind () const { return 2; }
};

class Base {
public:
  virtual ~Base () {}
};

class Derived : public Base {
};

// take: a base object, then a derived one; by their very class
class Sorter {
public:
  Sorter () : made("none") {}
  Sorter (int n) : made("int") { (void)n; }
  Sorter (const char* s) : made("text") { (void)s; }
  const char* made;
  const char* take (Derived* d) { (void)d; return "derived"; }
  const char* take (Base* b) { (void)b; return "base"; }
  static const char* take (int n) { (void)n; return "static int"; }
};

class Vec {
public:
  double x;
  Vec (double x_) : x(x_) {}
  Vec operator+ (double k) const { return Vec(x + k); }
  Vec operator+ (const Vec& o) const { return Vec(x + 2 * o.x); }
};

#endif
