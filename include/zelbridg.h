/* ZELBRIDG: the designer's bridge to ZELSERV (libzelbridg.so).
 *
 * The designer passes fixed-width text fields: text followed by blanks, no
 * terminator.  An "in" field of width w is trimmed of its trailing blanks in
 * place (they become NULs); it may also be a shorter NUL-terminated string,
 * and is never read past its first NUL or its width.  A record field whose
 * text fills the whole width (no blank left) is refused with 7.  IDs are
 * ended at their first blank or after 8 bytes (item names: 20).  An "out"
 * field of width w receives the text followed by blanks up to w, no NUL.
 *
 * Every export returns a 16-bit status: ZELSERV's (ZELS_...) passed
 * through, or the bridge's own ZELB_... codes; both are in
 * zelbridg_records.h with the records.  Handles are ZELSERV's 16-bit handles
 * zero-extended to 32 bits; values above 0xFFFF are refused with 7.
 *
 * Lists (servers, databases, definition-view rows, ID/title pairs) are copied
 * into the bridge at Start/Begin, read by index from 0, and freed at End.
 * The view rows and the ID/title pairs are one list at a time: starting or
 * ending either empties both.  Library state is global and not locked. */
#ifndef QUORVANE_ZELBRIDG_H
#define QUORVANE_ZELBRIDG_H

#include <stdint.h>
#include "zelbridg_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Widths of the designer's fixed fields. */
enum {
    ZELB_ID_WIDTH = 8,
    ZELB_ITEMNAME_WIDTH = 20,
    ZELB_PATH_WIDTH = 261,
    ZELB_SERVERNAME_WIDTH = 257,
    ZELB_SERVERID_WIDTH = 6,
    ZELB_NEWID_WIDTH = 9,
    ZELB_FORMNAME_WIDTH = 60,
    ZELB_ROW_WIDTH = 120,
    ZELB_TITLE_WIDTH = 59
};

/* ---- Session ------------------------------------------------------------ */
int16_t ZELIVBLEDRAINIT(void); /* LedraProcessInit's status */
int16_t ZELIVBLEDRATERM(void);
/* Out 257: the server named by "$QV_FormServer"; nonzero when one is named. */
int16_t ZELIVBCHECKSERVERNAME(char *name);
/* Stores name (trailing blanks dropped, canonical form) in "$QV_FormServer";
 * NULL, "" or blanks clear it.  7: CR or LF in the name; 1: not stored. */
int16_t ZELIVBSETSERVERNAME(const char *name);

/* ---- IDs ---------------------------------------------------------------- */
int16_t ZELIVBGETSERVERID(char *serverId /* out 6 */);
int16_t ZELIVBGETNEWFORMID(char *formId /* out 9 */);
int16_t ZELIVBGETNEWLAYOUTID(char *layoutId /* out 9 */);

/* ---- Definitions and layouts -------------------------------------------- */
/* Stores the definition file path (in 261) with the record's settings. */
int16_t ZELIVBREGISTFORMDEF(ZELIVBFORMDEF *def, char *path);
int16_t ZELIVBREGISTLAYOUT(ZELLAYOUTREC *layout);
int16_t ZELIVBEXTRACTLAYOUT(char *formId, char *layoutId, char *path /* in 261 */);
/* Fills the record and writes the definition file to a new temporary file
 * (mode 0600) in $TMP, else $TEMP, else the system's temporary directory; its
 * name goes to path (out 261).  The file is the caller's to delete. */
int16_t ZELIVBGETFORMDEF(int32_t noteId, ZELIVBFORMDEF *def, char *path);
int16_t ZELIVBGETFORMDEFBYID(char *formId, ZELIVBFORMDEF *def, char *path);
int16_t ZELIVBCOPYLAYOUT(char *srcFormId, char *srcLayoutId, char *dstFormId, char *dstLayoutId);
int16_t ZELIVBDELETEFORMDEF(char *formId);
int16_t ZELIVBDELETELAYOUT(char *formId, char *layoutId);
/* As ZELIVBREGISTFORMDEF, through ZELSTARTFORMDEF: a new definition stays
 * pending until ZELIVBREGISTFORMDEF registers it. */
int16_t ZELIVBSTARTFORMDEF(ZELIVBFORMDEF *def, char *path);
/* IDs ended at blank/8; ZELKEEPLAYOUT, ZELRESTORELAYOUT. */
int16_t ZELIVBKEEPLAYOUT(char *formId, char *layoutId);
int16_t ZELIVBRESTORELAYOUT(char *formId, char *layoutId);

/* ---- Blank forms -------------------------------------------------------- */
/* path: the blank definition file (in 261). */
int16_t ZELIVBSTARTPUTBLANKFORM(int32_t *handle, ZELIVBBLANKFORM *form, char *path);
/* type: 1 text, 2 number, 3 time (YYYYMMDDhhmmss). */
int16_t ZELIVBSETUSERITEM(int32_t handle, char *name, const char *value, int16_t type);
int16_t ZELIVBENDPUTBLANKFORM(int32_t handle);
int16_t ZELIVBSETLEDRAFORM(int32_t handle, char *formName /* in 60 */);

/* ---- Definition view and ID/title list ---------------------------------- */
/* Rows of "QVDefsView", each 120 characters laid out by the view's column
 * widths; header: the column titles laid out the same way (out 120). */
int16_t ZELIVBSTARTFDVIEW(int32_t *handle, int16_t *count, char *header);
int16_t ZELIVBLISTFDVIEW(int16_t index, int32_t *noteId, char *row /* out 120 */);
int16_t ZELIVBENDFDVIEW(int32_t handle);
/* Pairs of form ID and title of every registered definition. */
int16_t ZELIVBSTARTLISTIDTITLE(int32_t *handle, int16_t *count);
int16_t ZELIVBLISTIDTITLE(int16_t index, char *id /* out 8 */, char *title /* out 59 */);
int16_t ZELIVBENDLISTIDTITLE(int32_t handle);

/* ---- Servers and databases ---------------------------------------------- */
int16_t ZELIVBBEGINGETSERVERLIST(int16_t *count);
int16_t ZELIVBGETSERVERLIST(int16_t index, char *name /* out 257, abbreviated */);
int16_t ZELIVBENDGETSERVERLIST(void);
/* server: "" = the local machine; dir: "" = the data directory's top. */
int16_t ZELIVBBEGINGETDBLIST(const char *server, const char *dir, int16_t *count);
int16_t ZELIVBGETDBLIST(int16_t index, ZELIVBDBINFO *info);
int16_t ZELIVBENDGETDBLIST(void);

#ifdef __cplusplus
}
#endif

#endif
