// Definitions and layouts stored in the definitions database of a seeded server.
#include "fixture.h"

#include <functional>
#include <map>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storage_test;

namespace {

class Storage : public Seeded {
protected:
    // A member, because the records that MakeDef fills keep a pointer to these bytes.
    std::string image_ = "FMD";
};

// Gives bytes that depend on their position, so a lost, repeated or shifted block shows up in a
// comparison. Index 0 is NUL, 1 is 'B', 6 is 'G', 7 is NUL again and 8 is 'I'. A shorter result is
// a prefix of a longer one.
std::string Fmd(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char(i % 7 == 0 ? 0 : 'A' + i % 26);
    return s;
}

// ---------------------------------------------------------------- definitions

TEST_F(Storage, RegisteredDefinitionReadsBackWhole) {
    IssueFormId("QVF01AAB");
    std::string image = Fmd(5000);  // NUL bytes all through
    ZELFORMDEF in = MakeDef("QVF01AAB", "Expense claim", image);
    std::string admin(255, 'n');
    strcpy(in.AdmiName, admin.c_str());
    ASSERT_EQ(ZELREGISTFORMDEF(&in), ZELS_OK);

    int32_t id = 0;
    ASSERT_EQ(ZELGETNOTEID("QVF01AAB", &id), ZELS_OK);
    ZELFORMDEF out;
    // Filled with junk so that a field the export leaves unset or unterminated fails the
    // comparisons below.
    memset(&out, 'x', sizeof out);
    ASSERT_EQ(ZELGETFORMDEF(id, &out), ZELS_OK);
    ASSERT_EQ(out.length, image.size());
    // Compared by length, since the first byte is already NUL and a C string comparison would stop
    // there.
    EXPECT_EQ(std::string(out.contents, out.length), image);
    EXPECT_STREQ(out.FormID, "QVF01AAB");
    EXPECT_STREQ(out.FormTitle, "Expense claim");
    EXPECT_EQ(out.AdmiName, admin);
    EXPECT_STREQ(out.AdmiContact, "admin@example.com");
    EXPECT_STREQ(out.NumberFormat, "A-%05ld");
    EXPECT_STREQ(out.NumberFrom, "1");
    EXPECT_STREQ(out.NumberTo, "99999");
    EXPECT_STREQ(out.InsertPos, "1");
    // The caller owns the contents it was given and returns them through ZELIFREE, which also has
    // to accept null.
    ZELIFREE(out.contents);
    ZELIFREE(nullptr);

    EXPECT_EQ(DefItem("QVF01AAB", "Categories"), "FORM");
    // The numbering document took the settings.
    EXPECT_EQ(NumItem("QVF01AAB", "_QVNumberFormat"), "A-%05ld");
    EXPECT_EQ(NumItem("QVF01AAB", "_QVNumberTo"), "99999");
    EXPECT_EQ(NumItem("QVF01AAB", "_QVInsertPos"), "1");
    char stamp[15];
    ASSERT_EQ(ZELGETFORMLASTDT("QVF01AAB", nullptr, stamp), ZELS_OK);
    EXPECT_EQ(strlen(stamp), 14u);
    // The export reads the same stamp that the definition document stores: 14 characters, with the
    // fifteenth byte of the buffer for the terminator.
    EXPECT_EQ(stamp, DefItem("QVF01AAB", "_QVLastUpdateDT"));
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Storage, ReRegistrationChangesOnlyTheDefinitionDocument) {
    Register("QVF01AAB", "First title");
    int32_t before = 0;
    ZELGETNOTEID("QVF01AAB", &before);
    NumItem("QVF01AAB", "_QVNumberFormat");
    ZELFORMDEF again = MakeDef("QVF01AAB", "Second title", image_);
    // The new format reaches the definition document, while the numbering document keeps the
    // A-%05ld it took at the first registration. Numbers already being issued therefore do not
    // change form when a definition is stored again.
    strcpy(again.NumberFormat, "B-%03ld");
    ASSERT_EQ(ZELREGISTFORMDEF(&again), ZELS_OK);

    int32_t after = 0;
    ZELGETNOTEID("QVF01AAB", &after);
    // The document is updated in place: its note ID survives, so an ID fetched earlier still leads
    // to the definition.
    EXPECT_EQ(after, before);
    EXPECT_EQ(DefItem("QVF01AAB", "_QVFormTitle"), "Second title");
    EXPECT_EQ(DefItem("QVF01AAB", "_QVNumberFormat"), "B-%03ld");
    EXPECT_EQ(DefItem("QVF01AAB", "Categories"), "FORM");
    EXPECT_EQ(DefItem("QVF01AAB", "_QVFormID"), "QVF01AAB");
    EXPECT_EQ(NumItem("QVF01AAB", "_QVNumberFormat"), "A-%05ld");
}

TEST_F(Storage, BadDefinitionRecordsAreRefused) {
    IssueFormId("QVF01AAB");
    std::string image = "FMD";
    struct Case {
        const char *what;
        void (*spoil)(ZELFORMDEF &);
    } cases[] = {
        {"short ID", [](ZELFORMDEF &d) { strcpy(d.FormID, "QVF01AA"); }},
        {"no format", [](ZELFORMDEF &d) { d.NumberFormat[0] = 0; }},
        {"no from", [](ZELFORMDEF &d) { d.NumberFrom[0] = 0; }},
        {"from not digits", [](ZELFORMDEF &d) { strcpy(d.NumberFrom, "1a"); }},
        {"to not digits", [](ZELFORMDEF &d) { strcpy(d.NumberTo, "-5"); }},
        {"insert position 3", [](ZELFORMDEF &d) { strcpy(d.InsertPos, "3"); }},
        {"insert position 12", [](ZELFORMDEF &d) { strcpy(d.InsertPos, "12"); }},
        {"no contents", [](ZELFORMDEF &d) { d.contents = nullptr; }},
        {"length 0", [](ZELFORMDEF &d) { d.length = 0; }},
        {"unterminated title", [](ZELFORMDEF &d) { memset(d.FormTitle, 'T', sizeof d.FormTitle); }},
    };
    for (auto &c : cases) {
        // Each case starts again from a valid record, so a refusal can be put down to its one
        // spoiled field.
        ZELFORMDEF d = MakeDef("QVF01AAB", "Title", image);
        c.spoil(d);
        EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_EARG) << c.what;
    }
    EXPECT_EQ(ZELREGISTFORMDEF(nullptr), ZELS_EARG);
    // The form ID was issued, so the refusals come from the records, and none of them may leave a
    // definition behind.
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0u);
}

