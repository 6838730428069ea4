/* ZELSERV: definitions, layouts, numbering, lists, blank forms and logging on
 * the form server (libzelserv.so).  Every export is C, upper case, and
 * returns a 16-bit status (ZELS_...) unless its comment says otherwise.
 * Strings in and out are NUL-terminated Shift-JIS.
 *
 * Threads.  The exports may be called from several threads of a process at
 * once.  Requests for form IDs, layout IDs and numbers of one process take
 * turns at the counter documents, so its threads never lose a save to each
 * other; requests of different processes meet the save conflict and retry
 * (three attempts).  A browsing or blank-form handle is used by one thread at
 * a time (any thread may end it).  The message sink is the process's:
 * install it before other threads call in.  The time-stamp log is the
 * process's too; its lines from several threads do not mix.
 *
 * Fork.  The library may be used before a fork, and in parent and child after
 * it; either may end or exit whenever it likes (see ledra.h, Processes).  A
 * browsing or blank-form handle open at the fork is in both processes: use
 * and end it in one, and only end it in the other. */
#ifndef QUORVANE_ZELSERV_H
#define QUORVANE_ZELSERV_H

#include <stdint.h>
#include "ledra.h"
#include "zelbridg_records.h" /* the status codes, ZELLAYOUTREC */

#ifdef __cplusplus
extern "C" {
#endif

/* Database paths on the form server; ZELDEFS and ZELFNUM override them. */
#define ZELS_DEFS_PATH "Quorvane\\ZELDEFS.LDB"
#define ZELS_FNUM_PATH "Quorvane\\ZELFNUM.LDB"

#pragma pack(push, 1)
typedef struct ZELFORMDEF {
    char *contents;  /* the definition file image */
    uint16_t length; /* bytes of the image */
    char FormID[9];
    char FormTitle[60];
    char AdmiName[257];
    char AdmiContact[256];
    char NumberFormat[20];
    char NumberFrom[11];
    char NumberTo[11];
    char InsertPos[3];
} ZELFORMDEF;

typedef struct ZELBLANKFORM {
    char *contents; /* the blank-form definition file image */
    uint16_t length;
    char FormID[9];
    char FormTitle[60];
} ZELBLANKFORM;

typedef struct ZELDBENTRY { /* a directory entry; a member is NULL when absent */
    char *title;
    char *path;
    char *type;
    char *info;
} ZELDBENTRY;

typedef struct ZELFDCOLUMN {
    char *title; /* Shift-JIS */
    char *itemName;
    int16_t width; /* characters */
} ZELFDCOLUMN;

typedef struct ZELFDITEM {
    char *value; /* Shift-JIS text; NULL for an item without value */
    char *name;
    int16_t type; /* the platform data type */
} ZELFDITEM;

typedef struct ZELFDENTRY {
    ZELFDITEM **items; /* one per summary item, ended by NULL */
    int32_t noteId;
    int16_t count; /* items that have a value */
} ZELFDENTRY;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZELFORMDEF) == 8 + 2 + 9 + 60 + 257 + 256 + 20 + 11 + 11 + 3, "ZELFORMDEF");
static_assert(sizeof(ZELBLANKFORM) == 8 + 2 + 9 + 60, "ZELBLANKFORM");
static_assert(sizeof(ZELDBENTRY) == 32, "ZELDBENTRY");
static_assert(sizeof(ZELFDCOLUMN) == 18, "ZELFDCOLUMN");
static_assert(sizeof(ZELFDITEM) == 18, "ZELFDITEM");
static_assert(sizeof(ZELFDENTRY) == 14, "ZELFDENTRY");
#endif

/* ---- Form numbering ---------------------------------------------------- */
int16_t ZELGETINVOICENUMBER(const char *formId, char *number /* 20 */);
int16_t ZELGETINVOICENUMBEREXT(const char *formId, int32_t count, char *pattern /* 20 */, int32_t *first,
                               int32_t *last);
int16_t ZELGETNUMBERFORMAT(const char *formId, char *format /* 20 */, char *from /* 11 */, char *to /* 11 */,
                           char *insertPos /* 3 */);
int16_t ZELSETNUMBERFORMAT(const char *formId, const char *format, const char *from, const char *to,
                           const char *insertPos);

/* ---- Form and layout IDs ----------------------------------------------- */
int16_t ZELGETSERVERID(char *serverId /* 6 */);
int16_t ZELGETNEWFORMID(char *formId /* 9 */);
int16_t ZELGETNEWLAYOUTID(char *layoutId /* 9 */);

