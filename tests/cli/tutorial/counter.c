#include "counter.h"

/* A fixed pool keeps the example free of ownership questions. */
static Counter pool[16];
static int used;

Counter* counter_new (int start)
{
  Counter* c = &pool[used++ % 16];
  c->value = start;
  return c;
}

int counter_add (Counter* c, int n)
{
  c->value += n;
  return c->value;
}
