/*
 * Carries out the menu commands that replace, save or choose a form definition, working on the
 * Definition owned by the window's caller. New and Open first pass QuerySaveChanges, then read a
 * file, blank the form ID and redraw. The form ID and CurrentFN they leave behind decide which way
 * a later Save goes.
 */
#include "filecommands.h"

#include <QApplication>

#include "fixedtext.h"
#include "mainwindow.h"

namespace zeldesk {

namespace {

// Shows the wait cursor for the lifetime of the object. Qt stacks override cursors, so each
// construction needs its matching restore, which the destructor gives on every way out of the
// scope.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void FileCommands::redraw() {
    RouteCanvas &c = *window_.canvas();
    c.ApplyLabelColours();
    c.ApplyLabelFonts();
    c.PlaceNodes(-1);
    c.DrawRoutes(-1);
}

void FileCommands::NewCommand() {
    if (!window_.QuerySaveChanges("New")) return;
    Hourglass busy;
    Definition &def = window_.definition();
    // With no current name, a later SaveCommand goes to Save As and does not write over the
    // default file.
    def.CurrentFN.clear();
    window_.files().ReadDefinitionFile(def.DefaultFMD);
    // Must follow the read, which could bring in a form ID; a non-empty ID would send Save to the
    // server.
    setField(def.DefinitionHeader.szFormID, "");
    redraw();
}

void FileCommands::OpenCommand() {
    if (!window_.QuerySaveChanges("Open")) return;
    FileDialogRequest r;
    r.mode = FileDialogRequest::Open;
    r.title = "Open";
    r.filter = kOpenFilter;
    r.hideReadOnly = true;
    r.fileMustExist = true;
    std::optional<std::string> chosen = window_.services().files->chooseFile(r);
    if (!chosen || trimBlanks(*chosen).empty()) return;
    Hourglass busy;
    Definition &def = window_.definition();
    def.CurrentFN = *chosen;
    window_.files().ReadDefinitionFile(def.CurrentFN);
    // A definition read from a local file is never the registered one.
    setField(def.DefinitionHeader.szFormID, "");
    redraw();
}

void FileCommands::SaveCommand() {
    Definition &def = window_.definition();
    // The file name is tested first, so an unnamed definition goes to Save As even when it has a
    // form ID.
    if (trimBlanks(def.CurrentFN).empty()) {
        window_.SaveAsCommand();
        return;
    }
    def.ServerFormID = fieldText(def.DefinitionHeader.szFormID);
    if (!def.ServerFormID.empty()) {
        MsgAnswer a = window_.services().messages->messageBox(MainWindow::kAppTitle, kUpdateQuestion, MsgButtons::YesNo,
                                                              MsgIcon::None);
        if (a != MsgAnswer::Yes) return;
        Hourglass busy;
        window_.UpdateServerDefinition(window_.caption());
        return;
    }
    Hourglass busy;
    window_.files().WriteDefinitionFile();
}

void FileCommands::InitialFileCommand() {
    Definition &def = window_.definition();
    FileDialogRequest r;
    r.mode = FileDialogRequest::Open;
    r.title = "Initial File";
    r.filter = kInitialFileFilter;
    r.fileName = def.DefaultFMD;
    r.hideReadOnly = true;
    r.fileMustExist = true;
    std::optional<std::string> chosen = window_.services().files->chooseFile(r);
    if (!chosen || trimBlanks(*chosen).empty()) return;
    // Changes only the value in memory; SaveWindowSettings writes it to the settings on exit.
    def.DefaultFMD = *chosen;
}

}  // namespace zeldesk
