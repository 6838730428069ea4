// The main window's menu bar: every item by its name, caption and shortcut
// key, the enabling rules run each time a menu opens, and the command each
// item runs.  A command is run the same way from its item, its shortcut key
// or the canvas, and a command with a precondition checks it when it runs,
// whatever its item showed when its menu was last open.
#ifndef ZELDESK_MENUBAR_H
#define ZELDESK_MENUBAR_H

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace zeldesk {

class MainWindow;
class CanvasInteraction;
class FileCommands;
class HelpCommands;

class MenuBar : public QObject {
    Q_OBJECT
public:
    MenuBar(MainWindow &window, CanvasInteraction &canvas);
    ~MenuBar() override;

    // The item of that name (M_...); nullptr when there is none.
    QAction *item(const std::string &name) const;
    QMenu *menu(const std::string &name) const;

    // Runs the command of item name, as choosing the item does.
    void run(const std::string &name);
    // Replaces what item name does (its precondition, if any, stays).
    void setCommand(const std::string &name, std::function<void()> command);

    FileCommands &files() { return *files_; }
    HelpCommands &help() { return *help_; }

    // An item's caption, and the shortcut key it shows ("" for none).
    static QString captionOf(const QAction *item);
    static QString keyOf(const QAction *item);

    // What a command that this build lacks shows when run.
    static std::string notAvailableText(const std::string &command);

private:
    struct Command {
        QAction *action = nullptr;
        std::function<void()> run;
        std::function<bool()> precondition;  // checked when the command runs
    };
    QMenu *addMenu(QMenu *parent, const char *name, const char *caption);
    QAction *addItem(QMenu *menu, const char *name, const char *caption, const char *shortcut = nullptr);
    void addSeparator(QMenu *menu, const char *name);
    void notAvailable(const std::string &name);
    void build();
    void bindCommands();
    void fileMenuOpening();
    void addMenuOpening();
    void editMenuOpening();
    void zoomTo(const char *name, int16_t rate);

    MainWindow &window_;
    CanvasInteraction &canvas_;
    std::unique_ptr<FileCommands> files_;
    std::unique_ptr<HelpCommands> help_;
    std::map<std::string, Command> commands_;
    std::map<std::string, QMenu *> menus_;
};

}  // namespace zeldesk

#endif
