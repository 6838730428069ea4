// The designer's main window ZELDESK: start-up, activation, the save
// question and every way the program ends.  Its client area is the route
// canvas; the menu bar is filled by the menu commands.
#ifndef ZELDESK_MAINWINDOW_H
#define ZELDESK_MAINWINDOW_H

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "deffile.h"
#include "definition.h"
#include "errorreport.h"
#include "routecanvas.h"
#include "services.h"
#include "settings.h"
#include "zeldapi.h"

namespace zeldesk {

class CanvasInteraction;
class ErrorInfo;
class MenuBar;
class Setting;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *kAppTitle = "ZELDESK";
    // Said once at start-up when the user has no folder of their own for ZELDESK.INI.
    static constexpr const char *kNoSettingsFolder =
        "The settings are not kept: there is no folder of your own for ZELDESK.INI.  The designer runs with its "
        "default settings.";
    static constexpr const char *kInitialCaption = "Form Definition";

    // The diagram controls must be loaded (loadDiagramControls).  iniPath:
    // the settings file; appDirectory: the program's directory with its
    // trailing "/" (empty: the running program's).
    MainWindow(Definition &def, ZeldApi &zeld, const DesignerServices &services, std::string iniPath,
               std::string appDirectory = {});
    ~MainWindow() override;

    // Start-up after the single-instance test: settings, the definition of
    // commandLine (or DefaultFMD when it is empty), its drawing.
    void startUp(const std::string &commandLine);
    // What the window does each time it becomes active again: DialogRC = 2,
    // colours and fonts re-applied.
    void activate();

    // The question about unsaved changes; true to go on, false to stay.
    // After Yes it goes on only when the definition was really saved.
    bool QuerySaveChanges(const std::string &title);
    void SaveWindowSettings();
    void SaveAsCommand();
    // Exit: the save question, the settings, the server session, the end.
    void ExitCommand();

    // Server operations, set by the server commands.  Until then a
    // registered definition cannot be updated (non-zero: stay), and there is
    // no server session to end.
    std::function<int16_t(const std::string &caption)> UpdateServerDefinition;
    std::function<int16_t()> ZELIVBLedraTerm;
    // Ends the program; by default leaves the event loop.
    std::function<void()> endProgram;

    Definition &definition() { return def_; }
    Settings &settings() { return settings_; }
    RouteCanvas *canvas() const { return canvas_; }
    CanvasInteraction *interaction() const { return interaction_; }
    MenuBar *menus() const { return menus_; }
    Setting *settingDialog() const { return setting_; }
    DefinitionFile &files() { return *files_; }
    ErrorReport &errors() { return errors_; }
    const DesignerServices &services() const { return services_; }
    // The caption as Shift-JIS.
    const std::string &caption() const { return caption_; }
    const std::string &appDirectory() const { return appDir_; }
    bool ended() const { return ended_; }

    // Window placement in twips (outer frame), and state 0 normal,
    // 1 minimised, 2 maximised.
    QRect placementTwips() const;
    int windowStateNumber() const;

protected:
    void closeEvent(QCloseEvent *) override;

private:
    void setCaptionText(const std::string &caption);
    void endSession();
    // Reads one placement key (twips) and applies it when it fits the screen.
    void applyPlacement(const char *key);
    // Where the window may lie, in pixels.
    QRect screenArea() const;

    Definition &def_;
    ZeldApi &zeld_;
    DesignerServices services_;
    Settings settings_;
    ErrorReport errors_;
    ErrorInfo *errorInfo_ = nullptr;
    RouteCanvas *canvas_ = nullptr;
    CanvasInteraction *interaction_ = nullptr;
    MenuBar *menus_ = nullptr;
    std::unique_ptr<DefinitionFile> files_;
    Setting *setting_ = nullptr;
    std::string caption_;
    std::string appDir_;
    bool ended_ = false;
};

}  // namespace zeldesk

#endif
