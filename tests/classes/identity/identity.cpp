// The same library compiled as C++.
#include "identity.c"
