/*
 * Builds the main window around the route canvas and carries the program from start-up to its end.
 * The constructor wires canvas, error dialog, file handling and menus together; startUp then
 * restores the settings, reads a definition and draws it. Both ways out, ExitCommand and
 * closeEvent, go through QuerySaveChanges, then save the window settings and end the server
 * session. CurrentFN, NeedToSave and the form ID in the shared Definition decide which save
 * question is asked and where Yes leads.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QScreen>
#include <csignal>
#include <unistd.h>

#include "canvasinput.h"
#include "errorinfo.h"
#include "fixedtext.h"
#include "menubar.h"
#include "setting.h"
#include "sjis.h"

namespace zeldesk {

namespace {

constexpr int kTwips = CC_TWIPS_PER_PIXEL;

// Shows the wait cursor for the length of a scope, so each return or exception restores it. Qt
// stacks override cursors, so these objects may nest.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// The cast truncates toward zero, so the half is added away from zero: a quotient of 3.6 gives 4
// and -3.6 gives -4.
int toPixels(double twips) { return static_cast<int>(twips / kTwips + (twips >= 0 ? 0.5 : -0.5)); }

}  // namespace

MainWindow::MainWindow(Definition &def, ZeldApi &zeld, const DesignerServices &services, std::string iniPath,
                       std::string appDirectory)
    : def_(def),
      zeld_(zeld),
      services_(services),
      settings_(std::move(iniPath)),
      errors_(zeld, *services.messages),
      appDir_(appDirectory.empty() ? programDirectory() : std::move(appDirectory)) {
    if (!appDir_.empty() && appDir_.back() != '/') appDir_ += '/';
    // A file-size limit fails a save (EFBIG), which is reported; the signal
    // would end the program with the unsaved changes.
    ::signal(SIGXFSZ, SIG_IGN);
    setObjectName("ZELDESK");
    canvas_ = new RouteCanvas(def_, settings_, this);
    canvas_->onCaption = [this](const std::string &c) { setCaptionText(c); };
    setCentralWidget(canvas_);
    setCaptionText(kInitialCaption);
    // The dialog needs the report and the report needs the dialog, so errors_ is built without a
    // view and receives it here.
    errorInfo_ = new ErrorInfo(errors_, this);
    errors_.setView(errorInfo_);
    files_ = std::make_unique<DefinitionFile>(def_, zeld_, *canvas_, errors_, *services_.messages);
    interaction_ = new CanvasInteraction(def_, settings_, *canvas_, this);
    menus_ = new MenuBar(*this, *interaction_);
    // The client area below the menu bar.
    resize(9285 / kTwips, 5100 / kTwips + menuBar()->sizeHint().height());

    UpdateServerDefinition = [](const std::string &) -> int16_t { return 1; };
    ZELIVBLedraTerm = [] { return int16_t(0); };
    endProgram = [] { QCoreApplication::quit(); };
}

MainWindow::~MainWindow() {
    // The canvas holds the controls; take it down before the dialogs.
    delete setting_;
    setting_ = nullptr;
}

// caption_ keeps the Shift-JIS bytes, which are passed on as message box titles; only the window
// title is converted for Qt.
void MainWindow::setCaptionText(const std::string &caption) {
    caption_ = caption;
    setWindowTitle(fromSjis(caption));
}

QRect MainWindow::placementTwips() const {
    QRect frame = frameGeometry(), client = geometry();
    // normalGeometry is the client area without the frame, so the present frame margins are added
    // to it. With margins of 4 left and 30 above, a normal client corner at (100, 100) gives a
    // frame corner at (96, 70).
    if (isMaximized() || isMinimized()) {
        QRect n = normalGeometry();
        frame = QRect(n.left() - (client.left() - frame.left()), n.top() - (client.top() - frame.top()),
                      n.width() + frame.width() - client.width(), n.height() + frame.height() - client.height());
    }
    return QRect(frame.left() * kTwips, frame.top() * kTwips, frame.width() * kTwips, frame.height() * kTwips);
}

// Minimised is tested first, so a window that is both minimised and maximised counts as 1.
int MainWindow::windowStateNumber() const { return isMinimized() ? 1 : isMaximized() ? 2 : 0; }

QRect MainWindow::screenArea() const {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    QRect area = s ? s->availableVirtualGeometry() : QRect();
    // Without a usable screen the area becomes as large as Qt allows a widget to be, so the upper
    // limits in applyPlacement hardly restrict anything.
    return area.isValid() ? area : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void MainWindow::applyPlacement(const char *key) {
    const QRect frame = frameGeometry(), area = screenArea();
    // The settings hold the size of the outer frame but resize takes the client size. With an
    // extraW of 8, a stored width of 640 pixels becomes a client width of 632.
    const int extraW = frame.width() - width(), extraH = frame.height() - height();
    const std::string k = key;
    const int current = k == "Top"     ? frame.top()
                        : k == "Left"  ? frame.left()
                        : k == "Width" ? frame.width()
                                       : frame.height();
    settings_.SetIniKey(key);
    const double px = settings_.readNumber(static_cast<double>(current) * kTwips) / kTwips;
    // A value that does not fit the screen leaves the current one: the
    // window keeps a corner of kMinVisible pixels on it and is no larger.
    constexpr int kMinVisible = 40;
    // Tested on the double, so a huge number or a NaN is refused before toPixels casts it to int.
    auto fits = [px](double lo, double hi) { return px >= lo && px <= hi; };
    if (k == "Top") {
        // bottom() is the last row inside the area, hence the + 1: on a screen with rows 0 to 1079
        // a top of up to 1040 is accepted.
        if (fits(area.top(), area.bottom() + 1 - kMinVisible)) move(frame.left(), toPixels(px * kTwips));
    } else if (k == "Left") {
        if (fits(area.left(), area.right() + 1 - kMinVisible)) move(toPixels(px * kTwips), frame.top());
    } else if (k == "Width") {
        if (fits(extraW + 1, area.width())) resize(toPixels(px * kTwips) - extraW, height());
    } else {
        if (fits(extraH + 1, area.height())) resize(width(), toPixels(px * kTwips) - extraH);
    }
}

void MainWindow::startUp(const std::string &commandLine) {
    def_.SessionState = 0;
    if (settings_.file().path().empty())
        services_.messages->messageBox(kAppTitle, kNoSettingsFolder, MsgButtons::Ok, MsgIcon::Exclamation);
    // Starts after the message box above, which would otherwise appear under the wait cursor.
    Hourglass busy;

    settings_.SetIniKeyAndDefault("DefaultFMD", appDir_ + "ZELDESK0.FMD");
    std::string fmd = settings_.readText();
    // A bare file name is looked for beside the program; one with any separator is used as it
    // stands.
    if (fmd.find_first_of("/\\") == std::string::npos) fmd = appDir_ + fmd;
    def_.DefaultFMD = trimBlanks(fmd);

    char cwd[4096];
    def_.StartDir = trimBlanks(::getcwd(cwd, sizeof cwd) ? cwd : "");

    settings_.ReadLayoutSizes();
    // Done before maximising, so the window has this placement to return to when it is restored.
    for (const char *key : {"Top", "Left", "Width", "Height"}) applyPlacement(key);
    settings_.SetIniKey("WindowState");
    // Only the maximised state is brought back. A window that was minimised at exit, saved as 1,
    // opens normally.
    if (settings_.readNumber(0) == 2) setWindowState(Qt::WindowMaximized);

    if (!setting_) setting_ = new Setting(def_, settings_, services_, this);
    settings_.ReadAppearance(setting_->sampleValues());

    settings_.ShowDaysAndHours = 1;
    settings_.ZoomRate = 100;
    interaction_->resetScrollPositions();

    // While CurrentFN is empty, as after a start from the template, QuerySaveChanges turns Yes
    // into Save As.
    def_.CurrentFN = commandLine;
    files_->ReadDefinitionFile(commandLine.empty() ? def_.DefaultFMD : def_.CurrentFN);
    // The default file is a template, never the registered definition.
    if (commandLine.empty()) setField(def_.DefinitionHeader.szFormID, "");

    canvas_->ApplyLabelColours();
    canvas_->ApplyLabelFonts();
    canvas_->PlaceNodes(-1);
    canvas_->DrawRoutes(-1);
}

void MainWindow::activate() {
    def_.DialogRC = 2;
    canvas_->ApplyLabelColours();
    canvas_->ApplyLabelFonts();
}

bool MainWindow::QuerySaveChanges(const std::string &title) {
    if (def_.NeedToSave == False) return true;
    // Refreshed from the header at each question; an empty ID means a local definition, any other
    // one registered in the server.
    def_.ServerFormID = fieldText(def_.DefinitionHeader.szFormID);
    MessageBoxService &mb = *services_.messages;
    if (def_.ServerFormID.empty()) {
        switch (mb.messageBox(title,
                              "ZEL6510 The form definition has been modified.  Do you wish to save the modified "
                              "version?",
                              MsgButtons::YesNoCancel, MsgIcon::Question)) {
        case MsgAnswer::Yes:
            if (trimBlanks(def_.CurrentFN).empty()) {
                SaveAsCommand();
            } else {
                Hourglass busy;
                files_->WriteDefinitionFile();
            }
            // Judged by the flag, not by the answer: a cancelled Save As leaves NeedToSave set, so
            // the result is false and the caller stays.
            return def_.NeedToSave == False;
        case MsgAnswer::No: return true;
        // Cancel, or any other answer, counts as staying.
        default: return false;
        }
    }
    switch (mb.messageBox(title,
                          "ZEL6555 The form definition has been modified.  Do you wish to update the form "
                          "definition registered in the server?",
                          MsgButtons::YesNoCancel, MsgIcon::Question)) {
    case MsgAnswer::Yes: {
        int16_t rc;
        {
            Hourglass busy;
            rc = UpdateServerDefinition(caption_);
        }
        // Only 0 counts as updated. The function installed by the constructor returns 1, so until
        // it is replaced Yes keeps the window open.
        return rc == 0;
    }
    case MsgAnswer::No: return true;
    default: return false;
    }
}

void MainWindow::SaveAsCommand() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Save;
    r.title = "Save As";
    r.filter = "Form Definition (*.FMD)|*.FMD|All Files (*.*)|*.*||";
    r.hideReadOnly = true;
    r.overwritePrompt = true;
    r.pathMustExist = true;
    std::optional<std::string> chosen = services_.files->chooseFile(r);
    // Cancelling, or choosing a blank name, leaves both CurrentFN and NeedToSave as they were.
    if (!chosen || trimBlanks(*chosen).empty()) return;
    def_.CurrentFN = *chosen;
    // Raised even for an unmodified definition, since nothing has been written under the new name
    // yet.
    def_.NeedToSave = True;
    Hourglass busy;
    files_->WriteDefinitionFile();
}

void MainWindow::SaveWindowSettings() {
    MessageBoxService &mb = *services_.messages;
    WriteSetting(settings_, "DefaultFMD", def_.DefaultFMD, "DefaultFMD", caption_, mb);
    // State and placement are both read before the window is set back to normal, after which the
    // state would read as 0. A maximised window is thus saved as state 2 together with its normal
    // rectangle.
    int state = windowStateNumber();
    WriteSetting(settings_, "WindowState", Settings::numberText(state), "WindowState", caption_, mb);
    QRect p = placementTwips();
    if (state != 0) setWindowState(Qt::WindowNoState);
    WriteSetting(settings_, "Left", Settings::numberText(p.left()), "Left", caption_, mb);
    WriteSetting(settings_, "Top", Settings::numberText(p.top()), "Top", caption_, mb);
    WriteSetting(settings_, "Width", Settings::numberText(p.width()), "Width", caption_, mb);
    WriteSetting(settings_, "Height", Settings::numberText(p.height()), "Height", caption_, mb);
}

// Clearing SessionState makes a second call do nothing, so the session is ended once.
void MainWindow::endSession() {
    if (def_.SessionState > 0) {
        ZELIVBLedraTerm();
        def_.SessionState = 0;
    }
}

void MainWindow::ExitCommand() {
    if (!QuerySaveChanges("Exit")) return;
    SaveWindowSettings();
    endSession();
    // Set before the window is hidden and the program told to end, so that a close event arriving
    // from then on is accepted without asking or saving again.
    ended_ = true;
    hide();
    endProgram();
}

void MainWindow::closeEvent(QCloseEvent *e) {
    if (ended_) {
        e->accept();
        return;
    }
    if (!QuerySaveChanges("Exit")) {
        // Ignoring the event keeps the window open; nothing has been saved or ended at this point.
        e->ignore();
        return;
    }
    SaveWindowSettings();
    e->accept();
    endSession();
    ended_ = true;
    endProgram();
}

}  // namespace zeldesk
