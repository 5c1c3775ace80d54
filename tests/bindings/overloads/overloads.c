/* overloads: see overloads.h. */
#include <stdio.h>
#include <stdlib.h>

#include "overloads.h"

/* Points and labels each have a ring of four slots with its own counter. A fifth make_point
   returns the first slot again, so an older pointer then shows the new values; nothing is to be
   freed. */
static Point points[4];
static int npoints;
static Label labels[4];
static int nlabels;
static const Point fixed = { 1, 2 };

Point* make_point (double x, double y)
{
  Point* p = &points[npoints++ % 4];
  p->x = x;
  p->y = y;
  return p;
}

const Point* const_point (void) { return &fixed; }

Label* make_label (int id)
{
  Label* l = &labels[nlabels++ % 4];
  l->id = id;
  return l;
}

/* Shared by the functions that format a value: each such call overwrites the text returned by the
   one before. */
static char text[64];

const char* show_int (int n) { snprintf(text, sizeof text, "int %d", n); return text; }
/* Tells null apart without reading the point, and returns literals that later calls leave alone. */
const char* show_point (Point* p) { return p ? "point" : "point NULL"; }
const char* show_text (const char* s) { snprintf(text, sizeof text, "text %s", s ? s : "NULL"); return text; }

/* %g drops trailing zeros, so 2.0 reads "double 2". */
const char* num_double (double d) { snprintf(text, sizeof text, "double %g", d); return text; }
const char* num_int (int n) { snprintf(text, sizeof text, "int %d", n); return text; }

const char* mix_int (int n) { (void)n; return "int"; }
const char* mix_double (double d) { (void)d; return "double"; }
/* The suffix letters give the parameter types in order, i for int and d for double. */
const char* fid_ii (int a, int b) { (void)a; (void)b; return "ii"; }
const char* fid_dd (double a, double b) { (void)a; (void)b; return "dd"; }
const char* fid_id (int a, double b) { (void)a; (void)b; return "id"; }
const char* fid_di (double a, int b) { (void)a; (void)b; return "di"; }

const char* pair_ints (int a, int b) { snprintf(text, sizeof text, "ints %d %d", a, b); return text; }
const char* pair_text (const char* s) { snprintf(text, sizeof text, "text %s", s); return text; }

/* Reads through the pointer, which must not be null; the fixed point gives "point 1". */
const char* shape_point (const Point* p) { snprintf(text, sizeof text, "point %g", p->x); return text; }
const char* shape_label (Label* l) { snprintf(text, sizeof text, "label %d", l->id); return text; }
const char* shape_any (int value) { (void)value; return "any"; }
