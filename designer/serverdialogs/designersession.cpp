/*
 * Starts the platform client on first need and passes server calls on to the bridge.
 * EnsureServerSession moves SessionState from 0 to 2 once the client runs and from 2 to 1 once a
 * form server is named; a failed step leaves the state where it was, so the next command resumes
 * there. The start-up calls use the raw bridge to see binding errors themselves, while the
 * forwarding methods use the guarded one. Message boxes raised by the server library come back
 * through a sink that holds a pointer to this session.
 */
#include "designersession.h"

#include <QApplication>
#include <cstring>

#include "fixedtext.h"
#include "servercontext.h"
#include "sjis.h"

namespace zeldesk {

// At most w - 1 bytes are taken, so a field of 6 holds 5 bytes of text and a blank. A width of 0
// takes no text, and an empty cut is passed on as "", which has a valid pointer.
void setRecordField(char *field, std::size_t w, std::string_view text) {
    std::string_view cut = w > 0 ? sjisCut(text, w - 1) : std::string_view();
    setField(field, w, cut.empty() ? std::string_view("") : cut);
}

// ---------------------------------------------------------------- session

DesignerSession::DesignerSession(Definition &def, BridgeApi &bridge, MessageBoxService &messages, QWidget *mainWindow)
    : def_(def),
      raw_(bridge),
      guarded_(bridge,
               [this](const BindError &e) { messages_.messageBox("Error", e.what(), MsgButtons::Ok, MsgIcon::Stop); }),
      messages_(messages),
      mainWindow_(mainWindow) {
    setField(CurrentServerID, "");
    std::memset(&FormDef, ' ', sizeof FormDef);
}

DesignerSession::~DesignerSession() {
    // The sink names this session: the server library forgets it first.
    if (sinkInstalled_) raw_.ZELSetMessageSink(nullptr, nullptr);
}

// A static callback, since the library takes a plain function; session is the this pointer handed
// over by installMessageSink. A null text or caption shows as empty.
void DesignerSession::showServerBox(const char *text, const char *caption, void *session) {
    auto *self = static_cast<DesignerSession *>(session);
    // The box comes in the middle of a server call: the normal pointer while it shows.
    int waits = 0;
    // Override cursors stack, so they are counted while removed and as many wait cursors are set
    // afterwards. With two nested waits, two go and two come back, and each owner can still
    // restore its own.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++waits;
    }
    self->messages_.messageBox(caption ? caption : "", text ? text : "", MsgButtons::Ok, MsgIcon::None);
    while (waits-- > 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Before the first call that reaches the server library; a bridge without
// the entry leaves the boxes where they were.
void DesignerSession::installMessageSink() {
    if (sinkInstalled_) return;
    try {
        raw_.ZELSetMessageSink(&DesignerSession::showServerBox, this);
        // Set after the call has returned, so a binding error leaves it false: the destructor then
        // has nothing to undo.
        sinkInstalled_ = true;
    } catch (const BindError &) {}
}

// The dialog is made at first use and kept for later calls.
SetSvName &DesignerSession::nameDialog() {
    if (!nameDialog_) nameDialog_ = std::make_unique<SetSvName>(*this, mainWindow_);
    return *nameDialog_;
}

int16_t DesignerSession::EnsureServerSession() {
    // A failed call is recorded and the procedure goes on with the next step.
    int errorNumber = 0;
    std::string errorText;
    auto record = [&](const BindError &e) {
        errorNumber = e.number();
        errorText = e.what();
    };

    if (def_.SessionState == 1) return 1;
    if (def_.SessionState == 0) {
        // Starts as a failure, because a binding error skips the assignment and must not pass for
        // success.
        int16_t rc = 1;
        installMessageSink();
        try {
            rc = raw_.ZELIVBLedraInit();
        } catch (const BindError &e) {
            record(e);
        }
        if (rc != 0) {
            std::string text;
            if (errorNumber == BindError::LibraryNotFound)
                text =
                    "ZEL6552 Ledra initialization failed because necessary files are not found. RC=" + numberText(rc);
            else
                text = "ZEL6553 Ledra initialization failed. RC=" + numberText(rc) + " " + errorText +
                       "Err = " + numberText(errorNumber);
            messages_.messageBox("Error", text, MsgButtons::Ok, MsgIcon::Exclamation);
            return def_.SessionState;
        }
        // From here a later call skips the client start and goes straight to the server name.
        def_.SessionState = 2;
    }
    if (def_.SessionState == 2) {
        char name[ZELB_SERVERNAME_WIDTH];
        std::memset(name, ' ', sizeof name);
        int16_t named = 0;
        try {
            named = raw_.ZELIVBCheckServerName(name);
        } catch (const BindError &e) {
            record(e);
        }
        // A name already set makes the session ready. With none, or when the check could not be
        // bound, the user is asked; any answer but 1 leaves state 2.
        if (named != 0) {
            FormServerName = fieldText(name);
            def_.SessionState = 1;
        } else if (nameDialog().showModal() == 1) {
            def_.SessionState = 1;
        }
    }
    return def_.SessionState;
}

int16_t DesignerSession::ZELIVBLedraTerm() {
    // States 1 and 2 both mean that the client was started; at 0 there is nothing to end.
    if (def_.SessionState <= 0) return 0;
    return guarded_.ZELIVBLedraTerm();
}

int16_t DesignerSession::ZELIVBStartListIdTitle(int32_t *handle, int16_t *count) {
    return guarded_.ZELIVBStartListIdTitle(handle, count);
}
int16_t DesignerSession::ZELIVBListIdTitle(int16_t index, char *id, char *title) {
    return guarded_.ZELIVBListIdTitle(index, id, title);
}
int16_t DesignerSession::ZELIVBEndListIdTitle(int32_t handle) { return guarded_.ZELIVBEndListIdTitle(handle); }
int16_t DesignerSession::ZELIVBEndFDView(int32_t handle) { return guarded_.ZELIVBEndFDView(handle); }

int16_t DesignerSession::ZELIVBGetFormdefByID(char *formId, ZELIVBFORMDEF *record, char *path) {
    return guarded_.ZELIVBGetFormdefByID(formId, record, path);
}

int16_t DesignerSession::ZELIVBExtractLayout(const std::string &formId, const std::string &layoutId,
                                             const std::string &path) {
    char form[ZELB_NEWID_WIDTH], layout[ZELB_NEWID_WIDTH], target[ZELB_PATH_WIDTH];
    setRecordField(form, formId);
    setRecordField(layout, layoutId);
    // A path too long for its field is refused before the call, since a cut one would name another
    // file.
    if (path.size() >= sizeof target) return ZELB_EFILE;
    setRecordField(target, path);
    return guarded_.ZELIVBExtractLayout(form, layout, target);
}

}  // namespace zeldesk
