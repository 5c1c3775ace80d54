/* Members that Lua can and cannot assign. */
#include "assignment.h"

#include <stdlib.h>
#include <string.h>

Def* def_new (void)
{
  static const Def init = { NULL, 3, "def", { 1, 2 }, { 4 }, 1.0 };
  Def* d = (Def*)malloc(sizeof *d);
  /* limit and label are const members that cannot be assigned, so the template is copied whole as
     bytes. */
  memcpy((void*)d, &init, sizeof *d);
  return d;
}

void def_free (Def* d) { free(d); }
/* Without a shape the answer is -1. */
int def_sides (const Def* d) { return d->shape ? d->shape->sides : -1; }
int def_limit (const Def* d) { return d->limit; }