// Deleting a definition takes its numbering document along. With that gone, a program still
// holding an old copy of the record gets "not found", and neither document comes back.
TEST_F(Storage, DefinitionDeletedMeanwhileIsNotRecreated) {
    Register("QVF01AAB");
    ASSERT_EQ(ZELDELETEFORMDEF("QVF01AAB"), ZELS_OK);
    EXPECT_EQ(Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB"), 0u);
    ZELFORMDEF d = MakeDef("QVF01AAB", "Stale copy", image_);
    EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_ENOTFOUND);
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0u);
    EXPECT_EQ(Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB"), 0u);
}

// Saves a rival version of the numbering document at the n-th save.
struct Rival {
    // Counted down on each save: 1 acts on the first one, 2 on the second.
    int countdown;
    LNOTEID numbering;
};
void SaveRival(LNOTEHANDLE, void *ctx) {
    auto *r = static_cast<Rival *>(ctx);
    // The rival's own save below may run this hook again. The countdown is then below 0, so the
    // nested call returns here and no further rival is started.
    if (--r->countdown != 0) return;
    LDBHANDLE db;
    zelserv::OpenDataBase(ZELS_FNUM_PATH, &db);
    LNOTEHANDLE n;
    LDBNoteOpen(db, r->numbering, 0, &n);
    zelserv::SetItemText(n, "_QVCurrent", "rival");
    LDBNoteUpdate(n, 0);
    LDBNoteClose(n);
    LDBDbClose(db);
}

TEST_F(Storage, FailedNumberingUpdateRemovesTheNewDefinition) {
    IssueFormId("QVF01AAB");
    // Saves: the numbering document, then the definition and its stamp.
    Rival rival{1, Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB")};
    LedraTestSetUpdateHook(SaveRival, &rival);
    ZELFORMDEF d = MakeDef("QVF01AAB", "Title", image_);
    // The conflict strikes the first save, that of the numbering settings, so the registration
    // must fail with no definition listed.
    EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_ECONFLICT);
    LedraTestSetUpdateHook(nullptr, nullptr);
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0u);
    // Once the rival is gone the same record registers.
    EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
}

// Runs body in a child process that ends at the start of its save-th save.
void EndAtSave(int save, const std::function<void()> &body) {
    // The child works on the same database files as the parent, but with its own copy of memory.
    // Its hook and countdown do not affect the parent.
    pid_t pid = fork();
    if (pid == 0) {
        // Static because the hook is a lambda without captures and has no other way to reach the
        // count.
        static int countdown;
        countdown = save;
        LedraTestSetUpdateHook(
            [](LNOTEHANDLE, void *) {
                // Runs before the save is written: with save 3, the first two saves stand and the
                // third is lost. _exit skips destructors, so the child does not tear down the
                // server that the parent goes on using.
                if (--countdown == 0) _exit(0);
            },
            nullptr);
        body();
        // Reached when the body made fewer saves than asked for. The parent turns this status into
        // a failure, so a wrong save count cannot pass unnoticed.
        _exit(1);
    }
    int status = -1;
    ASSERT_GT(pid, 0);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not reach save " << save;
}

TEST_F(Storage, ARegistrationEndedAtAnySaveCanBeRegisteredAgainAndNumbers) {
    for (int save = 1; save <= 3; ++save) {  // numbering settings, definition, stamp
        SCOPED_TRACE("ended at save " + std::to_string(save));
        char formId[9];
        // A new form ID for every round: saves 1, 2 and 3 use QVF01AAB, QVF01AAC and QVF01AAD, so
        // no round sees what another left.
        snprintf(formId, sizeof formId, "QVF01AA%c", 'A' + save);
        IssueFormId(formId);
        ZELFORMDEF d = MakeDef(formId, "Title", image_);
        EndAtSave(save, [&] { ZELREGISTFORMDEF(&d); });
        // The same record is registered in full after the interruption, whichever of the documents
        // had been written by then.
        ASSERT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
        char number[20] = "";
        EXPECT_EQ(ZELGETINVOICENUMBER(formId, number), ZELS_OK);
        // The starting number 1 becomes 00001 under A-%05ld, and SRV01 goes between the prefix
        // "A-" and the digits. Getting exactly the first number shows that the interrupted attempt
        // used none up.
        EXPECT_STREQ(number, "A-SRV0100001");
        EXPECT_EQ(NumItem(formId, "_QVNumberFormat"), "A-%05ld");
        EXPECT_EQ(DefItem(formId, "_QVFormTitle"), "Title");
    }
}