/* ---- Definition and layout storage ------------------------------------- */
int16_t ZELGETFORMLASTDT(const char *formId, const char *unused, char *stamp /* 15 */);
int16_t ZELGETLAYOUTLASTDT(const char *layoutId, const char *unused, char *stamp /* 15 */);
int16_t ZELREGISTFORMDEF(ZELFORMDEF *def);
int16_t ZELREGISTLAYOUT(ZELLAYOUTREC *layout);
int16_t ZELCOPYLAYOUT(const char *srcFormId, const char *srcLayoutId, const char *dstFormId, const char *dstLayoutId);
int16_t ZELDELETEFORMDEF(const char *formId);
int16_t ZELDELETELAYOUT(const char *formId, const char *layoutId);
int16_t ZELGETFORMDEF(int32_t noteId, ZELFORMDEF *def); /* def->contents: free with ZELIFREE */
void ZELIFREE(void *block);
int16_t ZELEXTRACTLAYOUT(const char *formId, const char *layoutId, const char *path);
int16_t ZELGETNOTEID(const char *formId, int32_t *noteId);
/* The first step of a registration in several: the definition is stored
 * pending (no view lists it, ZELGETFORMDEF does not give it) until
 * ZELREGISTFORMDEF registers the same form ID.  Layouts may be registered
 * and copied to it meanwhile, and ZELDELETEFORMDEF removes it.  7 when the
 * form ID is registered already. */
int16_t ZELSTARTFORMDEF(ZELFORMDEF *def);
/* Sets a copy of a layout's file and stamp aside in its definition; the
 * next ZELREGISTFORMDEF of the definition drops every copy set aside. */
int16_t ZELKEEPLAYOUT(const char *formId, const char *layoutId);
/* Puts the copy set aside back as the layout: bytes, stored name, file
 * date and stamp.  11 when none was set aside. */
int16_t ZELRESTORELAYOUT(const char *formId, const char *layoutId);

/* ---- Server, database and definition lists ----------------------------- */
int16_t ZELSTARTFDVIEWDOC(uint16_t *handle, const char *viewName /* NULL or "" = "QVDefsView" */);
int16_t ZELLISTFDVIEWDOC(uint16_t handle, ZELFDENTRY **page, int32_t *count, uint16_t *signal);
int16_t ZELENDFDVIEWDOC(uint16_t handle);
int16_t ZELGETFDVIEWTITLE(uint16_t handle, ZELFDCOLUMN ***columns, int16_t *count);
void ZELFREEFDVIEWTITLE(ZELFDCOLUMN **columns);
void ZELFREEFDVIEWDOC(ZELFDENTRY *page, int32_t count);
int16_t ZELGETFDTITLESTRING(uint16_t handle, char *out, int16_t size);
int16_t ZELGETSERVERLIST(int16_t *count, char ***servers);
void ZELFREESERVERLIST(char **servers);
int16_t ZELGETDBLIST(const char *server, const char *dir, ZELDBENTRY ***list, int16_t *count);
void ZELFREEDBLIST(ZELDBENTRY **list);
LDSTATUS FILE_ACTION(void *context, const LSEARCHMATCH *match, const void *summary);

/* ---- Blank form documents ---------------------------------------------- */
int16_t ZELSTARTPUTBLANKFORM(uint16_t *handle, const char *server, const char *dbPath, ZELBLANKFORM *form);
int16_t ZELSETUSERITEM(uint16_t handle, const char *name, const char *value, int16_t type);
int16_t ZELENDPUTBLANKFORM(uint16_t handle);
int16_t ZELSETLEDRAFORM(uint16_t handle, const char *formName);
LDSTATUS ZELSCANFIELDS(uint16_t flags, const char *name, uint16_t nameLen, const void *value, uint32_t valueLen,
                       void *context);

/* ---- Global variables, trace and time-stamp logs ----------------------- */
int16_t ZELGETGLOBALVARIABLE(const char *name, char *out);
int16_t ZELSETGLOBALVARIABLE(const char *name, int16_t value);
int16_t PUTMESSAGETOLOG(const char *line);                   /* 0, or -1: ZELILOGF unset or not writable */
int16_t STARTTIMESTAMP(const char *path, const char *title); /* 0 or -1 */
void PUTTIMESTAMP(const char *label);
void ENDTIMESTAMP(void);
int16_t WEP(int16_t exitType); /* 1 */

/* ---- Message boxes ----------------------------------------------------- */
/* The host program shows ZELSERV's error boxes: text and caption are
 * Shift-JIS.  NULL restores the default, which writes one line to standard
 * error without ever blocking. */
typedef void (*ZELMESSAGESINK)(const char *text, const char *caption, void *context);
void ZELSETMESSAGESINK(ZELMESSAGESINK sink, void *context);

#ifdef __cplusplus
}
#endif

#endif
