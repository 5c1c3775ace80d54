// Objects whose constructions and destructions are counted.
#include "lifetime.h"

// Counted objects have all been released when freed equals made.
int Counts::made = 0;
int Counts::freed = 0;
int Counts::handles = 0;

Tracked::Tracked (int v) : value(v), slots{v, v, v} { Counts::made++; }
// A copy counts as made, since it is destroyed separately.
Tracked::Tracked (const Tracked& t) : value(t.value), slots{t.slots[0], t.slots[1], t.slots[2]} { Counts::made++; }
Tracked::~Tracked () { Counts::freed++; }
int Tracked::get () const { return value; }
// Makes a new counted object, whereas self returns this one and counts nothing.
Tracked Tracked::copy () const { return *this; }
Tracked& Tracked::self () { return *this; }
void* Tracked::address () { return this; }
// The caller owns the new object and must delete it.
Tracked* Tracked::make (int v) { return new Tracked(v); }
const Tracked* Tracked::makeconst (int v) { return new Tracked(v); }

Handle::Handle (int v) : values{v, v} { Counts::made++; }
// Counted twice, so that Handle destructions can be told from the rest.
Handle::~Handle () { Counts::freed++; Counts::handles++; }
Handle* Handle::make (int v) { return new Handle(v); }

Sealed::Sealed () { Counts::made++; }
Sealed::~Sealed () { Counts::freed++; }
Sealed* Sealed::make () { return new Sealed(); }
// The destructor is private, so outside code must release a Sealed through this member.
void Sealed::destroy (Sealed* s) { delete s; }

// The class is complete only here, so deletion has to go through opaque_free for its destructor to
// run.
class Opaque {
public:
  Opaque () { Counts::made++; }
  ~Opaque () { Counts::freed++; }
};
Opaque* opaque_make () { return new Opaque(); }
void opaque_free (Opaque* o) { delete o; }

Plain::Plain () : n(1) { Counts::made++; }
Plain::Plain (const Plain& p) : n(p.n) { Counts::made++; }
Plain::~Plain () { Counts::freed++; }
Plain Plain::one () { return Plain(); }

namespace store {
  Item::Item () : n(0) { Counts::made++; }
  Item::~Item () { Counts::freed++; }
  // Advances n and returns the same object, so the result brings no new ownership.
  Item* Item::next () { n++; return this; }
  Item* make () { return new Item(); }
  int count (const Item* i) { return i->n; }
}