TEST_F(Storage, ReRegistrationFillsMissingNumberingSettingsOnly) {
    Register("QVF01AAB");
    Register("QVF01AAC");
    // The first definition has its numbering settings blanked straight in the database, and the
    // second keeps them. Both are then registered again with the same new format.
    LNOTEID num = Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB");
    LDBHANDLE db;
    ASSERT_EQ(zelserv::OpenDataBase(ZELS_FNUM_PATH, &db), ZELS_OK);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, num, 0, &n), LNOERROR);
    for (const char *item : {"_QVNumberFormat", "_QVNumberFrom", "_QVNumberTo", "_QVInsertPos"})
        zelserv::SetItemText(n, item, "");
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LDBNoteClose(n);
    LDBDbClose(db);
    for (const char *formId : {"QVF01AAB", "QVF01AAC"}) {
        ZELFORMDEF d = MakeDef(formId, "Again", image_);
        strcpy(d.NumberFormat, "B-%06ld");
        ASSERT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
    }
    EXPECT_EQ(NumItem("QVF01AAB", "_QVNumberFormat"), "B-%06ld");  // was missing
    EXPECT_EQ(NumItem("QVF01AAC", "_QVNumberFormat"), "A-%05ld");  // kept
}

// Saves the same note unchanged through a second handle, so the caller's pending save meets a
// newer version. It looks the ID up in the definitions database, so the first save after it is set
// must be that of a definition already stored there.
void RivalDefinition(LNOTEHANDLE note, void *ctx) {
    auto *done = static_cast<bool *>(ctx);
    if (*done) return;
    *done = true;
    LNOTEID id;
    LDBNoteQuery(note, LNOTE_ID, &id);
    LDBHANDLE db;
    zelserv::OpenDataBase(ZELS_DEFS_PATH, &db);
    LNOTEHANDLE n;
    LDBNoteOpen(db, id, 0, &n);
    LDBNoteUpdate(n, 0);
    LDBNoteClose(n);
    LDBDbClose(db);
}

// The numbering settings are already filled, so the first save of this registration is that of the
// definition, as RivalDefinition needs.
TEST_F(Storage, UpdateThatLosesToAnotherWriterReturnsConflict) {
    Register("QVF01AAB", "Kept");
    bool done = false;
    LedraTestSetUpdateHook(RivalDefinition, &done);
    ZELFORMDEF d = MakeDef("QVF01AAB", "Lost", image_);
    EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_ECONFLICT);
    LedraTestSetUpdateHook(nullptr, nullptr);
    EXPECT_EQ(DefItem("QVF01AAB", "_QVFormTitle"), "Kept");
}

