/* the library compiled as C++, for the C++ binding */
#include "cheader.c"
