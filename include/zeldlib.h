/* ZELDLIB: the form-definition file library (libzeldlib.so).
 * Every export is C, upper case; the designer binds them by name. */
#ifndef QUORVANE_ZELDLIB_H
#define QUORVANE_ZELDLIB_H

#include <stdint.h>
#include "fmdrec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
enum {
    ZELD_OK = 0,
    ZELD_ESYSTEM = 1,    /* a system call failed; lZELDErrno holds errno */
    ZELD_EBLANKFORM = 2, /* blank form: no route leaves the start node */
    ZELD_ETOOLARGE = 3,  /* the file is too large to be a definition (over 64 MiB),
                              or a count no longer fits 16 bits; the writer
                              refuses such a definition with it as well */
    ZELD_ENULL = 4,      /* null argument, or no write open */
    ZELD_ENOITEM = 5,    /* the requested item does not exist */
    ZELD_ETYPE = 6,      /* end type other than 1 or 2 */
    ZELD_EINDEX = 7,     /* put index outside the array */
    ZELD_ENOFILE = 8,    /* file missing or access denied */
    ZELD_EDELIMITER = 10 /* ZELDENDPUT: a text holds the field delimiter
                              (chZELDDelimiter) or the end-of-data byte 0x1A,
                              which the file cannot carry; nothing was written.
                              10 because the designer maps statuses to messages
                              by number alone, and 9 already names a server
                              setting there; 10 reads as a plain API error. */
};

/* End types of ZELDENDPUT. */
enum { ZELD_FULL_DEFINITION = 1, ZELD_BLANK_FORM = 2 };

/* Variables and string services. */
int16_t ZELDSETGLOBALVARIABLE(const char *name, const char *value);
int16_t ZELDGETGLOBALVARIABLE(const char *name, char *buffer /* 256 bytes */);
char *ZELDGETVALUE(const char *name);
char *ZELDPAD(char *text, int16_t width);
char *ZELDPADCHAR(char *text, int16_t width, char pad);
char *ZELDTRIM(char *text, int16_t width);
int32_t ZELDSTRLEN(const char *text);
int32_t ZELDSTRCMP(const char *a, const char *b);
char *ZELDSTRCPY(char *dest, const char *src);
char *ZELDSTRNCPY(char *dest, const char *src, int16_t n);
int16_t ZELDMEMSET(void *dest, int16_t value, int16_t count);
int16_t ZELDMEMCPY(void *dest, const void *src, int16_t count);
int32_t ZELDTRANSLATE(int32_t length, char *buffer, char from, char to);

/* Reader. */
int16_t ZELDBEGINGET(char *fileName);
int16_t ZELDENDGET(void);
int16_t ZELDGETHEADER(FmdHeader *header);
int16_t ZELDGETFIELDDEF(int16_t n, FmdFieldDef *rec);
int16_t ZELDGETFIELDINITIALVALUE(const char *fieldId, int16_t i, FmdFieldInitialValue *rec);
int16_t ZELDGETNODEDEF(int16_t n, FmdNodeDef *rec);
int16_t ZELDGETCONTROLDEF(int16_t n, FmdControlDef *rec);
int16_t ZELDGETPROGRAMDEF(int16_t n, FmdProgramDef *rec);
int16_t ZELDGETPERSONDEF(int16_t n, FmdPersonDef *rec);
int16_t ZELDGETAUTOACTION(int16_t n, FmdAutoAction *rec);
int16_t ZELDGETTENKINODE(int16_t n, FmdTenkiNode *rec);
int16_t ZELDGETTENKIFLD(int16_t n, FmdTenkiFld *rec);
int16_t ZELDGETMANDATORYFIELD(const char *routeName, int16_t routeId, int16_t i, FmdFieldRef *rec);
int16_t ZELDGETOPTIONALFIELD(const char *routeName, int16_t routeId, int16_t i, FmdFieldRef *rec);
int16_t ZELDGETCONDITIONDEF(int16_t n, FmdConditionDef *rec);
int16_t ZELDGETLAYOUTDEF(int16_t n, FmdLayoutDef *rec);

/* Writer. */
int16_t ZELDBEGINPUT(const FmdHeader *header);
int16_t ZELDENDPUT(char *fileName, int16_t type);
int16_t ZELDPUTFIELDDEF(int16_t index, const FmdFieldDef *rec);
int16_t ZELDPUTFIELDINITIALVALUE(int16_t index, const FmdFieldInitialValue *rec);
int16_t ZELDPUTNODEDEF(int16_t index, const FmdNodeDef *rec);
int16_t ZELDPUTCONTROLDEF(int16_t index, const FmdControlDef *rec);
int16_t ZELDPUTPROGRAMDEF(int16_t index, const FmdProgramDef *rec);
int16_t ZELDPUTPERSONDEF(int16_t index, const FmdPersonDef *rec);
int16_t ZELDPUTAUTOACTION(int16_t index, const FmdAutoAction *rec);
int16_t ZELDPUTTENKINODE(int16_t index, const FmdTenkiNode *rec);
int16_t ZELDPUTTENKIFLD(int16_t index, const FmdTenkiFld *rec);
int16_t ZELDPUTMANDATORYFIELD(int16_t index, const FmdFieldRef *rec);
int16_t ZELDPUTOPTIONALFIELD(int16_t index, const FmdFieldRef *rec);
int16_t ZELDPUTCONDITIONDEF(int16_t index, const FmdConditionDef *rec);
int16_t ZELDPUTLAYOUTDEF(int16_t index, const FmdLayoutDef *rec);

/* Route layout. */
int16_t ZELDCALCPATH(FmdHeader *header, FmdNodeDef *nodes, FmdControlDef *routes);

#ifdef __cplusplus
}
#endif

#endif
