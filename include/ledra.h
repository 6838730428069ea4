/* libledra: the groupware client library, over one SQLite file per database.
 *
 * Every call returns a 16-bit status (LDSTATUS), 0 meaning success, unless
 * its comment says otherwise.  Callers that mask statuses with LDSTATUS_MASK
 * (0x3fff) get the same values back: every status here is below 0x4000.
 *
 * Servers.  A server is a name mapped to a data directory by the
 * configuration file named by $LEDRA_CONFIG (default
 * $XDG_DATA_HOME/quorvane/ledra.conf, else ~/.local/share/quorvane/ledra.conf).
 * Canonical ("CN=Local/O=Quorvane") and abbreviated ("Local/Quorvane") names
 * both resolve.  The ini variables file "ledra.ini" lies beside it.
 *
 * Paths.  OSPathNetConstruct joins a server and a database path into a
 * network path "SERVER::PATH"; a path without "::" is on the local machine.
 * The database path is relative to the server's data directory; "\" and "/"
 * both separate folders; absolute paths and ".." are refused.
 *
 * Texts.  Stored texts are UTF-8 (the "platform" set); callers' texts are
 * Shift-JIS (CP932, the "native" set).  OSCharsetTranslate converts.
 *
 * Handles are small integers into tables of the library; 0 is never a valid
 * handle.  Memory handles (LMEMHANDLE) are at most 0xFFFF.
 *
 * Threads.  Any thread may make any call; calls are serialised by one lock
 * inside the library, so each one is whole before the next begins.  Handles
 * belong to the process: a handle opened in one thread may be used in
 * another.
 *
 * Processes.  Several processes may use the same databases at once (SQLite
 * WAL, synchronous=FULL).  A process may fork at any time other than from a
 * callback of the library: the fork waits for a call in progress in another
 * thread, the library closes its database connections before it, and parent
 * and child each open their own again at their next use.  Handles opened
 * before the fork stay valid on both sides, and either side may go on, call
 * LedraProcessTerm or exit.  A fork from inside a callback (LDBSearch,
 * LDBItemWalk, the update hook) cannot close the connection of the call in
 * progress: in the child, the handles of that database give LERR_BAD_HANDLE
 * and opening it again gives LERR_DB_FORKED; other databases can be used.
 * A process made by a raw clone system call (no pthread_atfork handlers)
 * must not use the library before it execs. */
#ifndef QUORVANE_LEDRA_H
#define QUORVANE_LEDRA_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t LDSTATUS;
typedef uint32_t LDBHANDLE;
typedef uint32_t LNOTEHANDLE;
typedef uint32_t LCOLLHANDLE;
typedef uint32_t LMEMHANDLE;
typedef uint32_t LNOTEID;

#define LDSTATUS_MASK 0x3fff

