/* ZELGEN: the platform form generator (libzelgen.so).
 *
 * Builds a platform form (a form design note of the definitions database)
 * from a definition's field records, tests whether a form of a name exists,
 * and deletes one.  Names are NUL-terminated Shift-JIS; an empty server name
 * means the local machine.  The definitions database is "Quorvane\ZELDEFS.LDB"
 * on that server, or the path in the environment variable ZELDEFS when it is
 * set, the same database that ZELSERV uses. */
#ifndef QUORVANE_ZELGEN_H
#define QUORVANE_ZELGEN_H

#include <stddef.h>
#include <stdint.h>
#include "fmdrec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of the three exports. */
enum {
    ZELG_OK = 0,
    ZELG_EOPEN = 1,   /* the definitions database or a note could not be opened */
    ZELG_EFORM = 2,   /* delete of the old form, skeleton, title/identity, body full, label text */
    ZELG_ENOMEM = 3,  /* out of memory (field object or body buffer) */
    ZELG_EEXISTS = 5, /* a form of that name exists and overwrite is 0 */
    ZELG_EARG = 6,    /* bad argument or bad field definition */
    ZELG_ENOFORM = 7  /* ZELDELETELEDRAFORM: no such form, or it could not be deleted */
};

/* 1 = the form exists; 0 = it does not, or the database could not be
 * opened; 6 = a NULL argument or a form name that translates to nothing. */
int16_t ZELLEDRAFORMEXISTS(const char *server, const char *formName);

/* 0 = deleted; 1 = the database could not be opened (or the server name is
 * unusable); 6 = a NULL argument or an untranslatable form name; 7 = no
 * such form, or its deletion failed. */
int16_t ZELDELETELEDRAFORM(const char *server, const char *formName);

/* The platform field name of occurrence k (1 to 99) of an array field: the
 * field ID of idLen bytes (ending at a NUL or at its trailing blanks) cut to
 * 12 bytes, never inside a double-byte character, then "_" and k - 1 as two
 * digits.  The generator names its input fields so, and a blank form stores
 * the occurrence's initial value under the same name.  out holds 16 bytes. */
static inline void ZELGArrayFieldName(const char *id, size_t idLen, int occurrence, char out[16]) {
    size_t n = 0;
    while (n < idLen && id[n] != '\0') ++n;
    while (n > 0 && id[n - 1] == ' ') --n;
    size_t cut = 0;
    while (cut < n) {
        unsigned char c = (unsigned char)id[cut];
        size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && cut + 1 < n ? 2 : 1;
        if (cut + step > 12) break;
        cut += step;
    }
    for (size_t i = 0; i < cut; ++i) out[i] = id[i];
    int k = occurrence - 1;
    if (k < 0) k = 0;
    if (k > 99) k = 99;
    out[cut] = '_';
    out[cut + 1] = (char)('0' + k / 10);
    out[cut + 2] = (char)('0' + k % 10);
    out[cut + 3] = '\0';
}

/* Creates the form formName from nFields records.  With overwrite nonzero an
 * existing form of that name is replaced, but only once the new form has been
 * saved: any failure keeps the old one.  Returns a ZELG_ status, or the
 * platform's status of adding the body or of saving the form. */
int16_t ZELCREATELEDRAFORM(int16_t nFields, const FmdFieldDef *fields, const char *server, const char *formName,
                           int16_t overwrite);

#ifdef __cplusplus
}
#endif

#endif
