// The same library compiled as C++.
#include "heaparrays.c"
