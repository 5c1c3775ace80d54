/*
 * Numbers each item as it is built, copies included, and counts those still alive.
 */
#include "items.h"

int Item::live = 0;
static int next = 0;

Item::Item () : id(++next), vals{0, 0} { live++; }
Item::Item (const Item& i) : id(++next), vals{i.vals[0], i.vals[1]} { live++; }
Item::~Item () { live--; }
Special::Special () : extra(0) {}

Item* item_same (Item* i) { return i; }
Item item_copy (const Item* i) { return *i; }
// The caller owns the new object.
Item* item_make () { return new Item(); }
int item_id (Item* i) { return i->id; }
