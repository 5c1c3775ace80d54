/* Variables and arrays of a C library: globals and struct members. */
#include "members.h"

#include <string.h>

Record record;
char motto[6] = "carpe";
const double ratio = 0.5;
int table[4] = { 10, 20, 30, 40 };
const int primes[3] = { 2, 3, 5 };

/* Fills the whole array, terminator included, so that only the setter can
   terminate it again. */
void record_fill_name (char c)
{
  memset(record.name, c, sizeof record.name);
}

/* The length of a text that should be terminated within n bytes, looking no
   further than the enclosing object (n + 1 when the terminator is missing). */
static int textlen (const char* s, int n)
{
  int i = 0;
  while (i < n && s[i] != 0)
    i++;
  return i < n ? i : n + 1;
}

int record_namelen (void)
{
  return textlen(record.name, (int)sizeof record.name);
}

int motto_len (void)
{
  return textlen(motto, (int)sizeof motto);
}

double record_linkx (void)
{
  return record.link ? record.link->x : -1;
}

double corner_x (int i)
{
  return record.corners[i].x;
}
