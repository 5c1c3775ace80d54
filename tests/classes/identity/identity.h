/* A struct and its first member share an address; members of an object that
   Lua owns live as long as it. */
#ifndef IDENTITY_H
#define IDENTITY_H

#ifdef OMBIX_RELEASE
#define CHECKED 0
#else
#define CHECKED 1
#endif

typedef struct Inner {
  int v;
  double w;
} Inner;

typedef struct Outer {
  Inner in;
  int b;
  Inner arr[2];
} Outer;

#ifdef __cplusplus
extern "C" {
#endif
Outer* outer_new (int v);
void outer_free (Outer* o);
Inner* outer_first (Outer* o);
int inner_value (const Inner* i);
Outer make_out (int v);
/* fills the heap with other values, so that a freed object read again shows;
   the number of blocks */
int churn (void);
#ifdef __cplusplus
}
#endif

#endif