TEST_F(Storage, LookupsAndDeletesOfMissingDefinitions) {
    int32_t id = 0;
    EXPECT_EQ(ZELGETNOTEID("QVF01ZZZ", &id), ZELS_ENOTFOUND);
    EXPECT_EQ(ZELGETNOTEID(nullptr, &id), ZELS_EARG);
    ZELFORMDEF out;
    EXPECT_EQ(ZELGETFORMDEF(999999, &out), ZELS_ENOTFOUND);
    EXPECT_EQ(ZELGETFORMDEF(1, nullptr), ZELS_EARG);
    EXPECT_EQ(ZELDELETEFORMDEF("QVF01ZZZ"), ZELS_ENOTFOUND);
    // An ID of the wrong length is a bad argument, whereas a well-formed ID that is not stored is
    // "not found". Neither shows a message box.
    EXPECT_EQ(ZELDELETEFORMDEF("QVF01"), ZELS_EARG);
    char stamp[15];
    EXPECT_EQ(ZELGETFORMLASTDT("QVF01ZZZ", nullptr, stamp), ZELS_ENOTFOUND);
    EXPECT_EQ(ZELGETFORMLASTDT("QVF01AAB", nullptr, nullptr), ZELS_EARG);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Storage, DeletingADefinitionWithoutNumberingDocumentSucceeds) {
    Register("QVF01AAB");
    LDBHANDLE db;
    ASSERT_EQ(zelserv::OpenDataBase(ZELS_FNUM_PATH, &db), ZELS_OK);
    // Removed behind the library's back, to show that a missing numbering document does not block
    // the delete.
    ASSERT_EQ(LDBNoteDelete(db, Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB"), 0), LNOERROR);
    LDBDbClose(db);
    EXPECT_EQ(ZELDELETEFORMDEF("QVF01AAB"), ZELS_OK);
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0u);
}

// A form ID issued for a registration that never stored its definition:
// deleting it removes the numbering document and still says not found.
TEST_F(Storage, DeletingAnUnstoredDefinitionRemovesItsNumberingDocument) {
    char formId[9] = {};
    ASSERT_EQ(ZELGETNEWFORMID(formId), ZELS_OK);
    ASSERT_NE(Find(ZELS_FNUM_PATH, "$QVFormNumbers", formId), 0u);
    EXPECT_EQ(ZELDELETEFORMDEF(formId), ZELS_ENOTFOUND);
    EXPECT_EQ(Find(ZELS_FNUM_PATH, "$QVFormNumbers", formId), 0u);
}

// ---------------------------------------------------------------- layouts

class LayoutStore : public Seeded {
protected:
    // QVF01AAB mostly serves as the source of a layout and QVF01AAC as the target of a copy. Both
    // are registered, since attaching to an unknown form ID is refused.
    void SetUp() override {
        Seeded::SetUp();
        Register("QVF01AAB");
        Register("QVF01AAC");
    }
    std::string File(const std::string &name, const std::string &bytes) {
        std::string p = tmp + "/" + name;
        WriteFile(p, bytes);
        return p;
    }
    // The strings are copied without a length check, so form, layout and path must fit the fields
    // of the record.
    int16_t Attach(const char *form, const char *layout, const std::string &path) {
        ZELLAYOUTREC r{};
        strcpy(r.FormID, form);
        strcpy(r.LayoutID, layout);
        strcpy(r.Path, path.c_str());
        return ZELREGISTLAYOUT(&r);
    }
    std::string Extract(const char *form, const char *layout) {
        std::string p = tmp + "/extracted";
        // Removes the output of an earlier call, so a failed extraction cannot be mistaken for a
        // good one. A failure comes back as text such as "rc=2", which then shows in the message
        // of the failed comparison.
        unlink(p.c_str());
        int16_t rc = ZELEXTRACTLAYOUT(form, layout, p.c_str());
        return rc ? "rc=" + std::to_string(rc) : ReadFile(p);
    }
};

TEST_F(LayoutStore, AttachReplaceAndExtract) {
    std::string a = File("a.xls", "first"), b = File("b.xls", "second version");
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", a), ZELS_OK);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), "first");
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", b), ZELS_OK);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), "second version");
    // Attaching under the same ID a second time replaces the file and does not add a second list
    // entry.
    EXPECT_EQ(Layouts("QVF01AAB"), std::vector<std::string>{"QVL01AAB"});
    char stamp[15];
    ASSERT_EQ(ZELGETLAYOUTLASTDT("QVL01AAB", nullptr, stamp), ZELS_OK);
    EXPECT_EQ(strlen(stamp), 14u);
    // The stamp of a layout lives in the definition document, in an item named after the layout ID
    // with "_TM" added.
    EXPECT_EQ(stamp, DefItem("QVF01AAB", "QVL01AAB_TM"));
    // Extraction writes the given path only, never the stored name.
    unlink(b.c_str());
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), "second version");
    EXPECT_FALSE(std::filesystem::exists(b));
}

TEST_F(LayoutStore, AttachFailures) {
    EXPECT_EQ(Attach("QVF01AAB", "QVL01AAB", tmp + "/missing.xls"), ZELS_EPLATFORM);
    // A source file that cannot be read is a platform failure and shows one box, captioned with
    // the call that failed.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LDBNoteAttachFile");
    EXPECT_EQ(Attach("QVF01ZZZ", "QVL01AAB", File("a", "x")), ZELS_ENOTFOUND);
    EXPECT_EQ(Attach("QVF01AAB", "QVL01A", File("a", "x")), ZELS_EARG);
    EXPECT_EQ(ZELREGISTLAYOUT(nullptr), ZELS_EARG);
    EXPECT_TRUE(Layouts("QVF01AAB").empty());
}

TEST_F(LayoutStore, CopiesAreByteForByte) {
    // The sizes include an empty file, one byte, both sides of a 4096-byte boundary, 12293 bytes,
    // exactly 1048576 and 2097153. An empty file can be attached, but copying it gives
    // ZELS_ENOLAYOUT.
    struct Case {
        size_t size;
        int16_t want;
    } cases[] = {{0, ZELS_ENOLAYOUT},     {1, ZELS_OK},        {4096, ZELS_OK},          {4097, ZELS_OK},
                 {3 * 4096 + 5, ZELS_OK}, {1u << 20, ZELS_OK}, {(2u << 20) + 1, ZELS_OK}};
    char target[] = "QVL01ABA";
    for (auto &c : cases) {
        std::string bytes = Fmd(c.size);
        ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("src", bytes)), ZELS_OK);
        EXPECT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAC", target), c.want) << c.size;
        if (c.want == ZELS_OK) {
            EXPECT_EQ(Extract("QVF01AAC", target), bytes) << c.size;
            char stamp[15];
            EXPECT_EQ(ZELGETLAYOUTLASTDT(target, nullptr, stamp), ZELS_OK);
        }
        // Steps the last letter for each size, so the seven cases use QVL01ABA to QVL01ABG. The
        // first is the refused empty file, which is why the list below starts at QVL01ABB.
        ++target[7];
    }
    EXPECT_EQ(Layouts("QVF01AAC"),
              (std::vector<std::string>{"QVL01ABB", "QVL01ABC", "QVL01ABD", "QVL01ABE", "QVL01ABF", "QVL01ABG"}));
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), Fmd((2u << 20) + 1));  // the source stays
}

