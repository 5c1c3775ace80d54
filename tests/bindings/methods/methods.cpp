/*
 * Hands out one shared constant Shelf, built on the first call.
 */
#include "methods.h"

const Shelf* Shelf::sealed ()
{
  static const Shelf shelf;
  return &shelf;
}
