/* heaparrays: array parameters whose size is another parameter. */
#ifndef HEAPARRAYS_H
#define HEAPARRAYS_H

#ifdef __cplusplus
/* copies are counted, so that the test sees each one destroyed */
struct Item {
  int v;
  Item ();
  Item (const Item& o);
  ~Item ();
  Item& operator= (const Item& o);
};
extern "C" {
#else
typedef struct Item { int v; } Item;
#endif

double sum (int n, const double a[]);
void scale (int n, double a[], double k);
int count_set (int n, const char* s[]);
int total (int n, const Item items[]);
Item* make_item (int v);
int items_alive (void);

#ifdef __cplusplus
}
#endif

#endif
