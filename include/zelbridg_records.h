/* The records and status codes that cross the designer's bridge to ZELSERV:
 * the bridge's own records, the layout record the bridge passes on to
 * ZELSERV, and the statuses of both libraries.  Plain C with fixed-width
 * types only, so the designer's dialogs can include it without the server
 * and platform APIs. */
#ifndef QUORVANE_ZELBRIDG_RECORDS_H
#define QUORVANE_ZELBRIDG_RECORDS_H

#include <stdint.h>

/* ZELSERV's status codes, which the bridge passes through. */
enum {
    ZELS_OK = 0,
    ZELS_EPLATFORM = 1,  /* a platform call failed (error box shown), or a lookup gave no entry */
    ZELS_ENOSERVER = 2,  /* "$QV_FormServer" is not set */
    ZELS_ENOITEM = 3,    /* an item the operation reads is missing */
    ZELS_ENOTFOUND = 4,  /* form ID, layout ID or reserved key not found */
    ZELS_ENUMBERING = 5, /* numbering settings or last number unusable */
    ZELS_ECONFLICT = 6,  /* the document was saved by another writer while open */
    ZELS_EARG = 7,       /* bad argument */
    ZELS_EEXHAUSTED = 8, /* number range or ID sequence used up */
    ZELS_ESHORTID = 9,   /* stored last ID shorter than 8 characters */
    ZELS_EBADSEQ = 10,   /* stored last ID's sequence part is not base 32 */
    ZELS_ENOLAYOUT = 11, /* layout item missing or not a file attachment */
    ZELS_ENOMEM = 13,    /* out of memory */
    ZELS_ETOOMANY = 14,  /* a view of 20 or more columns, or an entry of 20 or more items */
    ZELS_EDOWN = 15      /* the server cannot be reached (no error box) */
};

/* The bridge's own statuses. */
enum {
    ZELB_ERANGE = 4,  /* list index out of range, no such entry, or no list */
    ZELB_ENOMEM = 13, /* out of memory */
    ZELB_EFILE = 20   /* a file cannot be examined, opened, created or written, is 65536
                          bytes or more, or no temporary name is available */
};

#pragma pack(push, 1)
typedef struct ZELLAYOUTREC {
    char FormID[9];
    char LayoutID[9];
    char Path[261]; /* the local layout file */
} ZELLAYOUTREC;

typedef struct ZELIVBFORMDEF {
    char FormID[9];
    char FormTitle[60];
    char AdmiName[257];
    char AdmiContact[256];
    char NumberFormat[20];
    char NumberFrom[11];
    char NumberTo[11];
    char InsertPos[3];
} ZELIVBFORMDEF;

typedef struct ZELIVBBLANKFORM {
    char FormID[9];
    char FormTitle[60];
    char ServerName[257]; /* blank = the local machine */
    char DBName[261];     /* database path on that server */
} ZELIVBBLANKFORM;

typedef struct ZELIVBDBINFO {
    char Title[256];
    char Path[256];
    char Type[16];
    char Info[256]; /* the first line only */
} ZELIVBDBINFO;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZELLAYOUTREC) == 279, "ZELLAYOUTREC");
static_assert(sizeof(ZELIVBFORMDEF) == 627, "ZELIVBFORMDEF");
static_assert(sizeof(ZELIVBBLANKFORM) == 587, "ZELIVBBLANKFORM");
static_assert(sizeof(ZELIVBDBINFO) == 784, "ZELIVBDBINFO");
#endif

#endif
