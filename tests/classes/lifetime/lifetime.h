// Objects whose constructions and destructions are counted, to check who
// releases them and that each is released once.
#ifndef LIFETIME_H
#define LIFETIME_H

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

struct Counts {
  static int made;
  static int freed;
  static int handles;   /* Handle destructions */
};

class Tracked {
public:
  int value;
  int slots[3];
  explicit Tracked (int v);
  Tracked (const Tracked& t);
  ~Tracked ();
  int get () const;
  Tracked copy () const;
  Tracked& self ();
  void* address ();
  static Tracked* make (int v);
  static const Tracked* makeconst (int v);
};

// Made by its factory only; the package declares no destructor.
class Handle {
public:
  int values[2];
  explicit Handle (int v);
  ~Handle ();
  static Handle* make (int v);
};

// Its destructor cannot be called from outside: no collector can exist.
class Sealed {
public:
  static Sealed* make ();
  static void destroy (Sealed* s);
private:
  Sealed ();
  ~Sealed ();
};

// Only declared here: the binding cannot delete it.
class Opaque;
Opaque* opaque_make ();
void opaque_free (Opaque* o);

// Has no destructor in the package: its collector comes from the value result.
class Plain {
public:
  int n;
  Plain ();
  Plain (const Plain& p);
  ~Plain ();
  static Plain one ();
};

namespace store {
  class Item {
  public:
    int n;
    Item ();
    ~Item ();
    Item* next ();
  };
  Item* make ();
  int count (const Item* i);
}

#endif
