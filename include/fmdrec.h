/* Form-definition records: the packed records that the designer, ZELDLIB and
 * the form generator exchange.  Integer members are 16-bit signed; text
 * members are fixed-width byte fields (16 bytes unless another width is
 * given), Shift-JIS, padded and not necessarily terminated.
 *
 * Records refer to one another by name, never by position.  A "count" of the
 * header is the length of the array of that record kind.
 *
 * Names the records carry, and where each is edited in the designer:
 *
 *   record                names it         dialog (class, caption)
 *   FmdHeader             the definition   FormInfo, "Form Information"
 *   FmdFieldDef           field            FieldDef, "Field Definition" (listed
 *                                          in FieldDefList, "Field List")
 *   FmdFieldInitialValue  initial value    FieldDef, one record per slot
 *   FmdNodeDef            node             the route canvas; its kind picks
 *                                          the dialog of its detail record
 *   FmdPersonDef          Person           PersonDef, "Approver"
 *                         = approver       (node kind "P")
 *   FmdAutoAction         automatic action PersonDef2, "Detail Setting", and
 *                                          AutoActionDef, "Automatic Action"
 *   FmdProgramDef         program          ProgramDef, "Program" (node kind "R")
 *   FmdTenkiNode          Tenki            FMDTenki, "Post Form Definition"
 *                         = post form      (node kind "T")
 *   FmdTenkiFld           Tenki field      TenKiField, "Post Field"
 *                         = post field
 *   FmdControlDef         Control = route  ControlDef, "Route"
 *   FmdFieldRef           mandatory or     ControlDef, the route's field lists
 *                         optional field
 *   FmdConditionDef       condition        ControlDef, the route's branch
 *                         (Event)          condition
 *   FmdLayoutDef          layout           LayoutInfo, "Layout List"
 *
 * Words inside member names: Comment = the caption or label users see,
 * TermNode = end node, NodeIs = the node's detail record, ManageOf =
 * supervisor, Synchro = route type, Event = branch condition, Place = state
 * letter, Ext = layout kind.  "Layout" members of nodes and routes (level,
 * column, lane, row, area) are written by ZELDCALCPATH for the canvas; the
 * file does not carry them.
 */
#ifndef QUORVANE_FMDREC_H
#define QUORVANE_FMDREC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The definition as a whole: its identity, the start and end nodes, the
 * form information and the count of every item kind. */
typedef struct FmdHeader {
    int16_t sCannotIssue; /* -1: no new forms may be issued */
    int16_t sEvent;       /* read back from the file; the writer leaves it empty */
    int16_t sNumField;
    int16_t sNumInitialFieldValue;
    int16_t sNumNode;
    int16_t sNumControl;
    int16_t sNumPerson;
    int16_t sNumProgram;
    int16_t sNumMandatory;
    int16_t sNumOptional;
    int16_t sNumCondition;
    int16_t sNumTermNode;     /* end nodes; the writer counts them itself */
    int16_t sNumCommentField; /* read: extra fields of the comment record */
    int16_t sNumLayout;
    char szFormID[20]; /* given by the server at registration; empty before */
    char szTitle[60];
    char szFormNumber[20];   /* empty in a definition and in a blank form */
    char szStatus[16];       /* status word; "BLANK" in a blank form */
    char szStartNode[16];    /* node name of the node where a form is issued */
    char szServerUserID[32]; /* set by registration */
    char szServerNodeID[32];
    char szCurrentNodeID[32]; /* kept as read */
    char szOwnerName[256];    /* the form's administrator */
    char szOwnerAddress[256];
    char szRejectComment[256]; /* field ID of the reject memo; empty for none */
    char szCommentField[256];  /* field ID of the comment field; empty for none */
    char szIconPlace[16];      /* icon record, kept as read */
    char szIconCabinet[256];
    char szIconDrawer[256];
    char szIconFielName[256];
    int16_t sRejectOption;  /* completion memo: 0 none, 1 to the issuer, 2 to all approvers */
    int16_t sNumTenkiNode;  /* post-form nodes */
    int16_t sNumTenkiField; /* post-form field mappings */
    int16_t sIssueOption1;  /* 1: no dynamic routing */
    int16_t sIssueOption2;  /* 1: dynamic routing is not logged */
    int16_t sIssueOption3;  /* 1: no delegation */
    int16_t sNumAutoAction;
} FmdHeader;