TEST_F(LayoutStore, CopyOntoAnExistingLayoutReplacesIt) {
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("one", "one")), ZELS_OK);
    ASSERT_EQ(Attach("QVF01AAC", "QVL01AAC", File("two", "two")), ZELS_OK);
    ASSERT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAC", "QVL01AAC"), ZELS_OK);
    EXPECT_EQ(Extract("QVF01AAC", "QVL01AAC"), "one");
    EXPECT_EQ(Layouts("QVF01AAC"), std::vector<std::string>{"QVL01AAC"});
    // Within one definition, under a second ID.
    ASSERT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAB", "QVL01AAD"), ZELS_OK);
    EXPECT_EQ(Layouts("QVF01AAB"), (std::vector<std::string>{"QVL01AAB", "QVL01AAD"}));
}

// Size of a database file with its log written back.
off_t Checkpointed(const std::string &file) {
    // The truncating checkpoint moves the write-ahead log into the main file, without which the
    // file size would miss recent saves. Opening without the create flag means a wrong path is not
    // turned into a new empty database. A failed checkpoint gives -1.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int rc = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? off_t(std::filesystem::file_size(file)) : -1;
}

TEST_F(LayoutStore, FailedAndEndedLayoutSavesLeaveNoBytesBehind) {
    std::string kept = Fmd(1u << 20), other = Fmd(3u << 19);
    // Index 7 is NUL in what Fmd gives, so this makes the two files differ early on. Otherwise the
    // kept file would be a plain prefix of the other one.
    other[7] = 'X';
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("kept.xls", kept)), ZELS_OK);
    std::string bigger = File("other.xls", other);
    const std::string defs = server.serverDir() + "/Quorvane/ZELDEFS.LDB";
    bool done = false;
    LedraTestSetUpdateHook(RivalDefinition, &done);  // settles the free pages a rival save leaves
    EXPECT_EQ(Attach("QVF01AAB", "QVL01AAB", bigger), ZELS_ECONFLICT);
    // The baseline is taken after one failed save, so the space that such a save may add once is
    // already counted in it.
    off_t before = Checkpointed(defs);
    // The file holds at least the kept layout, so a failed checkpoint or a wrong path stops the
    // test here.
    ASSERT_GT(before, off_t(kept.size()));

    std::function<int16_t()> saves[] = {
        [&] { return Attach("QVF01AAB", "QVL01AAB", bigger); },  // replaces the file
        [&] { return Attach("QVF01AAB", "QVL01AAC", bigger); },  // a new one
        [&] { return ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAC", "QVL01AAD"); },
    };
    for (auto &save : saves) {
        // Cleared for each save, or the rival would act in the first round alone and the later
        // saves would succeed.
        done = false;
        LedraTestSetUpdateHook(RivalDefinition, &done);
        EXPECT_EQ(save(), ZELS_ECONFLICT);
        LedraTestSetUpdateHook(nullptr, nullptr);
        // The same save is now cut off instead of refused, at the start of its first note update.
        // A failed status and an ended process must both leave the file without extra bytes.
        EndAtSave(1, [&] { save(); });
    }
    // The six attempts carried 8388608 bytes in all: four times 1572864 and two copies of 1048576.
    // Any of them left in the file would show as growth over the baseline.
    EXPECT_LE(Checkpointed(defs), before);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), kept);
    EXPECT_EQ(Layouts("QVF01AAB"), std::vector<std::string>{"QVL01AAB"});
    EXPECT_TRUE(Layouts("QVF01AAC").empty());
    // The same saves without a rival store every byte.
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAC", bigger), ZELS_OK);
    ASSERT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01AAC", "QVF01AAC", "QVL01AAD"), ZELS_OK);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), kept);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAC"), other);
    EXPECT_EQ(Extract("QVF01AAC", "QVL01AAD"), other);
}

TEST_F(LayoutStore, OnlyWellFormedIDsOfFileAttachmentsAreCopiedOrExtracted) {
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("one", "one")), ZELS_OK);
    // An 8-character item that is not an attachment.
    LDBHANDLE db;
    ASSERT_EQ(zelserv::OpenDataBase(ZELS_DEFS_PATH, &db), ZELS_OK);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0, &n), LNOERROR);
    zelserv::SetItemText(n, "QVL01TXT", "plain text");
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LDBNoteClose(n);
    LDBDbClose(db);

    // In turn: the name of a real item, seven characters, lower case, a space, a digit in last
    // place, and empty. The first matters most, as accepting it would let the contents of a
    // definition out through the layout calls.
    const char *bad[] = {"_QVContents", "QVL01AA", "QVL01aab", "QVL 1AAB", "QVL01AA9", ""};
    std::string out = tmp + "/out";
    for (const char *id : bad) {
        EXPECT_EQ(ZELEXTRACTLAYOUT("QVF01AAB", id, out.c_str()), ZELS_EARG) << id;
        EXPECT_EQ(ZELCOPYLAYOUT("QVF01AAB", id, "QVF01AAC", "QVL01AAC"), ZELS_EARG) << id;
        EXPECT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAC", id), ZELS_EARG) << id;
    }
    // QVL01TXT has the right form and exists, but it is a text item, so the answer is "no layout"
    // and not a bad argument.
    EXPECT_EQ(ZELEXTRACTLAYOUT("QVF01AAB", "QVL01TXT", out.c_str()), ZELS_ENOLAYOUT);
    EXPECT_EQ(ZELCOPYLAYOUT("QVF01AAB", "QVL01TXT", "QVF01AAC", "QVL01AAC"), ZELS_ENOLAYOUT);
    EXPECT_EQ(ZELEXTRACTLAYOUT("QVF01AAB", "QVL01AAB", nullptr), ZELS_EARG);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(Layouts("QVF01AAC").empty());
    // A missing layout shows the box.
    EXPECT_EQ(ZELEXTRACTLAYOUT("QVF01AAB", "QVL01ZZZ", out.c_str()), ZELS_EPLATFORM);
    // One box in total also shows that none of the refusals above put one up.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LDBItemInfo");
}

