// Library-internal declarations shared by the reader, writer and route layout.
#ifndef ZELDLIB_ZELDINT_H
#define ZELDLIB_ZELDINT_H

#include <stdint.h>

extern "C" {
// Named variables, read and set by name through the variable exports.
extern int32_t lZELDErrno;
extern int32_t lZELDLine;
extern char szZELDFile[256];
extern char szZELDAPIName[256];
extern char chZELDPadChar;
extern char chZELDDelimiter;
}

#endif