/* ---- Statuses ---------------------------------------------------------- */
enum {
    LNOERROR = 0,
    LERR_MEMORY = 0x0101,           /* out of memory, or allocation limit reached */
    LERR_BAD_HANDLE = 0x0102,       /* unknown, closed or wrong kind of handle */
    LERR_BAD_ARG = 0x0103,          /* null pointer or value out of range */
    LERR_BUFFER_TOO_SMALL = 0x0104, /* the result does not fit the caller's buffer */
    LERR_CONFIG = 0x0105,           /* configuration file missing or malformed */
    LERR_INI_BADVALUE = 0x0106,     /* ini name or value holds CR, LF, '=' (name) or is empty (name) */
    LERR_INI_WRITE = 0x0107,        /* the ini file could not be rewritten */
    LERR_CHARSET = 0x0108,          /* text that cannot be converted */
    LERR_FILE_IO = 0x0109,          /* a local file could not be read or written */
    LERR_FILE_TOO_LARGE = 0x010A,   /* a local file above the size the call takes */
    LERR_NOTE_CONFLICT = 0x0205,    /* LDBNoteUpdate: another writer saved the note since it was opened */
    LERR_NOTE_DELETED = 0x0206,     /* LDBNoteUpdate: the note was deleted since it was opened */
    LERR_NOTE_NOT_FOUND = 0x0207,   /* no note with that id */
    LERR_ITEM_NOT_FOUND = 0x0221,   /* no item of that name */
    LERR_NO_MORE_ITEMS = 0x0222,    /* LDBItemInfoNextOf: no further item */
    LERR_ITEM_TYPE = 0x0223,        /* the item is not of the type the call needs */
    LERR_ITEM_TOO_LARGE = 0x0224,   /* an item value above LITEM_MAX_VALUE */
    LERR_DB_NOT_FOUND = 0x0301,     /* no database or directory at that path */
    LERR_DB_BUSY = 0x0302,          /* the database stayed locked by another writer past the time-out */
    LERR_DB_CORRUPT = 0x0303,       /* the file fails the format check: not a database of this library, or damaged */
    LERR_DB_IO = 0x0304,            /* the store reported an error not listed here */
    LERR_BAD_PATH = 0x0305,         /* absolute path, "..", or a path that is too long */
    LERR_NOT_A_DATABASE = 0x0306,   /* a directory handle where a database is needed, or the reverse */
    LERR_OBJECT_NOT_FOUND = 0x0307, /* no object with that id */
    LERR_OBJECT_RANGE = 0x0308,     /* offset or length beyond the object's size */
    LERR_DB_FORKED = 0x0309,        /* the file was in use by the call that forked this process (see Processes) */
    LERR_DISK_FULL = 0x030A,        /* no room left on the disk that holds the database */
    LERR_DB_READONLY = 0x030B,      /* the database, a file beside it or its folder cannot be written */
    LERR_DB_FILE_IO = 0x030C,       /* the database file could not be opened, read or written */
    LERR_KEY_NOT_FOUND = 0x0404,    /* LIXFindByName: no entry under that key */
    LERR_VIEW_NOT_FOUND = 0x0405,   /* LIXFindView: no design note of that name and class */
    LERR_VIEW_FORMAT = 0x0406,      /* a view's "$ViewFormat" or "$Selection" is malformed */
    LERR_SERVER_DOWN = 0x1728,      /* a known server that cannot be reached */
    LERR_SERVER_UNKNOWN = 0x1729,   /* a server name that the configuration does not know */
    LERR_NAME_FORMAT = 0x172A       /* a malformed hierarchical name */
};

/* ---- Process ----------------------------------------------------------- */
LDSTATUS LedraProcessInit(void); /* reads the configuration; LERR_CONFIG when it is unusable */
LDSTATUS LedraProcessTerm(void); /* closes every handle still open */

/* ---- Ini variables ----------------------------------------------------- */
/* Copies the value into buf (at most size-1 bytes and a NUL) and returns the
 * full length of the value, 0 when it is not set.  A result >= size means the
 * value did not fit and buf holds "" (never a cut value). */
uint16_t OSIniGetString(const char *name, char *buf, uint16_t size);
/* Sets a variable; NULL or "" clears it.  The file is rewritten atomically.
 * CR and LF in name or value, and '=' or blanks at the ends of name, are refused. */
LDSTATUS OSIniSetString(const char *name, const char *value);

/* ---- Names and servers ------------------------------------------------- */
#define LMAXNAME 256 /* the longest name, NUL included */
/* "Local/Quorvane" <-> "CN=Local/O=Quorvane"; a one-part name stays as it is.
 * The result is NUL-terminated; *outLen receives its length. */
LDSTATUS NameToCanonical(const char *name, char *out, uint16_t size, uint16_t *outLen);
LDSTATUS NameToAbbreviated(const char *name, char *out, uint16_t size, uint16_t *outLen);
/* port: NULL or "" for any.  A new memory block: uint16 count, count x uint16
 * lengths, then the canonical names back to back without terminators. */
