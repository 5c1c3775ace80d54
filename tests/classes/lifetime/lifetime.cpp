// Objects whose constructions and destructions are counted.
#include "lifetime.h"

int Counts::made = 0;
int Counts::freed = 0;

Tracked::Tracked (int v) : value(v) { Counts::made++; }
Tracked::Tracked (const Tracked& t) : value(t.value) { Counts::made++; }
Tracked::~Tracked () { Counts::freed++; }
int Tracked::get () const { return value; }
Tracked Tracked::copy () const { return *this; }
Tracked& Tracked::self () { return *this; }
Tracked* Tracked::make (int v) { return new Tracked(v); }

Plain::Plain () : n(1) { Counts::made++; }
Plain::Plain (const Plain& p) : n(p.n) { Counts::made++; }
Plain::~Plain () { Counts::freed++; }
Plain Plain::one () { return Plain(); }

namespace store {
  Item::Item () : n(0) { Counts::made++; }
  Item::~Item () { Counts::freed++; }
  Item* Item::next () { n++; return this; }
  Item* make () { return new Item(); }
  int count (const Item* i) { return i->n; }
}
