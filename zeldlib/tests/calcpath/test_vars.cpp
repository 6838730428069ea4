#include "zeldint.h"

char chZELDPadChar = ' ';
// Set when the layout runs out of memory.
int32_t lZELDErrno = 0;
int32_t lZELDLine = 0;
char szZELDFile[256] = {0};
