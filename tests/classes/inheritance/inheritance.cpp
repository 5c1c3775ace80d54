/*
 * Gives the answers of C++ for calls and addresses; static_cast moves a pointer to the base part
 * before it becomes an integer.
 */
#include "inheritance.h"

int cxx_getb (const B* b) { return b->getb(); }
int cxx_geta (const A* a) { return a->geta(); }
intptr_t cxx_asb (const C* c) { return (intptr_t)static_cast<const B*>(c); }
intptr_t cxx_asp (const Q* q) { return (intptr_t)static_cast<const P*>(q); }
intptr_t cxx_held (const Holder* h) { return (intptr_t)h->bp; }
int takes_b (const B& b) { return b.getb() + 1000; }
int takes_p (P* p) { return p->getp() + 1000; }