/* One field of the form. */
typedef struct FmdFieldDef {
    int16_t sArraySize;    /* value slots, 1 to 99; more than one makes an array */
    int16_t sWidth;        /* digits or characters; 0 when not given */
    int16_t sNumValue;     /* slots with an initial value; the reader counts them */
    char szFieldName[16];  /* field ID */
    char szType[16];       /* STRING, ALPHA, ALNUM, DIGIT, INTEGER or DATE */
    char szComment[60];    /* the label users see */
    char szFromValue[16];  /* lower end of the range; empty for none */
    char szToValue[16];    /* upper end of the range; empty for none */
    char szFieldItem7[16]; /* spare, kept as read */
    char szFieldItem8[16]; /* spare, kept as read */
} FmdFieldDef;

/* The initial value of one slot of a field; slots without one have no
 * record. */
typedef struct FmdFieldInitialValue {
    int16_t sArrayIndex;  /* slot, from 1 */
    char szFieldName[16]; /* field ID of the field */
    /* Starts at byte 18. With no terminator guaranteed, a full field holds 1024 bytes of text, so
       bound reads by sizeof and not by strlen. */
    char szValue[1024];
} FmdFieldInitialValue;

/* One node of the route; its details are in the record it names. */
typedef struct FmdNodeDef {
    int16_t sTermNode;   /* -1 for an end node (every post-form node is one) */
    int16_t sLevel;      /* layout: hops from the start node */
    int16_t sColumn;     /* layout: column on the canvas */
    int16_t sSibling;    /* layout: place within its level */
    int16_t sSelected;   /* designer only: selected on the canvas */
    int16_t sMark;       /* layout: scratch word */
    char szNodeName[16]; /* the name routes and the header use */
    char szNodeType[16]; /* kind: "P" approver, "R" program, "T" post form */
    char szComment[60];  /* caption on the canvas */
    char szNodeIs[16];   /* name of its approver, program or post-form record */
} FmdNodeDef;

/* A route between two nodes.  Synchronised routes share one name and are
 * told apart by their ID. */
typedef struct FmdControlDef {
    int16_t sControlID;      /* 0 alone; 1, 2, ... within a synchronised group */
    int16_t sSynchro;        /* route type (1 to 3) leaving an approver, else the return code */
    int16_t sMandatoryCount; /* its mandatory fields; the reader counts them */
    int16_t sOptionalCount;  /* its optional fields; the reader counts them */
    int16_t sLane;           /* layout: lane within its overlap group */
    int16_t sSelected;       /* designer only: selected on the canvas */
    int16_t sRow;            /* layout: row of its label */
    int16_t sAreaNo;         /* layout: overlap group */
    char szControlName[16];
    char szComment[60];  /* caption */
    char szFromNode[16]; /* node name of the node it leaves */
    char szToNode[16];   /* node name of the node it enters */
    char szEvent[16];    /* name of its branch condition; empty for none */
} FmdControlDef;

/* The details of a program node. */
typedef struct FmdProgramDef {
    char szProgramName[16]; /* its own name, held by the node's szNodeIs */
    char szComment[60];     /* the name users see (the node's caption) */
    char szExecutable[256];
    char szParameter[256];
    char szStdout[256];
    char szStderr[256];
    char szResult[256];
    char szExecuteServer[256]; /* the server that runs it */
} FmdProgramDef;

/* The details of an approver node. */
typedef struct FmdPersonDef {
    int16_t sLevel;        /* approver level; below 1 counts as none */
    char szPersonName[16]; /* its own name, held by the node's szNodeIs */
    char szComment[60];    /* the approver's name users see (the node's caption) */
    char szUserID[256];    /* the approver's user name on the platform */
    char szNodeID[32];
    char szManageOf[16]; /* szPersonName of the supervisor; empty for none */
} FmdPersonDef;

/* An automatic action of an approver: what happens to a form left for a
 * given time.  At most three per approver. */
typedef struct FmdAutoAction {
    int16_t sActionKind;   /* 1 approve, 2 reject, 3 forward, 4 cancel, 5 reminder mail */
    int16_t sTimeKind;     /* target of 3 and 5: 1 supervisor, 2 node, 3 typed name; else 0 */
    int16_t sTimeUnit;     /* counted 1 after szFieldName's node, 2 from receipt, 3 before szFieldName's date */
    int16_t sTimeValue;    /* hours */
    char szPersonName[16]; /* szPersonName of its approver */
    char szTarget[256];    /* the node or name sTimeKind asks for */
    char szFieldName[16];  /* node name (sTimeUnit 1) or field ID (3); else empty */
} FmdAutoAction;

