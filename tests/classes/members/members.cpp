// The same library compiled as C++.
#include "members.c"
