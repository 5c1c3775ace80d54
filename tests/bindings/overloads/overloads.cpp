// The same library compiled as C++.
#include "overloads.c"
