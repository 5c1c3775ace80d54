/* The user's C library. */
#define GEO_VERSION 3
double geo_area (double w, double h);