LDSTATUS NSGetServerList(const char *port, LMEMHANDLE *list);
/* Network path of file on server (NULL or "" = the local machine) into out. */
LDSTATUS OSPathNetConstruct(const char *port, const char *server, const char *file, char *out, uint16_t size);

/* ---- Memory ------------------------------------------------------------ */
LDSTATUS OSMemAlloc(uint16_t type, uint32_t size, LMEMHANDLE *handle); /* zero-filled */
void *OSHandleLock(LMEMHANDLE handle);                                 /* NULL for a bad handle */
LDSTATUS OSHandleUnlock(LMEMHANDLE handle);
LDSTATUS OSHandleFree(LMEMHANDLE handle);
uint32_t OSHandleSize(LMEMHANDLE handle); /* 0 for a bad handle */

/* ---- Character sets ---------------------------------------------------- */
enum {
    LCHARSET_TO_PLATFORM = 0, /* Shift-JIS -> UTF-8 */
    LCHARSET_TO_NATIVE = 1
}; /* UTF-8 -> Shift-JIS */
/* Converts inLen bytes and returns the output length; 0 when the input is
 * empty, malformed, or the whole result does not fit in outSize bytes (no
 * partial output: a character is never split).  The output is
 * NUL-terminated when a byte is left for it. */
uint32_t OSCharsetTranslate(uint16_t mode, const char *in, uint32_t inLen, char *out, uint32_t outSize);

/* ---- Status texts ------------------------------------------------------ */
/* English text of a status (masked with LDSTATUS_MASK); returns its length. */
uint16_t OSStatusText(LDSTATUS status, char *buf, uint16_t size);

/* ---- Times ------------------------------------------------------------- */
typedef struct LTIME {
    int64_t micros;
} LTIME; /* universal time, microseconds since 1970 */
typedef struct LTIMEPARTS {
    int16_t year, month, day, hour, minute, second, millisecond;
    int16_t zone; /* minutes east of universal time, standard time */
    int16_t dst;  /* 1 when daylight-saving time is in effect */
} LTIMEPARTS;
LDSTATUS OSZoneInfo(int16_t *zone, int16_t *dst); /* of the present moment */
LDSTATUS OSCurrentTime(LTIME *now);
LDSTATUS TimeLocalToUniversal(const LTIMEPARTS *local, LTIME *out); /* uses local->zone and ->dst */
LDSTATUS TimeUniversalToLocal(const LTIME *t, LTIMEPARTS *local);   /* in this machine's zone */
/* "YYYY/MM/DD hh:mm:ss" in local time. */
LDSTATUS TimeDateToText(const LTIME *t, char *buf, uint16_t size, uint16_t *len);

/* ---- Databases --------------------------------------------------------- */
/* A path naming a folder opens a directory handle, good for LDBSearch only. */
LDSTATUS LDBDbOpen(const char *netPath, LDBHANDLE *db);
LDSTATUS LDBDbClose(LDBHANDLE db);

/* ---- Notes ------------------------------------------------------------- */
enum { LNOTE_CLASS_DOCUMENT = 0x0001, LNOTE_CLASS_FORM = 0x0004, LNOTE_CLASS_VIEW = 0x0008 };
typedef struct LORIGINATORID {
    uint8_t bytes[16];
} LORIGINATORID;
/* Header members of LDBNoteQuery / LDBNoteHeaderSet. */
enum {
    LNOTE_ID = 1,       /* LNOTEID; set to 0 so that the next update stores a new note */
    LNOTE_OID = 2,      /* LORIGINATORID */
    LNOTE_CLASS = 3,    /* uint16_t */
    LNOTE_MODIFIED = 4, /* LTIME of the last saved version (0 before the first save) */
    LNOTE_DB = 5        /* LDBHANDLE (query only) */
};
LDSTATUS LDBNoteCreate(LDBHANDLE db, LNOTEHANDLE *note); /* in memory, class document */
LDSTATUS LDBNoteOpen(LDBHANDLE db, LNOTEID id, uint16_t flags, LNOTEHANDLE *note);
LDSTATUS LDBNoteClose(LNOTEHANDLE note);
LDSTATUS LDBNoteDelete(LDBHANDLE db, LNOTEID id, uint16_t flags);
/* Stores the note.  A note opened from the store is saved only when nobody
 * saved it since it was opened (or since this handle's last update):
 * otherwise LERR_NOTE_CONFLICT and nothing is written.  A note whose id is 0
 * is stored as a new note with a new id.  Ids only grow and are never reused.
 * A store locked past the busy time-out gives LERR_DB_BUSY. */
