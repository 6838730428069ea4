// The File menu's New, Open Local and Save, and the Setting menu's Initial
// File.  Save As and Exit are the main window's own.
#ifndef ZELDESK_FILECOMMANDS_H
#define ZELDESK_FILECOMMANDS_H

#include <string>

namespace zeldesk {

class MainWindow;

class FileCommands {
public:
    static constexpr const char *kOpenFilter = "Form Definition (*.FMD)|*.FMD| All Files (*.*)|*.*||";
    static constexpr const char *kInitialFileFilter = "Form Definition (*.FMD)|*.FMD||";
    static constexpr const char *kUpdateQuestion =
        "ZEL6540 Do you wish to update the form definition registered in the server?";

    explicit FileCommands(MainWindow &window) : window_(window) {}

    // The default file read as a template: no file name, not registered.
    void NewCommand();
    void OpenCommand();
    void SaveCommand();
    void InitialFileCommand();

private:
    void redraw();
    MainWindow &window_;
};

}  // namespace zeldesk

#endif
