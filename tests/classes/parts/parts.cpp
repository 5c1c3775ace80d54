/*
 * Holds the counter Branch and Tree share; a Tree adds two.
 */
#include "parts.h"

int Counts::live = 0;
