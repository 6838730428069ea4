// A designer wired to a server seeded in a temporary directory: the real
// bridge, generator and definition library, scripted message boxes and
// file dialogs, and a bridge double that can fail any call.
#ifndef ZELDESK_SERVERDIALOGS_TESTS_HARNESS_H
#define ZELDESK_SERVERDIALOGS_TESTS_HARNESS_H

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bridgeapi.h"
#include "designersession.h"
#include "fixedtext.h"
#include "doubles.h"
#include "ledra_testing.h"
#include "registerinservercommand.h"
#include "servercontext.h"

namespace sdtest {

using namespace zeldesk;

QApplication &app();
// Runs step once the next modal loop has started.
void inModal(std::function<void()> step);

// Passes every call to the bridge it wraps, counting calls by declared
// name; a call scripted with failAt returns its status instead.
class ScriptedBridge final : public BridgeApi {
public:
    explicit ScriptedBridge(BridgeApi &inner) : inner_(inner) {}
    // The nth call (from 1) of name returns status without reaching the bridge.
    void failAt(const std::string &name, int nth, int16_t status) { fail_[name] = {nth, status}; }
    std::map<std::string, int> calls;
    // Arguments of the blank-form item calls: name, value, type; form names.
    struct Item {
        std::string name, value;
        int16_t type;
    };
    std::vector<Item> items;
    std::vector<std::string> ledraForms;
    std::vector<std::pair<std::string, std::string>> dbLists;  // server, directory
    // When set, ZELIVBCheckServerName hands out this text, blank-padded.
    std::optional<std::string> serverName;
    // Called after each call that reached the bridge, with its name and
    // how often it has come.
    std::function<void(const std::string &, int)> afterCall;

#define SD_FORWARD(name, exp, params, args)                \
    int16_t name params override {                         \
        before(#name, std::forward_as_tuple args);         \
        int16_t st;                                        \
        if (fails(#name, st)) return st;                   \
        st = inner_.name args;                             \
        after(#name, std::forward_as_tuple args);          \
        if (afterCall) afterCall(#name, calls[#name]);     \
        return st;                                         \
    }
    ZELDESK_BRIDGE_CALLS(SD_FORWARD)
#undef SD_FORWARD
    void ZELSetMessageSink(ZELMESSAGESINK sink, void *context) override { inner_.ZELSetMessageSink(sink, context); }

private:
    struct Failure {
        int nth;
        int16_t status;
    };
    bool fails(const char *name, int16_t &st);
    template <class Tuple>
    void before(std::string_view name, const Tuple &t) {
        if constexpr (std::is_same_v<Tuple, std::tuple<int32_t &, char *&, const char *&, int16_t &>>) {
            if (name == "ZELIVBSetUserItem")
                items.push_back({word(std::get<1>(t), ZELB_ITEMNAME_WIDTH), std::get<2>(t), std::get<3>(t)});
        } else if constexpr (std::is_same_v<Tuple, std::tuple<int32_t &, char *&>>) {
            if (name == "ZELIVBSetLedraForm") ledraForms.push_back(fieldText(std::get<1>(t), ZELB_FORMNAME_WIDTH));
        } else if constexpr (std::is_same_v<Tuple, std::tuple<const char *&, const char *&, int16_t *&>>) {
            dbLists.emplace_back(std::get<0>(t), std::get<1>(t));
        }
    }
    template <class Tuple>
    void after(std::string_view name, const Tuple &t) {
        if constexpr (std::is_same_v<Tuple, std::tuple<char *&>>) {
            if (name == "ZELIVBCheckServerName" && serverName)
                setField(std::get<0>(t), ZELB_SERVERNAME_WIDTH, *serverName);
        }
    }
    static std::string word(const char *s, std::size_t w) {
        std::string_view v(s, w);
        return std::string(v.substr(0, v.find_first_of(std::string_view(" \0", 2))));
    }
    BridgeApi &inner_;
    std::map<std::string, Failure> fail_;
};

// Passes every call to the generator, counting them; a call scripted with
// failAt returns its status instead.
class ScriptedFormGen final : public FormGenApi {
public:
    explicit ScriptedFormGen(FormGenApi &inner) : inner_(inner) {}
    void failAt(const std::string &name, int nth, int16_t status) { fail_[name] = {nth, status}; }
    std::map<std::string, int> calls;
    std::function<void(const std::string &, int)> afterCall;  // as ScriptedBridge's
    int16_t ZELCreateLedraForm(int16_t n, const FmdFieldDef *fields, const char *server, const char *name,
                               int16_t overwrite) override {
        int16_t st;
        if (fails("ZELCreateLedraForm", st)) return st;
        st = inner_.ZELCreateLedraForm(n, fields, server, name, overwrite);
        if (afterCall) afterCall("ZELCreateLedraForm", calls["ZELCreateLedraForm"]);
        return st;
    }
    int16_t ZELDeleteLedraForm(const char *server, const char *name) override {
        int16_t st;
        return fails("ZELDeleteLedraForm", st) ? st : inner_.ZELDeleteLedraForm(server, name);
    }

private:
    bool fails(const char *name, int16_t &st) {
        int n = ++calls[name];
        auto it = fail_.find(name);
        if (it == fail_.end() || it->second.first != n) return false;
        st = it->second.second;
        return true;
    }
    FormGenApi &inner_;
    std::map<std::string, std::pair<int, int16_t>> fail_;
};

// What the seeded server holds in the databases named (below "Quorvane"; by
// default the definitions and numbering databases): every note with its
// items and the objects they use, one line each.  The reserved counters are
// left out (an ID once issued stays used).
std::vector<std::string> ServerContents(const ledra::testing::TempServer &server,
                                        std::vector<std::string> databases = {"ZELDEFS.LDB", "ZELFNUM.LDB"});

// Every item of formId's definition document (listed or pending), name to
// flags and value; a file attachment as its stored name, size and date
// (not the object it uses).  Empty when there is no such document.
std::map<std::string, std::string> StoredDefinition(const ledra::testing::TempServer &server,
                                                    const std::string &formId);
// Sets every stamp the definitions database holds to an old time, so that
// a stamp written later differs from it.
void AgeStamps(const ledra::testing::TempServer &server);

// The edited definition: title "Expense", start node N1 (approver) with an
// issuing route to the end node N2, fields AMOUNT (INTEGER) and DAY (DATE),
// a spreadsheet layout "C" with a local file, and a platform-form layout.
void SeedDefinition(Definition &d, const std::string &layoutFile);
void AddLayout(Definition &d, const char *ext, const char *place, const std::string &file, const char *name = "");

struct Harness {
    explicit Harness(const std::string &description = ledra::testing::LocalDescription());
    ~Harness();

    std::string file(const std::string &name) const { return (dir / name).string(); }
    // Writes a local layout file and returns its path.
    std::string layoutFile(const std::string &name, const std::string &bytes);
    // Registers the edited definition through the dialog-free path.
    bool registerDefinition(const Registration::Scheme &s = {"A-", "5", "1", "99999", 1});
    // Message texts asked so far, in order.
    std::vector<std::string> texts() const;
    // The registered definition of formId as the server holds it.
    bool fetch(const std::string &formId, ZELIVBFORMDEF &rec);
    // Whether the generator finds a platform form of that name.
    bool platformFormExists(const std::string &name);
    // Entries that temporary files left in the TEMP directory.
    std::vector<std::string> temporaryLeftovers() const;

    struct AppFirst {
        AppFirst() { app(); }
    } appFirst;
    ledra::testing::TempServer server;
    std::filesystem::path dir;
    // TEMP (the designer's temporary files) and TMP (the bridge's) name dir
    // while the harness lives.
    std::map<std::string, std::optional<std::string>> oldEnv;
    QWidget mainWindow;
    BoundZeldLib zeld;
    zeldesk::testing::ScriptedServices services;
    zeldesk::testing::RecordingCanvas canvas;
    zeldesk::testing::RecordingErrorInfo info;
    ErrorReport errors{zeld, services.messages, &info};
    Definition def;
    DefinitionFile files{def, zeld, canvas, errors, services.messages};
    BoundBridge bound;
    ScriptedBridge bridge{bound};
    DesignerSession session{def, bridge, services.messages, &mainWindow};
    ServerContext ctx{def, session, files, errors, services.services(), &mainWindow, [this] { ++redraws; }, zeld};
    BoundFormGen boundGen;
    ScriptedFormGen formGen{boundGen};
    Registration reg{ctx, formGen};
    int redraws = 0;
};

}  // namespace sdtest

#endif
