// Every object registers itself by id while it lives.
#include <map>

#include "stress.h"

namespace {
std::map<int, Node*>& registry ()
{
  // Built on first use, so a Node constructed during static initialization still finds a ready
  // map.
  static std::map<int, Node*> r;
  return r;
}
// Only counts up, so the id of a destroyed object does not pass to a later one.
int newest = 0;
}

Node::Node () : id(++newest), marks{0, 0, 0, 0} { registry()[id] = this; }
Node::Node (const Node& n) : id(++newest), marks{n.marks[0], n.marks[1], n.marks[2], n.marks[3]}
{
  registry()[id] = this;
}
Node::~Node () { registry().erase(id); }
int Node::get () const { return id; }
Node Node::copy () const { return *this; }
Node& Node::self () { return *this; }
int Node::live () { return static_cast<int>(registry().size()); }
int Node::last () { return newest; }

Node* Node::find (int id)
{
  // Indexing with [] would insert a null entry for an unknown id and so raise live().
  std::map<int, Node*>::iterator i = registry().find(id);
  return i == registry().end() ? 0 : i->second;
}

Leaf::Leaf () : extra{0, 0} {}
// Without Node(l) the default constructor would run and leave the marks zero.
Leaf::Leaf (const Leaf& l) : Node(l), extra{l.extra[0], l.extra[1]} {}
Leaf::~Leaf () {}
Leaf Leaf::twin () const { return *this; }
