// What the server dialogs share: the in-memory definition, the session, the
// definition file exchange, the error report and the designer services.
#ifndef ZELDESK_SERVERDIALOGS_SERVERCONTEXT_H
#define ZELDESK_SERVERDIALOGS_SERVERCONTEXT_H

#include <functional>
#include <string>

#include "deffile.h"
#include "definition.h"
#include "designersession.h"
#include "errorreport.h"
#include "placement.h"
#include "services.h"
#include "zeldapi.h"

class QWidget;

namespace zeldesk {

struct ServerContext {
    Definition &def;
    DesignerSession &session;
    DefinitionFile &files;
    ErrorReport &errors;
    DesignerServices services;
    QWidget *mainWindow = nullptr;
    // After a definition was read from the server: label colours and fonts
    // applied, every node placed and every route drawn again.
    std::function<void()> redraw;
    // The definition library, for reading a definition aside from the model.
    ZeldApi &zeld;

    BridgeApi &bridge() { return session.bridge(); }
    MsgAnswer ask(const std::string &caption, const std::string &text, MsgButtons b, MsgIcon i) {
        return services.messages->messageBox(caption, text, b, i);
    }
    void report(const std::string &caption, const std::string &api, int16_t rc) {
        errors.ReportApiError(caption, api, rc, 0, "", 0);
    }
};

// A layout of kind "QLF": the platform form, which has no file.
bool IsPlatformFormLayout(const FmdLayoutDef &l);

// Reads the definition file path into into, leaving the edited model and
// the canvas alone.  false when it could not be read (the failure was shown).
bool ReadDefinitionAside(ServerContext &ctx, const std::string &path, Definition &into);

// A temporary file handed to a library by path: created exclusively, under a
// unique name, in a directory of its own (mode 0700) below $TEMP, else $TMP,
// else the current directory.  File and directory go with the object.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // false with errno set when the directory or the file cannot be made.
    bool create();
    // Creates the file; a failure is reported under caption.
    bool create(ServerContext &ctx, const std::string &caption);
    const std::string &path() const { return path_; }
    void remove();

private:
    std::string dir_, path_;
};

// Wait cursor for one operation; restored early with restore() (before a
// message) or at the end of the scope.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore();

private:
    bool on_ = true;
};

}  // namespace zeldesk

#endif
