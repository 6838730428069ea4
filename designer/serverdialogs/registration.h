// Registration of the edited definition on the server: the checks, the
// number scheme, the new registration with its rollback, and the update of
// a definition registered before.  The files: registration.cpp (the checks
// and the steps both procedures share), numberscheme.cpp,
// registerdefinition.cpp, updatedefinition.cpp; the dialog is RegistForm
// (registform.h), the menu command RegisterInServerCommand
// (registerinservercommand.h).
#ifndef ZELDESK_SERVERDIALOGS_REGISTRATION_H
#define ZELDESK_SERVERDIALOGS_REGISTRATION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "servercontext.h"

namespace zeldesk {

class Registration {
public:
    Registration(ServerContext &ctx, FormGenApi &formGen) : ctx_(ctx), formGen_(formGen) {}

    // 0 when the definition may be registered, else 1 (the reason was shown).
    int16_t CheckDefinitionForRegistration();
    // Stores the edited definition again under its form ID.  0 = stored,
    // 1 = refused or failed (shown under title).
    int16_t UpdateServerDefinition(const std::string &title);
    // The message for a failed platform-form generation.
    void ReportFormGenError(const std::string &title, int16_t status);

    // The number scheme as typed into RegistForm.
    struct Scheme {
        std::string prefix, digits, from, to;
        int insertPos = 1;  // 0 beginning, 1 before the serial number, 2 end
    };
    // The box whose text cannot make numbers the server library issues:
    // a prefix with a character the keys refuse or too long for the digits
    // or the server ID, a digit count outside 1-9 or beyond what the
    // prefix leaves, a range that is not digits within the digit count
    // with From not above To.
    // Length: a prefix too long for the server's pattern with the server ID.
    enum class SchemeFault { None, Prefix, Length, Digits, Room, Range };
    SchemeFault CheckNumberScheme(const Scheme &s) const;
    // Whether the server can build its number pattern from prefix (as
    // stored) and serverId; the bytes a prefix may take with serverId.
    static bool PrefixFits(const std::string &serverId, const std::string &prefix);
    static int PrefixRoom(const std::string &serverId);
    // Whether every character of prefix (as stored) may stand in a number:
    // no "%", half-width katakana, control character or half a double-byte one.
    static bool PrefixCharactersOk(const std::string &prefix);

    // The whole registration behind RegistForm's OK.  true when registered;
    // false when the user declined or a failure was shown, and then the
    // server, the model and the registration record are as they were.
    // declined is set when No was answered to the new-registration question.
    bool Register(const Scheme &scheme, bool &declined);
    // The fault the last Register found in its scheme.
    SchemeFault schemeFault() const { return schemeFault_; }

    ServerContext &context() { return ctx_; }

private:
    struct SavedLayout {
        std::string name, place;
    };
    // What a registration made on the server, for taking it back.
    struct Attempt {
        std::string formId;        // issued: its numbering document exists
        bool createdForm = false;  // a platform form that did not exist before
    };
    // What an update changed on the server, for taking it back until its
    // definition is stored (committed).
    struct UpdateUndo {
        ZELIVBFORMDEF record{};          // as the server held it
        std::string definition;          // the server's definition file, fetched
        std::vector<std::string> added;  // layouts stored under new IDs
        std::vector<std::string> kept;   // layouts stored again, the earlier set aside
        bool createdForm = false;
        bool committed = false;
    };
    std::vector<SavedLayout> saveLayouts() const;
    bool registerSteps(const Scheme &scheme, bool &declined, Attempt &attempt);
    int16_t updateSteps(const std::string &title, UpdateUndo &undo);
    // Puts back what undo holds, as far as the server lets it; false when
    // some of it could not be put back.
    bool takeBack(UpdateUndo &undo);
    // The steps of the two; each false after it has told the user.
    // Sets schemeFault_ from the number scheme.
    bool schemeAccepted(const Scheme &scheme);
    // Every layout file that is to be stored exists.
    bool layoutFilesPresent();
    // A newly issued ID for file layout l.
    bool newLayoutID(const std::string &caption, FmdLayoutDef &l);
    // A newly issued form ID, which is now the definition's server form ID.
    bool newFormID(const std::string &caption, Attempt &attempt);
    // Each file layout stored anew, or copied from the same layout under oldFormID.
    bool storeNewLayouts(const std::string &caption, const std::vector<SavedLayout> &saved,
                         const std::string &oldFormID);
    // The registration record held for the server form ID, read back from
    // the server with its fields when it belongs to another definition;
    // fieldsKnown is false when those fields could not be read.  The
    // server's record and definition file are kept in undo.
    bool heldRecord(const std::string &title, bool &fieldsKnown, UpdateUndo &undo);
    // Layout l (registered before under its ID) stored again; the server
    // sets its earlier file aside first, named in undo.
    bool storeLayoutAgain(const std::string &title, const FmdLayoutDef &l, UpdateUndo &undo);
    // Each released layout removed from the server and from the list.
    bool dropReleasedLayouts(const std::string &title);
    // Writes the whole definition to the temporary file; false after a
    // reported failure.
    bool writeTemporary(const std::string &path);
    // Sends the registration record, refreshed from the header, with the
    // definition in temp (removed afterwards).  start stores a new
    // definition pending and keeps temp.  The status; failures reported.
    int16_t storeDefinition(const std::string &caption, TemporaryFile &temp, bool start = false);
    int16_t storeLayout(const std::string &caption, const FmdLayoutDef &l);
    // Sends one layout file under layoutId; the status, not reported.
    int16_t sendLayout(const std::string &layoutId, const std::string &file);
    // 0 created (or skipped by No), 1 rolled back by the user or a failure;
    // created is set when a form of that name was made anew.  With
    // deferred, Yes to replacing a form of that name sets *deferred instead
    // of replacing it; overwrite 1 replaces without asking.
    int16_t generateForm(const std::string &caption, bool &created, bool *deferred = nullptr,
                         int16_t overwrite = 0);
    // Every platform-form layout in turn; ZEL6577 after a failure.
    int16_t generateForms(const std::string &caption, bool &created, bool *deferred = nullptr,
                          int16_t overwrite = 0);

    ServerContext &ctx_;
    FormGenApi &formGen_;
    SchemeFault schemeFault_ = SchemeFault::None;
};

}  // namespace zeldesk

#endif
