/* calc: a small C library that calc.pkg binds to Lua. */
#ifndef CALC_H
#define CALC_H

#include <stdbool.h>
#include <stddef.h>

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALC_VERSION 3
/* The parentheses keep the product whole inside a larger expression: 60 / CALC_LIMIT is 2, where
   the bare product would make it 200. */
#define CALC_LIMIT (CALC_VERSION * 10)

/* RED is 0 and BLUE follows GREEN as 6, so the values are not contiguous. */
enum Color { RED, GREEN = 5, BLUE };
typedef enum Color Color;
typedef enum switch_tag { OFF, ON } Switch;
enum { SMALL = 1, LARGE = 100 };
typedef unsigned int uint;
typedef double Real;
typedef int* IntPtr;

typedef struct Point { double x, y; } Point;

int add_int (int a, int b);
double add_double (double a, double b);

/* The describe functions and greet may return the same static buffer, valid until the next of them
   writes it. */
const char* describe_number (int n);
const char* describe_string (const char* s);
const char* describe_point (const Point* p);
const char* tag_text (const char* s, const Point* p);
const char* tag_point (const Point* p, int n);
const char* mark_point (const Point* p, int n);
const char* mark_text (const char* s, const Point* p);

void divmod (int a, int b, int* q, int* r);
double sum (int n, const double* v);
/* v must have at least three elements; they are changed in place. */
void scale3 (double* v, double k);
void iota (int n, int* v, int start);
int count_true (const bool* flags);

Point make_point (Real x, Real y);
/* Points to one shared static point, not to a new one. */
Point* origin (void);
double norm (const Point* p);
Point midpoint (Point a, Point b);
void move (Point* p, double dx, double dy);

const char* color_name (Color c);
Switch flip (Switch s);
uint twice (uint n);
bool is_even (int n);

/* integral values of every width */
long long add_ll (long long a, long long b);
unsigned long long ull_max (void);
unsigned long long ull_half (unsigned long long n);
/* A null string counts as length 0. */
size_t length (const char* s);
char next_char (char c);
unsigned char low_byte (unsigned int n);
short negate_short (short s);
const char* greet (const char* name);

/* Lua-facing helpers: o and f are stack indices (lua_Object, lua_Function) */
int top_plus (lua_State* L, int k);
const char* type_of (lua_State* L, int o);
double apply (lua_State* L, int f, double x);
/* The result is whichever of the two indices was chosen. */
int first_of (lua_State* L, int a, int b);

#ifdef __cplusplus
}
#endif

#endif
