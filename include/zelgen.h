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
