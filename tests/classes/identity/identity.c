/* A struct and its first member. */
#include "identity.h"

#include <stdlib.h>

static Outer filled (int v)
{
  Outer o;
  o.in.v = v;
  /* Dividing by 2.0 keeps the half: 5 gives 2.5. */
  o.in.w = v / 2.0;
  o.b = v + 1;
  o.arr[0].v = v + 10;
  o.arr[0].w = 0;
  o.arr[1].v = v + 20;
  o.arr[1].w = 0;
  return o;
}

Outer* outer_new (int v)
{
  Outer* o = (Outer*)malloc(sizeof *o);
  *o = filled(v);
  return o;
}

void outer_free (Outer* o) { free(o); }
/* The first member has the address of the whole object, so this pointer equals o and must not
   outlive it. */
Inner* outer_first (Outer* o) { return &o->in; }
int inner_value (const Inner* i) { return i->v; }
Outer make_out (int v) { return filled(v); }

int churn (void)
{
  int i;
  void* blocks[64];
  /* The blocks are held together before any is freed, so they cannot reuse one another's memory. */
  for (i = 0; i < 64; i++) {
    blocks[i] = malloc(sizeof(Outer));
    if (blocks[i])
      *(Outer*)blocks[i] = filled(-1);
  }
  for (i = 0; i < 64; i++)
    free(blocks[i]);
  return i;
}