LDSTATUS LDBNoteUpdate(LNOTEHANDLE note, uint16_t flags);
LDSTATUS LDBNoteQuery(LNOTEHANDLE note, uint16_t member, void *value);
LDSTATUS LDBNoteHeaderSet(LNOTEHANDLE note, uint16_t member, const void *value);
LDSTATUS LDBNoteDuplicate(LNOTEHANDLE note, LNOTEHANDLE *copy); /* same database, id and items */
LDSTATUS LDBNewOriginatorID(LDBHANDLE db, LORIGINATORID *oid);

/* ---- Items ------------------------------------------------------------- */
/* Item types.  A stored value is the 16-bit type word (little-endian)
 * followed by the data:
 *   text       the bytes, no terminator;
 *   text list  uint16 count, count x uint16 lengths, then the texts;
 *   number     a little-endian IEEE double;
 *   time       an LTIME (int64 little-endian);
 *   object     an LFILEOBJECT descriptor and the file name. */
enum {
    LTYPE_COMPOSITE = 0x0001, /* rich-text body records (LREC_...) */
    LTYPE_BINARY = 0x0002,
    LTYPE_OBJECT = 0x0003,
    LTYPE_NUMBER = 0x0300,
    LTYPE_TIME = 0x0400,
    LTYPE_TEXT = 0x0500,
    LTYPE_TEXT_LIST = 0x0501,
    LTYPE_VIEW_FORMAT = 0x0601
};
/* Item flags; other bits are kept as given. */
enum { LITEM_SUMMARY = 0x0004 };
#define LITEM_MAX_VALUE (16u * 1024u * 1024u)
#define LDB_TEXT_TERMINATED 0xFFFFFFFFu /* text length: the text is NUL-terminated */

typedef struct LITEMBLOCK {
    LNOTEHANDLE note;
    uint32_t item;
} LITEMBLOCK; /* one item of an open note */

/* Item names compare without regard to ASCII case.  value receives a pointer
 * to the stored value (type word first) that stays valid until the note is
 * changed or closed; valueLen counts the type word.  Any out may be NULL. */
LDSTATUS LDBItemInfo(LNOTEHANDLE note, const char *name, LITEMBLOCK *item, uint16_t *type, const void **value,
                     uint32_t *valueLen);
/* The next item after prev with that name (NULL = any name); LERR_NO_MORE_ITEMS at the end.
 * LDBItemInfo with a NULL name gives the first item of the note. */
LDSTATUS LDBItemInfoNextOf(LNOTEHANDLE note, LITEMBLOCK prev, const char *name, LITEMBLOCK *item, uint16_t *type,
                           const void **value, uint32_t *valueLen);
LDSTATUS LDBItemQueryName(LITEMBLOCK item, char *name, uint16_t size, uint16_t *nameLen, uint16_t *flags);
/* Copies a text item (a text list: its entries joined by ";") into buf, at
 * most size-1 bytes and a NUL; returns the bytes copied, 0 when absent. */
