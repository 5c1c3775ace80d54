/* heaparrays: see heaparrays.h. */
#include <stddef.h>

#include "heaparrays.h"

double sum (int n, const double a[])
{
  double s = 0;
  int i;
  for (i = 0; i < n; i++)
    s += a[i];
  return s;
}

void scale (int n, double a[], double k)
{
  int i;
  for (i = 0; i < n; i++)
    a[i] *= k;
}

int count_set (int n, const char* s[])
{
  int c = 0, i;
  /* The comparison yields 1 or 0, so null entries add nothing. */
  for (i = 0; i < n; i++)
    c += s[i] != NULL;
  return c;
}

int total (int n, const Item items[])
{
  int t = 0, i;
  for (i = 0; i < n; i++)
    t += items[i].v;
  return t;
}

static Item items[8];
static int nitems;

/* Slots are reused in a ring: the ninth call returns the first slot again and overwrites the value
   seen through the earlier pointer. */
Item* make_item (int v)
{
  Item* it = &items[nitems++ % 8];
  it->v = v;
  return it;
}

#ifdef __cplusplus
static int alive;

Item::Item () : v(0) { alive++; }
Item::Item (const Item& o) : v(o.v) { alive++; }
Item::~Item () { alive--; }
/* Assignment creates no object, so alive stays the same. */
Item& Item::operator= (const Item& o) { v = o.v; return *this; }

/* the static items above are not copies */
int items_alive (void) { return alive - 8; }
#else
/* A plain C struct has no constructors to count. */
int items_alive (void) { return 0; }
#endif
