/*
 * Provides a bounded integer list, a text copy and a checksum. A list comes zeroed, and so empty,
 * from ch_list_new, is used through its handle, and must end in ch_list_free.
 */
#include <stdlib.h>
#include <string.h>
#include "cheader.h"

struct ch_list { int n; int v[16]; };

const char ch_version[] = "1.2";

int ch_sum (const struct ch_point* p, enum ch_mode m)
{
  return (p->x + p->y) * (int) m;
}

ch_list_t ch_list_new (void)
{
  return (ch_list_t) calloc(1, sizeof(struct ch_list));
}

int ch_list_push (ch_list_t l, int v)
{
  /* A full list is left unchanged and reported by 0. */
  if (l->n == 16)
    return 0;
  l->v[l->n++] = v;
  return 1;
}

int ch_list_total (ch_list_t l)
{
  int i, t = 0;
  for (i = 0; i < l->n; i++)
    t += l->v[i];
  return t;
}

void ch_list_free (ch_list_t l)
{
  free(l);
}

int ch_fill (ch_buffer* b, const char* text, const char** rest)
{
  /* At most 7 characters fit beside the terminator: "abcdefghij" stores "abcdefg" and leaves *rest
     at "hij". */
  size_t n = strlen(text);
  if (n > sizeof(b->data) - 1)
    n = sizeof(b->data) - 1;
  memcpy(b->data, text, n);
  b->data[n] = '\0';
  b->size = (int) n;
  b->name = "filled";
  *rest = text + n;
  return (int) n;
}

unsigned ch_checksum (const ch_byte* data, unsigned n)
{
  /* Unsigned arithmetic wraps on overflow; bytes 1 and 2 give 1 * 31 + 2 = 33. */
  unsigned s = 0;
  while (n--)
    s = s * 31 + *data++;
  return s;
}
