// A seeded server for the storage, list and blank-form tests, and small
// helpers that read what ZELSERV stored straight from the databases.
#ifndef ZELSERV_STORAGE_FIXTURE_H
#define ZELSERV_STORAGE_FIXTURE_H

#include "ledra_test_switches.h"
#include "ledra_testing.h"
#include "sample_definition.h"
#include "zelserv_int.h"
#include "../seeded_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace storage_test {

using zelserv_test::g_boxes;
using zelserv_test::RecordBox;
inline std::string ReadFile(const std::string &path) { return zelserv_test::ReadAll(path); }
// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller hands the path to an export. An existing file of that name is
// truncated first.
inline void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Description text inserted into the seeded definitions database, before its forms.
inline std::string WithDefinitions(const std::string &extra) {
    std::string d = ledra::testing::LocalDescription();
    size_t at = d.find("form \"($QVSkeletonForm)\"");
    // Without the marker the description comes back unchanged and extra is not in it.
    return at == std::string::npos ? d : d.insert(at, extra + "\n");
}

// contents must outlive the record.
inline ZELFORMDEF MakeDef(const char *formId, const char *title, std::string &contents) {
    // Zeroing first leaves whatever FillDefinition does not set at zero. The record borrows the
    // bytes of contents, and the non-const reference keeps a temporary string from being passed.
    // The length field has 16 bits, so contents must not exceed 65535 bytes.
    ZELFORMDEF d{};
    d.contents = const_cast<char *>(contents.data());
    d.length = uint16_t(contents.size());
    zelserv_testing::FillDefinition(d, {.formId = formId, .title = title}, zelserv_testing::Terminated);
    return d;
}

// GoogleTest builds a new fixture object for each test, so no stored document carries over from
// one test to the next. The message sink, update hook, environment and g_boxes belong to the
// process instead, and are reset here by hand.
class Seeded : public ::testing::Test {
protected:
    explicit Seeded(const std::string &description = ledra::testing::LocalDescription()) : server(description) {}
    void SetUp() override {
        // A constructor cannot use ASSERT, so a server that failed to start is reported here. A
        // fatal failure in SetUp skips the test body.
        ASSERT_TRUE(server.ok()) << server.error();
        unsetenv("ZELILOGF");
        unsetenv("ZELDEFS");
        unsetenv("ZELFNUM");
        zelserv::SetTracing(false);
        g_boxes.clear();
        ZELSETMESSAGESINK(RecordBox, nullptr);
        tmp = server.dir() + "/work";
        std::filesystem::create_directories(tmp);
    }
    void TearDown() override {
        // Hook contexts often point at locals of a test body. A body left early by a failed ASSERT
        // has not unset its hook, so it is cleared here before the next test saves a note.
        ZELSETMESSAGESINK(nullptr, nullptr);
        LedraTestSetUpdateHook(nullptr, nullptr);
        LedraTestSetReadLimit(0);
    }

    // The numbering document that issuing a form ID leaves behind.
    void IssueFormId(const char *formId) {
        // The settings are stored blank, and the first registration fills them in. A registration
        // for an ID without this document is refused as not found, so this comes before
        // ZELREGISTFORMDEF.
        LDBHANDLE db;
        ASSERT_EQ(zelserv::OpenDataBase(ZELS_FNUM_PATH, &db), ZELS_OK);
        LNOTEHANDLE n;
        ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
        zelserv::SetItemText(n, "_QVFormID", formId);
        for (const char *item :
             {"_QVCurrent", "_QVNumberFormat", "_QVNumberFrom", "_QVNumberTo", "_QVInsertPos", "_QVServerID"})
            zelserv::SetItemText(n, item, "");
        ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
        LDBNoteClose(n);
        LDBDbClose(db);
    }

    // Registers a new definition (issuing its form ID first).
    void Register(const char *formId, const char *title = "Expense claim", std::string contents = "FMD") {
        IssueFormId(formId);
        ZELFORMDEF d = MakeDef(formId, title, contents);
        ASSERT_EQ(ZELREGISTFORMDEF(&d), ZELS_OK);
    }

    // Note id of key in view of a database, 0 when absent.
    static LNOTEID Find(const char *dbPath, const char *view, const char *key) {
        // A database that does not open also gives 0, so 0 alone does not tell an absent key from
        // a failed open.
        LDBHANDLE db;
        if (zelserv::OpenDataBase(dbPath, &db)) return 0;
        LNOTEID id = 0;
        zelserv::SearchNoteID(db, view, key, &id);
        LDBDbClose(db);
        return id;
    }

    // A text item of a note ("<missing>" when absent).
    static std::string Item(const char *dbPath, LNOTEID id, const char *name) {
        // The two marker strings keep a database that did not open apart from a note or item that
        // could not be read.
        LDBHANDLE db;
        if (zelserv::OpenDataBase(dbPath, &db)) return "<no db>";
        LNOTEHANDLE n;
        std::string out = "<missing>";
        if (LDBNoteOpen(db, id, 0, &n) == LNOERROR) {
            char buf[4096];
            if (zelserv::GetItemText(n, name, buf, sizeof buf) == ZELS_OK) out = buf;
            LDBNoteClose(n);
        }
        LDBDbClose(db);
        return out;
    }
    static std::string DefItem(const char *formId, const char *name) {
        return Item(ZELS_DEFS_PATH, Find(ZELS_DEFS_PATH, "$QVDefsByFormID", formId), name);
    }
    static std::string NumItem(const char *formId, const char *name) {
        return Item(ZELS_FNUM_PATH, Find(ZELS_FNUM_PATH, "$QVFormNumbers", formId), name);
    }

    // Entries of a text list of the definition document.
    static std::vector<std::string> Layouts(const char *formId) {
        // The order of the stored list is kept. An empty result can also mean that the database or
        // the definition did not open.
        std::vector<std::string> out;
        LDBHANDLE db;
        if (zelserv::OpenDataBase(ZELS_DEFS_PATH, &db)) return out;
        LNOTEHANDLE n;
        if (LDBNoteOpen(db, Find(ZELS_DEFS_PATH, "$QVDefsByFormID", formId), 0, &n) == LNOERROR) {
            uint16_t count = LDBItemTextListCount(n, "_QVAttachedLayout");
            for (int i = 0; i < count; ++i) {
                char buf[256];
                LDBItemTextListGet(n, "_QVAttachedLayout", i, buf, sizeof buf);
                out.push_back(buf);
            }
            LDBNoteClose(n);
        }
        LDBDbClose(db);
        return out;
    }

    ledra::testing::TempServer server;
    std::string tmp;
};

}  // namespace storage_test

#endif
