/* overloads: functions bound under shared Lua names (by renames, as C has no
   overloading), each result naming the function that ran. */
#ifndef OVERLOADS_H
#define OVERLOADS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Point { double x, y; } Point;
typedef struct Label { int id; } Label;

Point* make_point (double x, double y);
const Point* const_point (void);
Label* make_label (int id);

/* show: int, then Point*, then const char*, in this order */
const char* show_int (int n);
const char* show_point (Point* p);
const char* show_text (const char* s);

/* num: double, then int */
const char* num_double (double d);
const char* num_int (int n);

/* mix: int, then double; fid: every pair of int and double */
const char* mix_int (int n);
const char* mix_double (double d);
const char* fid_ii (int a, int b);
const char* fid_dd (double a, double b);
const char* fid_id (int a, double b);
const char* fid_di (double a, int b);

/* pair: two ints (the second optional), then a string */
const char* pair_ints (int a, int b);
const char* pair_text (const char* s);

/* shape: const Point*, then Label*, then a Lua value */
const char* shape_point (const Point* p);
const char* shape_label (Label* l);
const char* shape_any (int value);

#ifdef __cplusplus
}
#endif

#endif
