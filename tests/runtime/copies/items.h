/* Objects shared by two bindings, each linked with its own copy of the runtime. */
#ifndef ITEMS_H
#define ITEMS_H

struct Item {
  int id;
  int vals[2];
  static int live;
  Item ();
  Item (const Item& i);
  virtual ~Item ();
};

struct Special : Item {
  int extra;
  Special ();
};

/* module b's functions */
Item* item_same (Item* i);
Item item_copy (const Item* i);
Item* item_make ();
int item_id (Item* i);

#endif
