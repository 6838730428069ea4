// A seeded server with a trace log and recorded error boxes, and direct
// access to the numbering and definitions databases.
#ifndef ZELSERV_TESTS_NUMBERING_FIXTURE_H
#define ZELSERV_TESTS_NUMBERING_FIXTURE_H

#include "ledra_test_switches.h"
#include "ledra_testing.h"
#include "numbering_int.h"
#include "../seeded_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace numbering_test {

using zelserv_test::g_boxes;
using zelserv_test::ReadAll;

// Lets a numbering test arrange and inspect stored state behind the server's back. Definitions are
// written as documents to one database. Numbering documents in the other are found by key through
// a view, then read, changed or deleted by note id. The helpers share only the seeded server from
// the base class: each call that touches a database opens its own handle and closes it when it
// runs through, so none depends on an earlier one. SetUp must run first, because paths come from
// that server.
class Numbering : public zelserv_test::SeededServer {
protected:
    void SetUp() override {
        SeededServer::SetUp();
        LedraTestSetUpdateHook(nullptr, nullptr);
        LedraTestSetLastWriterWins(0);
    }
    void TearDown() override {
        // Cleared before the base teardown, so a hook set by a test can't be called while the
        // fixture is taken down or in the next test.
        LedraTestSetUpdateHook(nullptr, nullptr);
        SeededServer::TearDown();
    }

    LDBHANDLE Open(const char *path) {
        LDBHANDLE db = 0;
        // EXPECT, since ASSERT can't be used in a function that returns a value. A failed open is
        // recorded and the test goes on.
        EXPECT_EQ(LDBDbOpen(server.netPath(path).c_str(), &db), LNOERROR) << path;
        return db;
    }
    // A document of texts, saved; its note id.
    LNOTEID AddDoc(const char *path, const std::vector<std::pair<std::string, std::string>> &texts) {
        LDBHANDLE db = Open(path);
        LNOTEHANDLE n;
        EXPECT_EQ(LDBNoteCreate(db, &n), LNOERROR);
        // The length is passed explicitly, so an empty text is stored with length 0.
        for (auto &[k, v] : texts) EXPECT_EQ(LDBItemSetText(n, k.c_str(), v.data(), uint32_t(v.size())), LNOERROR);
        EXPECT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
        LNOTEID id = 0;
        LDBNoteQuery(n, LNOTE_ID, &id);
        LDBNoteClose(n);
        LDBDbClose(db);
        return id;
    }
    // A definition document with numbering settings.
    void AddDefinition(const std::string &formId, const std::string &format, const std::string &from,
                       const std::string &to, const std::string &pos) {
        // Numeric settings are stored as text too: a last number of "999999" becomes a six-byte
        // text item.
        AddDoc(ZELS_DEFS_PATH, {{"Categories", "FORM"},
                                {"_QVFormID", formId},
                                {"_QVFormTitle", "Title"},
                                {"_QVNumberFormat", format},
                                {"_QVNumberFrom", from},
                                {"_QVNumberTo", to},
                                {"_QVInsertPos", pos}});
    }
    // Note id of the first numbering document under key, 0 when none.
    LNOTEID NumberingId(const std::string &key) {
        LDBHANDLE db = Open(ZELS_FNUM_PATH);
        LNOTEID id = 0;
        // Any nonzero status counts as not found, so a failed search also gives 0.
        if (zelserv::SearchNoteID(db, zelserv::kNumbersView, key.c_str(), &id)) id = 0;
        LDBDbClose(db);
        return id;
    }
    // Entries under key in "$QVFormNumbers".
    uint32_t CountUnder(const std::string &key) {
        LDBHANDLE db = Open(ZELS_FNUM_PATH);
        LNOTEID view;
        LIXFindView(db, zelserv::kNumbersView, LNOTE_CLASS_VIEW, &view);
        LCOLLHANDLE coll;
        LIXOpenCollection(db, view, 0, &coll);
        LCOLLPOS pos{};
        uint32_t matches = 0;
        // A failed lookup counts as no entries, whatever it left in matches.
        if (LIXFindByName(coll, key.c_str(), 0, &pos, &matches)) matches = 0;
        LIXCloseCollection(coll);
        LDBDbClose(db);
        return matches;
    }
    // Text item of a note in the numbering database; "<none>" when absent.
    std::string Item(LNOTEID id, const char *item) {
        LDBHANDLE db = Open(ZELS_FNUM_PATH);
        LNOTEHANDLE n;
        std::string out = "<none>";
        if (LDBNoteOpen(db, id, 0, &n) == LNOERROR) {
            if (LDBItemInfo(n, item, nullptr, nullptr, nullptr, nullptr) == LNOERROR) {
                char buf[256];
                uint32_t len = LDBItemGetText(n, item, buf, sizeof buf);
                // Takes exactly the returned length rather than reading up to a terminator.
                out.assign(buf, len);
            }
            LDBNoteClose(n);
        }
        LDBDbClose(db);
        return out;
    }
    std::string Item(const std::string &key, const char *item) { return Item(NumberingId(key), item); }
    // Sets (value) or removes (nullptr) an item of the numbering document under key.
    void SetItem(const std::string &key, const char *item, const char *value) {
        LNOTEID id = NumberingId(key);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(id, 0u) << key;
        LDBHANDLE db = Open(ZELS_FNUM_PATH);
        LNOTEHANDLE n;
        ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
        // An empty value sets an empty item; only nullptr removes it. The else pairs with this if
        // because gtest's macros guard against a dangling else.
        if (value) ASSERT_EQ(LDBItemSetText(n, item, value, uint32_t(strlen(value))), LNOERROR);
        else ASSERT_EQ(LDBItemDelete(n, item), LNOERROR);
        ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
        LDBNoteClose(n);
        LDBDbClose(db);
    }
    void DeleteNumbering(const std::string &key) {
        // Resolves to the first match, so with two documents under key one call deletes just one.
        LNOTEID id = NumberingId(key);
        ASSERT_NE(id, 0u) << key;
        LDBHANDLE db = Open(ZELS_FNUM_PATH);
        ASSERT_EQ(LDBNoteDelete(db, id, 0), LNOERROR);
        LDBDbClose(db);
    }
};

}  // namespace numbering_test

#endif
