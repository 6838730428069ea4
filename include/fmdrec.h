/* Form-definition records: the packed records that the designer, ZELDLIB and
 * the form generator exchange.  Integer members are 16-bit signed; text
 * members are fixed-width byte fields (16 bytes unless another width is
 * given), Shift-JIS, padded and not necessarily terminated. */
#ifndef QUORVANE_FMDREC_H
#define QUORVANE_FMDREC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Lays out a form definition as flat records without pointers, so a record can be copied as one
   block of bytes. The header holds counts next to the form's own texts, while the other records
   describe one item each and refer to others by repeated name fields or numbers. Member order and
   widths are the exchange format itself: inserting, widening or reordering a member shifts what
   follows it for both sides. One-byte packing also lets a record start at an odd address, so copy
   integers out rather than keeping int16_t pointers to them. The size assertions at the end stop
   the build when a total changes. */
typedef struct FmdHeader {
    int16_t sCannotIssue;
    int16_t sEvent;
    int16_t sNumField;
    int16_t sNumInitialFieldValue;
    int16_t sNumNode;
    int16_t sNumControl;
    int16_t sNumPerson;
    int16_t sNumProgram;
    int16_t sNumMandatory;
    int16_t sNumOptional;
    int16_t sNumCondition;
    int16_t sNumTermNode;
    int16_t sNumCommentField;
    int16_t sNumLayout;
    char szFormID[20];
    char szTitle[60];
    char szFormNumber[20];
    char szStatus[16];
    char szStartNode[16];
    char szServerUserID[32];
    char szServerNodeID[32];
    char szCurrentNodeID[32];
    char szOwnerName[256];
    char szOwnerAddress[256];
    char szRejectComment[256];
    char szCommentField[256];
    char szIconPlace[16];
    char szIconCabinet[256];
    char szIconDrawer[256];
    char szIconFielName[256];
    int16_t sRejectOption;
    /* These counts sit after the texts, from byte 2066 on, apart from the block of counts that
       opens the record. */
    int16_t sNumTenkiNode;
    int16_t sNumTenkiField;
    int16_t sIssueOption1;
    int16_t sIssueOption2;
    int16_t sIssueOption3;
    int16_t sNumAutoAction;
} FmdHeader;

typedef struct FmdFieldDef {
    int16_t sArraySize;
    int16_t sWidth;
    int16_t sNumValue;
    char szFieldName[16];
    char szType[16];
    char szComment[60];
    char szFromValue[16];
    char szToValue[16];
    char szFieldItem7[16];
    char szFieldItem8[16];
} FmdFieldDef;

typedef struct FmdFieldInitialValue {
    int16_t sArrayIndex;
    char szFieldName[16];
    /* Starts at byte 18. With no terminator guaranteed, a full field holds 1024 bytes of text, so
       bound reads by sizeof and not by strlen. */
    char szValue[1024];
} FmdFieldInitialValue;

typedef struct FmdNodeDef {
    int16_t sTermNode;
    int16_t sLevel;
    int16_t sColumn;
    int16_t sSibling;
    int16_t sSelected;
    int16_t sMark;
    char szNodeName[16];
    char szNodeType[16];
    char szComment[60];
    char szNodeIs[16];
} FmdNodeDef;

typedef struct FmdControlDef {
    int16_t sControlID;
    int16_t sSynchro;
    int16_t sMandatoryCount;
    int16_t sOptionalCount;
    int16_t sLane;
    int16_t sSelected;
    int16_t sRow;
    int16_t sAreaNo;
    char szControlName[16];
    char szComment[60];
    /* Both node fields have the width of szNodeName in FmdNodeDef, so a name copies across without
       being cut. */
    char szFromNode[16];
    char szToNode[16];
    char szEvent[16];
} FmdControlDef;

typedef struct FmdProgramDef {
    char szProgramName[16];
    char szComment[60];
    char szExecutable[256];
    char szParameter[256];
    char szStdout[256];
    char szStderr[256];
    char szResult[256];
    char szExecuteServer[256];
} FmdProgramDef;

typedef struct FmdPersonDef {
    int16_t sLevel;
    char szPersonName[16];
    char szComment[60];
    char szUserID[256];
    char szNodeID[32];
    char szManageOf[16];
} FmdPersonDef;

typedef struct FmdAutoAction {
    int16_t sActionKind;
    int16_t sTimeKind;
    int16_t sTimeUnit;
    int16_t sTimeValue;
    char szPersonName[16];
    char szTarget[256];
    char szFieldName[16];
} FmdAutoAction;

typedef struct FmdTenkiNode {
    char szTenkiName[16];
    char szComment[60];
    /* Same widths as szFormID and szTitle in FmdHeader; change them together. */
    char szDestFormID[20];
    char szDestTitle[60];
    char szDestIssuer[16];
} FmdTenkiNode;

typedef struct FmdTenkiFld {
    char szTenkiName[16];
    char szSourceKind[16];
    char szSource[256];
    char szSourceComment[60];
    char szTargetField[16];
    char szTargetComment[60];
    char szTargetType[16];
} FmdTenkiFld;

typedef struct FmdLayoutDef {
    char szLayoutName[16];
    char szPlace[16];
    char szExt[16];
    char szCabinet[256];
    char szDrawer[256];
    char szLayoutFile[256];
    char szLayoutKind[16];
} FmdLayoutDef;

/* Repeats the number and name members of FmdControlDef at equal widths, beside a field name as
   wide as the one in FmdFieldDef. */
typedef struct FmdFieldRef {
    int16_t sControlID;
    char szControlName[16];
    char szFieldName[16];
} FmdFieldRef;

typedef struct FmdConditionDef {
    int16_t sIndex;
    char szConditionName[16];
    char szComment[60];
    char szTargetField[16];
    char szOperator[16];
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
