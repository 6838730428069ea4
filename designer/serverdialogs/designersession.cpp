/*
 * Starts the platform client on first need, finds or asks for the form server's name, and passes
 * the other server calls on to the bridge. EnsureServerSession moves SessionState from 0 over 2 to
 * 1 and stops where a step fails, so a later call resumes from the state reached. The start-up
 * calls use the raw bridge and catch BindError here; the later ones use the guarded bridge, which
 * shows a failed binding itself. The name dialog hands its answer back through DialogRC and
 * FormServerName.
 */
#include "designersession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "fixedtext.h"
#include "servercontext.h"
#include "sjis.h"

namespace zeldesk {

void setRecordField(char *field, std::size_t w, std::string_view text) {
    // One byte is held back, so a field of width 6 takes at most 5 bytes of text. A width of 0
    // must not reach the subtraction, which would wrap round to a huge size.
    std::string_view cut = w > 0 ? sjisCut(text, w - 1) : std::string_view();
    // A default string_view holds a null pointer; setField gets an empty text with a real address
    // instead.
    setField(field, w, cut.empty() ? std::string_view("") : cut);
}

// ---------------------------------------------------------------- SetSvName

SetSvName::SetSvName(DesignerSession &session, QWidget *mainWindow)
    : QDialog(mainWindow), session_(session), mainWindow_(mainWindow) {
    setObjectName("SetSvName");
    setWindowTitle("Set Form Server Name");
    setModal(true);
    Label1 = new QLabel("No form server name is specified.", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("Enter the name of a server.", this);
    Label2->setObjectName("Label2");
    ServerName = new QLineEdit(this);
    ServerName->setObjectName("ServerName");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_Cancel = new QPushButton("Cancel", this);
    C_Cancel->setObjectName("C_Cancel");

    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(ServerName);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(C_OK);
    h->addWidget(C_Cancel);
    v->addLayout(h);
    // Slots are found by object name and signal, so the names set above are part of the behaviour:
    // renaming C_OK there would silently disconnect on_C_OK_clicked.
    QMetaObject::connectSlotsByName(this);
}

int16_t SetSvName::showModal() {
    Definition &def = session_.definition();
    // Preset to cancelled, so a way out that sets nothing does not read as OK.
    def.DialogRC = 2;
    ServerName->clear();
    if (!placed_ && mainWindow_) {
        adjustSize();
        centreOver(this, mainWindow_);
        placed_ = true;
    }
    exec();
    return def.DialogRC;
}

void SetSvName::on_C_OK_clicked() {
    std::string name = toSjis(ServerName->text());
    // No name is no answer: the ini variable stays as it is.
    if (trimBlanks(name).empty()) {
        on_C_Cancel_clicked();
        return;
    }
    session_.bridge().ZELIVBSetServerName(name.c_str());
    session_.FormServerName = name;
    session_.definition().DialogRC = 1;
    // Hiding ends the exec() in showModal; the object stays for the next question.
    hide();
}

void SetSvName::on_C_Cancel_clicked() {
    session_.definition().DialogRC = 2;
    hide();
}

// Esc and the window's close button arrive here and leave the same way as Cancel.
void SetSvName::reject() { on_C_Cancel_clicked(); }

// ---------------------------------------------------------------- session

DesignerSession::DesignerSession(Definition &def, BridgeApi &bridge, MessageBoxService &messages, QWidget *mainWindow)
    : def_(def),
      raw_(bridge),
      guarded_(bridge,
               [this](const BindError &e) { messages_.messageBox("Error", e.what(), MsgButtons::Ok, MsgIcon::Stop); }),
      messages_(messages),
      mainWindow_(mainWindow) {
    // Blanks are the empty value of these records. With a blank FormID, FormDef belongs to no
    // registered definition until an open or a registration fills it.
    setField(CurrentServerID, "");
    std::memset(&FormDef, ' ', sizeof FormDef);
}

DesignerSession::~DesignerSession() {
    // The sink names this session: the server library forgets it first.
    if (sinkInstalled_) raw_.ZELSetMessageSink(nullptr, nullptr);
}

void DesignerSession::showServerBox(const char *text, const char *caption, void *session) {
    auto *self = static_cast<DesignerSession *>(session);
    // The box comes in the middle of a server call: the normal pointer while it shows.
    int waits = 0;
    // Override cursors form a stack. Each level taken off is counted and put back later, so two
    // nested waits still find their two levels when they restore.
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
        // Set after the call has returned, so an installation that threw is tried again at the
        // next start.
        sinkInstalled_ = true;
    } catch (const BindError &) {}
}

SetSvName &DesignerSession::nameDialog() {
    // The dialog is owned here but also has the main window as Qt parent, so the session must be
    // destroyed before that window.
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
        // Starts as a failure, so a call that throws before giving a status is treated as one.
        int16_t rc = 1;
        installMessageSink();
        try {
            rc = raw_.ZELIVBLedraInit();
        } catch (const BindError &e) {
            record(e);
        }
        if (rc != 0) {
            std::string text;
            // When the call itself returned a nonzero status, errorNumber is still 0 and errorText
            // empty, and the second message is used.
            if (errorNumber == BindError::LibraryNotFound)
                text =
                    "ZEL6552 Ledra initialization failed because necessary files are not found. RC=" + numberText(rc);
            else
                text = "ZEL6553 Ledra initialization failed. RC=" + numberText(rc) + " " + errorText +
                       "Err = " + numberText(errorNumber);
            messages_.messageBox("Error", text, MsgButtons::Ok, MsgIcon::Exclamation);
            return def_.SessionState;
        }
        // Recorded before the name is looked up: if none is given, the next command asks again
        // without a second initialization.
        def_.SessionState = 2;
    }
    if (def_.SessionState == 2) {
        char name[ZELB_SERVERNAME_WIDTH];
        std::memset(name, ' ', sizeof name);
        int16_t named = 0;
        try {
            // A throw leaves named at 0, and the user is asked for the name.
            named = raw_.ZELIVBCheckServerName(name);
        } catch (const BindError &e) {
            record(e);
        }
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
    // State 2 counts as started, so the client is ended even when no server name was given.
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
    // A path that was cut would name another file, so it is refused: the longest one taken is a
    // byte shorter than the field.
    if (path.size() >= sizeof target) return ZELB_EFILE;
    setRecordField(target, path);
    return guarded_.ZELIVBExtractLayout(form, layout, target);
}

}  // namespace zeldesk
