/*
 * Small functions whose arithmetic differs, so that for an argument of 1 each result tells which
 * one ran.
 */
#include "names.h"

int operator_count (int i) { return i + 1; }
int operators (int i) { return i + 2; }
int my_operator (int i) { return i + 3; }
int quote_f (int i) { return i * 10; }
int slash_g (int i) { return i * 20; }
int tri_h (int i) { return i * 30; }
int c (void) { return 7; }
int b_c (void) { return 8; }
