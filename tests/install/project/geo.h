/* The user's C library. */
#ifdef __cplusplus
extern "C" {
#endif

#define GEO_VERSION 3
double geo_area (double w, double h);

#ifdef __cplusplus
}
#endif