/* The details of a post-form node, which posts field values into a form of
 * another registered definition. */
typedef struct FmdTenkiNode {
    char szTenkiName[16];  /* its own name, held by the node's szNodeIs */
    char szComment[60];    /* the name users see (the node's caption) */
    char szDestFormID[20]; /* form ID of the destination definition */
    char szDestTitle[60];
    char szDestIssuer[16]; /* node name of the node that issues it; empty: the start node */
} FmdTenkiNode;

/* One field mapping of a post-form node: a field or a constant of this
 * definition into a field of the destination. */
typedef struct FmdTenkiFld {
    char szTenkiName[16];     /* szTenkiName of its post-form record */
    char szSourceKind[16];    /* "F" a field of this definition, "C" a constant */
    char szSource[256];       /* the field ID or the constant */
    char szSourceComment[60]; /* label of the source field; empty for a constant */
    char szTargetField[16];   /* field ID in the destination */
    char szTargetComment[60]; /* its label */
    char szTargetType[16];    /* its type keyword */
} FmdTenkiFld;

/* One layout of the form. */
typedef struct FmdLayoutDef {
    char szLayoutName[16]; /* layout ID once registered */
    char szPlace[16];      /* "C" never registered, "R" file replaced since, empty: unchanged */
    char szExt[16];        /* "XLS" spreadsheet, "EXE" layout program, "QLF" platform form */
    char szCabinet[256];   /* filled by registration */
    char szDrawer[256];
    char szLayoutFile[256]; /* full path of the file; empty for "QLF" */
    char szLayoutKind[16];  /* platform word, "WIN" */
} FmdLayoutDef;

/* A mandatory or an optional field of a route, which it names by name and
 * ID together. */
typedef struct FmdFieldRef {
    int16_t sControlID;
    char szControlName[16];
    char szFieldName[16]; /* field ID */
} FmdFieldRef;

/* The branch condition of a route: field, operator, value. */
typedef struct FmdConditionDef {
    int16_t sIndex;           /* slot of an array field; the route dialog leaves it 0 */
    char szConditionName[16]; /* its own name, held by the route's szEvent */
    char szComment[60];
    char szTargetField[16]; /* field ID, or "_QVPersonLevel" for the approver's level */
    char szOperator[16];    /* "==", "!=", "<=", "<", ">=" or ">" */
    char szValue[256];
} FmdConditionDef;

#pragma pack(pop)

#ifdef __cplusplus
}
/* C++ and C spell the compile-time check differently; #T puts the record's name into the message. */
#define ZEL_RECORD_SIZE(T, n) static_assert(sizeof(T) == (n), #T " has the wrong size")
#else
#define ZEL_RECORD_SIZE(T, n) _Static_assert(sizeof(T) == (n), #T " has the wrong size")
#endif

/* 14 integers (28) + 228 bytes of short texts + 4 x 256 + 784 for the icon texts + 7 integers (14)
   = 2078. */
ZEL_RECORD_SIZE(FmdHeader, 2078);
ZEL_RECORD_SIZE(FmdFieldDef, 162);
ZEL_RECORD_SIZE(FmdFieldInitialValue, 1042);
ZEL_RECORD_SIZE(FmdNodeDef, 120);
ZEL_RECORD_SIZE(FmdControlDef, 140);
ZEL_RECORD_SIZE(FmdProgramDef, 1612);
ZEL_RECORD_SIZE(FmdPersonDef, 382);
ZEL_RECORD_SIZE(FmdAutoAction, 296);
ZEL_RECORD_SIZE(FmdTenkiNode, 172);
ZEL_RECORD_SIZE(FmdTenkiFld, 440);
ZEL_RECORD_SIZE(FmdLayoutDef, 832);
ZEL_RECORD_SIZE(FmdFieldRef, 34);
/* 2 + 16 + 60 + 16 + 16 + 256 = 366. Swapping members of equal width keeps this sum, so the check
   cannot notice a changed order. */
ZEL_RECORD_SIZE(FmdConditionDef, 366);

#endif