uint32_t LDBItemGetText(LNOTEHANDLE note, const char *name, char *buf, uint32_t size);
/* Replace the note's item of that name (kept at its place) or append a new one. */
LDSTATUS LDBItemSetText(LNOTEHANDLE note, const char *name, const char *text, uint32_t len);
LDSTATUS LDBItemSetTextFlagged(LNOTEHANDLE note, const char *name, const char *text, uint32_t len, uint16_t flags);
LDSTATUS LDBItemSetTimeValue(LNOTEHANDLE note, const char *name, const LTIME *t);
LDSTATUS LDBItemSetNumberValue(LNOTEHANDLE note, const char *name, double value);
LDSTATUS LDBItemCreateTextList(LNOTEHANDLE note, const char *name, const char *text, uint32_t len);
/* Appends an entry, creating the list when there is none. */
LDSTATUS LDBItemAppendTextList(LNOTEHANDLE note, const char *name, const char *text, uint32_t len, int allowDuplicate);
uint16_t LDBItemTextListCount(LNOTEHANDLE note, const char *name); /* 0 when absent */
/* Entry index (from 0) into buf, at most size-1 bytes and a NUL; returns its length. */
uint16_t LDBItemTextListGet(LNOTEHANDLE note, const char *name, uint16_t index, char *buf, uint16_t size);
/* Entry index of a text-list value (the data after the type word, dataLen bytes). */
LDSTATUS LDBListEntryText(const void *listData, uint32_t dataLen, uint16_t index, const char **text, uint16_t *textLen);
/* Appends a new item (duplicates allowed); value is the data without the type word. */
LDSTATUS LDBItemAdd(LNOTEHANDLE note, uint16_t flags, const char *name, uint16_t type, const void *value,
                    uint32_t valueLen);
LDSTATUS LDBItemDelete(LNOTEHANDLE note, const char *name); /* every item of that name */
/* Appends a copy of item to target under newName (NULL = the same name).
 * An object item gets its own copy of the object in the target's database. */
LDSTATUS LDBItemCopyTo(LITEMBLOCK item, LNOTEHANDLE target, const char *newName);
/* Calls proc for every item in order; a nonzero result stops the walk and is returned. */
typedef LDSTATUS (*LITEMPROC)(uint16_t flags, const char *name, uint16_t nameLen, const void *value, uint32_t valueLen,
                              void *ctx);
LDSTATUS LDBItemWalk(LNOTEHANDLE note, uint16_t flags, LITEMPROC proc, void *ctx);

/* ---- Attachments and objects ------------------------------------------ */
enum { LOBJ_FILE = 1 };
#pragma pack(push, 1)
typedef struct LFILEOBJECT { /* value of an LTYPE_OBJECT item, after the type word */
    uint16_t objClass;       /* LOBJ_FILE */
    uint16_t attributes;
    uint32_t objectId; /* object in the note's database */
    uint32_t fileSize;
    int64_t fileTime; /* LTIME micros of the file's modification */
    uint16_t nameLen; /* followed by nameLen bytes of the stored file name */
} LFILEOBJECT;
#pragma pack(pop)
/* Stores the local file path as an object and appends an LTYPE_OBJECT item
 * (flags 7) named itemName; storedName NULL = path.  A file above
 * LATTACH_MAX_SIZE gives LERR_FILE_TOO_LARGE; one that cannot be read,
 * LERR_FILE_IO. */
#define LATTACH_MAX_SIZE (16u * LITEM_MAX_VALUE) /* 256 MiB */
LDSTATUS LDBNoteAttachFile(LNOTEHANDLE note, const char *itemName, const char *path, const char *storedName,
                           uint16_t encoding);
