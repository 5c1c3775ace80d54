/* Members that Lua can and cannot assign. */
#ifndef ASSIGNMENT_H
#define ASSIGNMENT_H

typedef struct Shape {
  int sides;
} Shape;

typedef struct Def {
  const Shape* shape;    /* the object is constant, the pointer is not */
  const int limit;
  const char* const label;
  int counts[2];
  Shape own;
  double density;
} Def;

#ifdef __cplusplus
extern "C" {
#endif
Def* def_new (void);
void def_free (Def* d);
int def_sides (const Def* d);
int def_limit (const Def* d);
#ifdef __cplusplus
}
#endif

#endif
