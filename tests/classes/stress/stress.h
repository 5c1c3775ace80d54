// Objects that know how many of them are alive, for the randomized lifetime test.
#ifndef STRESS_H
#define STRESS_H

class Node {
public:
  int id;
  int marks[4];
  Node ();
  Node (const Node& n);
  virtual ~Node ();
  int get () const;
  Node copy () const;
  Node& self ();
  static Node* find (int id);   // NULL once the object is gone
  static int live ();
  static int last ();           // the id of the newest object
};

class Leaf : public Node {
public:
  int extra[2];
  Leaf ();
  Leaf (const Leaf& l);
  ~Leaf ();
  Leaf twin () const;
};

#endif