TEST_F(LayoutStore, DeleteKeepsTheOtherEntries) {
    // Each file contains its own layout ID, so an extraction that mixes up the attachments is
    // noticed.
    for (const char *id : {"QVL01AAB", "QVL01AAC", "QVL01AAD"})
        ASSERT_EQ(Attach("QVF01AAB", id, File(id, id)), ZELS_OK);
    ASSERT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAC"), ZELS_OK);
    // The entry in the middle is deleted, so both neighbours have to survive in their order.
    EXPECT_EQ(Layouts("QVF01AAB"), (std::vector<std::string>{"QVL01AAB", "QVL01AAD"}));
    EXPECT_EQ(DefItem("QVF01AAB", "QVL01AAC_TM"), "<missing>");
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAD"), "QVL01AAD");
    EXPECT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAC"), ZELS_ENOLAYOUT);
    char stamp[15];
    EXPECT_EQ(ZELGETLAYOUTLASTDT("QVL01AAC", nullptr, stamp), ZELS_ENOTFOUND);

    ASSERT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAB"), ZELS_OK);
    ASSERT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAD"), ZELS_OK);
    // Deleting the last layout removes the list item itself and does not leave an empty list.
    EXPECT_EQ(DefItem("QVF01AAB", "_QVAttachedLayout"), "<missing>");
    EXPECT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAD"), ZELS_ENOLAYOUT);
    EXPECT_EQ(ZELDELETELAYOUT("QVF01AAB", nullptr), ZELS_EARG);
}

TEST_F(LayoutStore, DeleteOfAnIDTheListDoesNotHoldKeepsTheList) {
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("a", "a")), ZELS_OK);
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAC", File("b", "b")), ZELS_OK);
    LDBHANDLE db;
    ASSERT_EQ(zelserv::OpenDataBase(ZELS_DEFS_PATH, &db), ZELS_OK);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0, &n), LNOERROR);
    // Rewrites the list without QVL01AAB, although its attachment is still in the document, and
    // adds an ID that has no attachment. The delete must then succeed on the attachment and take
    // no other entry out of the list in its place.
    ASSERT_EQ(LDBItemCreateTextList(n, "_QVAttachedLayout", "QVL01AAC", 8), LNOERROR);
    ASSERT_EQ(LDBItemAppendTextList(n, "_QVAttachedLayout", "QVL01XYZ", 8, 1), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LDBNoteClose(n);
    LDBDbClose(db);
    ASSERT_EQ(ZELDELETELAYOUT("QVF01AAB", "QVL01AAB"), ZELS_OK);
    EXPECT_EQ(Layouts("QVF01AAB"), (std::vector<std::string>{"QVL01AAC", "QVL01XYZ"}));
}

TEST_F(LayoutStore, LayoutsGoWithTheirDefinition) {
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("a", "a")), ZELS_OK);
    ASSERT_EQ(ZELDELETEFORMDEF("QVF01AAB"), ZELS_OK);
    char stamp[15];
    EXPECT_EQ(ZELGETLAYOUTLASTDT("QVL01AAB", nullptr, stamp), ZELS_ENOTFOUND);
}

}  // namespace

