/*
 * Defines the pad character for the calcpath tests, starting as blank.
 */
#include "zeldint.h"

char chZELDPadChar = ' ';
