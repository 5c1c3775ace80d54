// File-system functions for the generator scripts (see files.cpp).
#ifndef OMBIX_FILES_H
#define OMBIX_FILES_H

#include "ombix.h"

// Registers filetarget, fileid and absolutepath as globals of L.
void ombix_openfiles (lua_State* L);

#endif