namespace {

TEST_F(Storage, TraceNamesTheExportAndItsFailurePoint) {
    std::string log = server.dir() + "/trace.log";
    setenv("ZELILOGF", log.c_str(), 1);
    zelserv::SetTracing(true);
    Register("QVF01AAB");
    EXPECT_EQ(ZELDELETEFORMDEF("QVF01"), ZELS_EARG);
    zelserv::SetTracing(false);
    unsetenv("ZELILOGF");
    std::string text = ReadFile(log);
    // The form ID and title have to follow the start line directly, so lines written in between
    // would fail this check.
    EXPECT_NE(text.find("==> Starting ZELRegistFormdef\nFormID [QVF01AAB]\nTitle [Expense claim]\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("==> Ending ZELRegistFormdef\n"), std::string::npos);
    // The number in brackets marks the point at which the export gave up, here the refusal of the
    // five-character ID.
    EXPECT_NE(text.find("==> Starting ZELDeleteFormdef\nZELDeleteFormdef(1)\n"), std::string::npos) << text;
}

}  // namespace

// A definition started pending is listed by no view and given by no
// fetch until a registration of its form ID; layouts attach to it
// meanwhile, a second start rewrites it, and a delete removes it with its
// numbering document.  A listed definition is never taken back to pending.
TEST_F(LayoutStore, PendingDefinitionIsListedOnlyOnceRegistered) {
    IssueFormId("QVF01AAD");
    std::string contents = "FMD pending";
    ZELFORMDEF d = MakeDef("QVF01AAD", "Pending", contents);
    ASSERT_EQ(ZELSTARTFORMDEF(&d), ZELS_OK);
    ASSERT_EQ(ZELSTARTFORMDEF(&d), ZELS_OK);
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAD"), 0u);
    int32_t note = 0;
    EXPECT_EQ(ZELGETNOTEID("QVF01AAD", &note), ZELS_ENOTFOUND);
    // Attaching finds a pending definition although the view does not list it, whereas the copy on
    // the next line needs a listed source.
    EXPECT_EQ(Attach("QVF01AAD", "QVL01AAB", File("a.xls", "sheet")), ZELS_OK);
    EXPECT_EQ(ZELCOPYLAYOUT("QVF01AAD", "QVL01AAB", "QVF01AAD", "QVL01AAC"), ZELS_ENOTFOUND);  // no listed source
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVLayouts", "QVL01AAB"), 0u);
    EXPECT_EQ(NumItem("QVF01AAD", "_QVNumberFormat"), "A-%05ld");
    // The note a pending definition has is not given either.
    LNOTEID pending = LNOTEID(std::stoul(NumItem("QVF01AAD", "_QVPendingNote")));
    ZELFORMDEF got{};
    // Knowing the note ID is not enough. The numbering document holds it as decimal text, but the
    // fetch refuses the note until it is registered.
    EXPECT_EQ(ZELGETFORMDEF(int32_t(pending), &got), ZELS_ENOTFOUND);

    ASSERT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
    // Registering turns the pending note itself into the listed one, so the note ID and the layout
    // attached meanwhile carry over.
    EXPECT_EQ(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAD"), pending);
    EXPECT_EQ(DefItem("QVF01AAD", "Categories"), "FORM");
    EXPECT_EQ(NumItem("QVF01AAD", "_QVPendingNote"), "<missing>");
    EXPECT_EQ(Extract("QVF01AAD", "QVL01AAB"), "sheet");
    ASSERT_EQ(ZELGETFORMDEF(int32_t(pending), &got), ZELS_OK);
    EXPECT_EQ(std::string(static_cast<char *>(got.contents), got.length), contents);
    ZELIFREE(got.contents);
    EXPECT_EQ(ZELSTARTFORMDEF(&d), ZELS_EARG);

    IssueFormId("QVF01AAE");
    ZELFORMDEF e = MakeDef("QVF01AAE", "Pending too", contents);
    ASSERT_EQ(ZELSTARTFORMDEF(&e), ZELS_OK);
    EXPECT_EQ(ZELDELETEFORMDEF("QVF01AAE"), ZELS_OK);
    EXPECT_EQ(Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAE"), 0u);
    // The delete removed the numbering document as well, so the form ID can no longer be
    // registered.
    EXPECT_EQ(ZELREGISTFORMDEF(&e), ZELS_ENOTFOUND);
}

// A layout set aside comes back whole, stored name and stamp included, and
// the next registration of its definition drops what was set aside.
TEST_F(LayoutStore, KeptLayoutComesBackWhole) {
    std::string a = File("a.xls", "first");
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", a), ZELS_OK);
    // Reads all items of the definition into a map of raw values, so two states of the document
    // can be compared whole. An item name that occurs twice would leave its last value alone.
    auto items = [] {
        std::map<std::string, std::string> all;
        LDBHANDLE db;
        if (zelserv::OpenDataBase(ZELS_DEFS_PATH, &db)) return all;
        LNOTEHANDLE n;
        if (LDBNoteOpen(db, Find(ZELS_DEFS_PATH, "$QVDefsByFormID", "QVF01AAB"), 0, &n) == LNOERROR) {
            auto walk = [](uint16_t, const char *name, uint16_t len, const void *v, uint32_t vlen, void *ctx) {
                std::string value(static_cast<const char *>(v), vlen);
                // The file object follows two leading bytes in the value. The size is checked
                // before reading it, and memcpy is used because that offset need not be aligned
                // for the struct.
                if (vlen >= 2 + sizeof(LFILEOBJECT)) {
                    LFILEOBJECT fo;
                    memcpy(&fo, value.data() + 2, sizeof fo);
                    if (fo.objClass == LOBJ_FILE) {
                        fo.objectId = 0;  // a copy has its own object
                        memcpy(value.data() + 2, &fo, sizeof fo);
                    }
                }
                (*static_cast<std::map<std::string, std::string> *>(ctx))[std::string(name, len)] = value;
                return LDSTATUS(LNOERROR);
            };
            LDBItemWalk(n, 0, walk, &all);
            LDBNoteClose(n);
        }
        LDBDbClose(db);
        return all;
    };
    const auto before = items();
    ASSERT_EQ(ZELKEEPLAYOUT("QVF01AAB", "QVL01AAB"), ZELS_OK);
    ASSERT_EQ(Attach("QVF01AAB", "QVL01AAB", File("b.xls", "second version")), ZELS_OK);
    ASSERT_EQ(ZELRESTORELAYOUT("QVF01AAB", "QVL01AAB"), ZELS_OK);
    // The first reading was taken before anything was set aside, so equality also shows that
    // restoring leaves none of the set-aside items behind.
    EXPECT_EQ(items(), before);
    EXPECT_EQ(Extract("QVF01AAB", "QVL01AAB"), "first");
    // Restoring uses up the kept copy, so a second restore finds nothing.
    EXPECT_EQ(ZELRESTORELAYOUT("QVF01AAB", "QVL01AAB"), ZELS_ENOLAYOUT);
    EXPECT_EQ(ZELKEEPLAYOUT("QVF01AAB", "QVL01AAZ"), ZELS_ENOLAYOUT);
    EXPECT_EQ(ZELKEEPLAYOUT("QVF01AAB", "bad"), ZELS_EARG);

    ASSERT_EQ(ZELKEEPLAYOUT("QVF01AAB", "QVL01AAB"), ZELS_OK);
    std::string contents = "FMD again";
    ZELFORMDEF d = MakeDef("QVF01AAB", "Expense claim", contents);
    ASSERT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
    EXPECT_EQ(ZELRESTORELAYOUT("QVF01AAB", "QVL01AAB"), ZELS_ENOLAYOUT);
    // rfind with position 0 tests for a prefix: it gives 0 just for names that start with
    // "$QVKept".
    for (const auto &[name, value] : items()) EXPECT_NE(name.rfind("$QVKept", 0), 0u) << name;
}

// A registration in steps (start, a layout, the registering store) ended at
// the start of each of its saves in turn: the definition is listed whole or
// not at all, and the next registration of the form ID lists it whole.
TEST_F(LayoutStore, PendingRegistrationEndedAtAnySaveIsListedWholeOrNotAtAll) {
    std::string sheet = File("a.xls", "sheet"), image = "FMD stepwise";
    // The three steps run in order and stop at the first status other than 0. The child uses this
    // to be cut off, and the parent to start over.
    auto steps = [&](const char *formId) {
        ZELFORMDEF d = MakeDef(formId, "Stepwise", image);
        if (ZELSTARTFORMDEF(&d) || Attach(formId, "QVL01AAB", sheet) || ZELREGISTFORMDEF(&d)) return false;
        return true;
    };
    int saves = 0;
    {
        IssueFormId("QVF01AAZ");
        struct Count {
            // A complete run first counts the saves, so the loop below covers every point of
            // interruption without a fixed number in the test.
            static void hook(LNOTEHANDLE, void *ctx) { ++*static_cast<int *>(ctx); }
        };
        LedraTestSetUpdateHook(Count::hook, &saves);
        EXPECT_TRUE(steps("QVF01AAZ"));
        LedraTestSetUpdateHook(nullptr, nullptr);
    }
    // Guards against a hook that was hardly called, with which the loop would check little or
    // nothing.
    ASSERT_GT(saves, 5);
    for (int save = 1; save <= saves; ++save) {
        SCOPED_TRACE("ended at save " + std::to_string(save) + " of " + std::to_string(saves));
        char formId[9];
        // Makes an ID of its own for each save: 1 gives QVF01ABB, 25 gives QVF01ABZ and 26 gives
        // QVF01ACA. None of them meets the IDs registered in SetUp or the one used for counting.
        snprintf(formId, sizeof formId, "QVF01A%c%c", 'B' + save / 26, 'A' + save % 26);
        IssueFormId(formId);
        EndAtSave(save, [&] { steps(formId); });
        // Once the view lists the definition, its layout, stamp and contents must all be there,
        // even though the child ended before its remaining saves.
        if (LNOTEID id = Find(ZELS_DEFS_PATH, "$QVDefsByFormID", formId)) {
            EXPECT_EQ(Extract(formId, "QVL01AAB"), "sheet");
            EXPECT_EQ(DefItem(formId, "_QVLastUpdateDT").size(), 14u);
            EXPECT_EQ(Item(ZELS_DEFS_PATH, id, "_QVContents"), image);
            // Listed: what follows is an update, which the pointer left behind does not hinder.
            ZELFORMDEF d = MakeDef(formId, "Stepwise", image);
            EXPECT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
        } else {
            int32_t note = 0;
            EXPECT_EQ(ZELGETNOTEID(formId, &note), ZELS_ENOTFOUND);
            // Not listed means that the whole sequence is repeated from the start, over whatever
            // pending note or layout the child left. It must succeed and clear the pointer to the
            // pending note.
            ASSERT_TRUE(steps(formId));
            EXPECT_EQ(NumItem(formId, "_QVPendingNote"), "<missing>");
        }
        // Both branches have to arrive at the same end: a listed definition with its layout.
        EXPECT_NE(Find(ZELS_DEFS_PATH, "$QVDefsByFormID", formId), 0u);
        EXPECT_EQ(Extract(formId, "QVL01AAB"), "sheet");
    }
}
