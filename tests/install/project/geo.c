/*
 * Multiplies a width by a height in doubles, checking neither.
 */
#include "geo.h"

double geo_area (double w, double h)
{
  return w * h;
}
