// Objects reached through other objects: members, member arrays, references
// that methods return. Lua keeps the whole alive for its parts, and a part of
// a deleted object reaches nothing.
#ifndef PARTS_H
#define PARTS_H

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

struct Counts {
  static int live;
};

struct Leaf {
  int v;
  explicit Leaf (int x) : v(x) {}
  int get () const { return v; }
};

struct Branch {
  Leaf first;
  Leaf leaves[2];
  explicit Branch (int x) : first(x), leaves{Leaf(x + 1), Leaf(x + 2)} { Counts::live++; }
  Branch (const Branch& b) : first(b.first), leaves{b.leaves[0], b.leaves[1]} { Counts::live++; }
  Branch& operator= (const Branch&) = default;
  ~Branch () { Counts::live--; }
  Leaf& at (int i) { return leaves[i]; }
  const Leaf& front () const { return first; }
  Branch& self () { return *this; }
};

struct Tree {
  Branch trunk;
  explicit Tree (int x) : trunk(x) { Counts::live++; }
  Tree (const Tree& t) : trunk(t.trunk) { Counts::live++; }
  Tree& operator= (const Tree&) = default;
  ~Tree () { Counts::live--; }
  Branch& branch () { return trunk; }
  static Tree grow (int x) { return Tree(x); }
};

#endif
