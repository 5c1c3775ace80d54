/* The small C library of the README's tutorial. */
typedef struct { int value; } Counter;
Counter* counter_new (int start);
int counter_add (Counter* c, int n);
#define COUNTER_MAX 100