LDSTATUS LDBNoteExtractFile(LITEMBLOCK item, const char *path);
/* Removes the object item; the object goes with the next update. */
LDSTATUS LDBNoteDetachFile(LITEMBLOCK item);
LDSTATUS LDBDbAllocObject(LDBHANDLE db, uint32_t size, uint16_t objClass, uint32_t *objectId);
/* Reads length bytes at offset into a new memory block that the caller frees. */
LDSTATUS LDBDbReadObject(LDBHANDLE db, uint32_t objectId, uint32_t offset, uint32_t length, LMEMHANDLE *buffer);
LDSTATUS LDBDbWriteObject(LDBHANDLE db, uint32_t objectId, const void *buffer, uint32_t offset, uint32_t length);
/* Appends an LTYPE_OBJECT item whose value is descriptor (an LFILEOBJECT and its name). */
LDSTATUS LDBItemAppendObject(LNOTEHANDLE note, uint16_t flags, const char *name, const void *descriptor, uint32_t len);

/* ---- Summaries and searches ------------------------------------------- */
/* A summary buffer: uint16 total length (the whole buffer), uint16 item
 * count, count x (uint16 name length, uint16 value length), then per item its
 * name and its value (type word first; an absent value has length 0). */
typedef struct LSEARCHMATCH {
    LNOTEID id; /* note id; 0 for a directory entry */
    uint16_t noteClass;
    uint8_t matchFlags; /* LMATCH_YES when the entry matches */
    uint8_t reserved;
} LSEARCHMATCH;
enum { LMATCH_YES = 1 };
enum { LSEARCH_SUMMARY = 0x0002, LSEARCH_FILETYPE = 0x0004 };
/* Class masks of a directory search: the folders, then the databases.  A
 * database handle takes a mask of note classes instead. */
enum { LDIR_SEARCH_FOLDERS = 0x4004, LDIR_SEARCH_DATABASES = 0xC007 };
/* Directory entries carry the summary items "$TITLE", "$Path" (relative to
 * the server, "\"-separated), "$Type" ("Database" or "$DIR") and "$Info". */
typedef LDSTATUS (*LSEARCHPROC)(void *ctx, const LSEARCHMATCH *match, const void *summary);
LDSTATUS LDBSearch(LDBHANDLE db, const char *formula, uint16_t flags, uint16_t classMask, LSEARCHPROC proc, void *ctx);

/* ---- Views and collections -------------------------------------------- */
/* A view is a design note of class LNOTE_CLASS_VIEW with items "$TITLE"
 * (name, "|" separates synonyms), "$Selection" (see ledra FORMAT.md: "all",
 * or terms ITEM or ITEM = "text" joined by "&") and "$ViewFormat":
 *   header 10 bytes: version 1, flags (high four bits 0), uint16 column count;
 *   per column a 32-byte record: uint16 flags (LCOL_SORTED, LCOL_EACH) at 0,
 *     uint16 lengths of item name, title, formula and constant at 4, 6, 8, 10,
 *     uint16 display width (characters x 8) at 12;
 *   then per column its item name, title, formula and constant.
 * Entries are the documents that the selection takes, ordered by the first
 * sorted column (byte order) and then by note id; an LCOL_EACH key column
 * that holds a text list gives one entry per list value.  An entry's summary
 * carries one item per column: the column's item and the document's value. */
enum { LCOL_SORTED = 0x0001, LCOL_EACH = 0x0002 };
typedef struct LCOLLPOS { /* an entry of a collection; all zero = before the first */
    uint32_t ordinal;     /* 1-based place of the entry when it was read */
    LNOTEID note;
    uint8_t opaque[124];
} LCOLLPOS;
enum { LNAV_NEXT = 1 };
enum { LREAD_NOTEID = 0x0001, LREAD_SUMMARY = 0x8000 };
enum { LSIGNAL_MORE = 0x0020 }; /* LIXReadEntries: more entries follow */
#define LIX_READ_BUFFER 64000u  /* the most bytes one LIXReadEntries returns */

/* Design note of that name and class (LNOTE_CLASS_VIEW or _FORM), compared
 * without regard to case; the lowest id when several match. */
