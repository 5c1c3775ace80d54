// Classes whose bases' parts do not start at the object's address: a second
// base, and a class without virtual functions under one that has them. The
// check functions give what C++ itself answers, for Lua to compare with.
#ifndef INHERITANCE_H
#define INHERITANCE_H

#include <stdint.h>

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

struct A {
  int a;
  A () : a(1) {}
  virtual ~A () {}
  virtual int geta () const { return a; }
  intptr_t aself () const { return (intptr_t)this; }
};

struct B {
  int b;
  int bvals[2];
  B () : b(2), bvals{21, 22} {}
  virtual ~B () {}
  virtual int getb () const { return b; }
  int bonly () const { return b * 10; }
  intptr_t bself () const { return (intptr_t)this; }
};

// B's part comes after A's
struct C : public A, public B {
  int c;
  C () : c(3) {}
  int geta () const override { return 100 + a; }
  int getb () const override { return 200 + b; }
  C& me () { return *this; }
};

// three levels: E's B part is C's
struct E : public C {
  int e;
  E () : e(5) {}
  int getb () const override { return 500 + b; }
};

// B is no base for Lua here
struct D : public A, private B {
  int d;
  D () : d(4) {}
};

// a polymorphic class over one that is not: P's part starts after Q's vtable pointer
struct P {
  int p;
  P () : p(7) {}
  int getp () const { return p; }
  intptr_t pself () const { return (intptr_t)this; }
};

struct Q : public P {
  int q;
  Q () : q(8) {}
  virtual ~Q () {}
  virtual int getq () const { return q; }
};

// a member pointing to a constant base object
struct Holder {
  const B* bp;
  Holder () : bp(0) {}
};

// what C++ answers
int cxx_getb (const B* b);
int cxx_geta (const A* a);
intptr_t cxx_asb (const C* c);
intptr_t cxx_asp (const Q* q);
intptr_t cxx_held (const Holder* h);
int takes_b (const B& b);
int takes_p (P* p);

#endif
