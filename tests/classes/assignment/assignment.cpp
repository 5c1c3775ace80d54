// The same library compiled as C++.
#include "assignment.c"