LDSTATUS LIXFindView(LDBHANDLE db, const char *name, uint16_t noteClass, LNOTEID *id);
LDSTATUS LIXOpenCollection(LDBHANDLE db, LNOTEID viewId, uint16_t flags, LCOLLHANDLE *coll);
LDSTATUS LIXCloseCollection(LCOLLHANDLE coll);
/* The first entry (lowest note id) under key, exact bytes; LERR_KEY_NOT_FOUND when none. */
LDSTATUS LIXFindByName(LCOLLHANDLE coll, const char *key, uint16_t flags, LCOLLPOS *pos, uint32_t *matches);
/* Moves skipCount entries forward from pos (0: stay; from the all-zero
 * position 0 and 1 both reach the first entry), then returns up to
 * returnCount entries from there in one new memory block (per entry: a uint32
 * note id when LREAD_NOTEID, then a summary buffer when LREAD_SUMMARY).  pos
 * ends on the last entry returned.  *buffer is 0 when nothing is returned;
 * *signal is LSIGNAL_MORE when entries follow the last one returned. */
LDSTATUS LIXReadEntries(LCOLLHANDLE coll, LCOLLPOS *pos, uint16_t skipNav, uint32_t skipCount, uint16_t returnNav,
                        uint32_t returnCount, uint32_t readMask, LMEMHANDLE *buffer, uint32_t *numReturned,
                        uint16_t *signal);

/* ---- Rich-text body records ------------------------------------------- */
/* OSStructWrite writes a record of the type at *cursor in its on-disk form
 * (packed, little-endian) and advances *cursor by OSStructLength(type). */
enum { LREC_PARAGRAPH = 109, LREC_STYLEDEF = 110, LREC_STYLEREF = 111, LREC_TEXTRUN = 113, LREC_FIELD = 118 };
#pragma pack(push, 1)
typedef struct LFONT {
    uint8_t face, attributes, colour, size;
} LFONT;
typedef struct LRECPARAGRAPH {
    uint8_t signature;
    uint8_t length;
} LRECPARAGRAPH;
typedef struct LRECSTYLEDEF {
    uint16_t signature, length, styleId;
    uint16_t justification, lineSpacing, spaceBefore, spaceAfter;
    uint16_t leftMargin, rightMargin, firstLineLeftMargin, tabCount;
    uint16_t tabs[20];
    uint16_t flags;
    uint8_t reserved[6];
} LRECSTYLEDEF;
typedef struct LRECSTYLEREF {
    uint8_t signature;
    uint8_t length;
    uint16_t styleId;
} LRECSTYLEREF;
typedef struct LRECTEXTRUN {
    uint16_t signature, length;
    LFONT font;
} LRECTEXTRUN; /* text follows */
typedef struct LRECFIELD {
    uint16_t signature, length, flags, dataType, listDelimiter;
    uint8_t numberFormat[4], timeFormat[4];
    LFONT font;
    uint16_t defaultLength, translationLength, tabOrder, validationLength;
    uint16_t nameLength, descriptionLength, textValuesLength;
} LRECFIELD; /* the name follows */
#pragma pack(pop)
uint16_t OSStructLength(uint16_t type); /* 0 for an unknown type */
LDSTATUS OSStructWrite(uint16_t type, const void *record, void **cursor);

/* ---- Administration ----------------------------------------------------- */
/* Creates the servers, databases and documents of a server description (the
 * text of a file like tools/seed/local.server, see platform/ledra/FORMAT.md)
 * below rootDir, and adds them to the configuration file configPath (and the
 * ini variables to the ini file beside it).  A database that exists is left
 * as it is; when every one existed, ini variables already set keep their
 * values.  message receives the error on failure, else one line per database
 * left ("" when all were created); NUL-terminated, cut to messageSize. */
LDSTATUS LedraAdminSeed(const char *description, const char *configPath, const char *rootDir, char *message,
                        uint16_t messageSize);

#ifdef __cplusplus
}
#endif

#endif
