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
};

class Tracked {
public:
  int value;
  explicit Tracked (int v);
  Tracked (const Tracked& t);
  ~Tracked ();
  int get () const;
  Tracked copy () const;
  Tracked& self ();
  static Tracked* make (int v);
};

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
