// The Qt implementations of the designer services.
#ifndef ZELDESK_QTSERVICES_H
#define ZELDESK_QTSERVICES_H

#include <QString>

#include "services.h"

class QWidget;

namespace zeldesk {

class QtMessageBoxService final : public MessageBoxService {
public:
    explicit QtMessageBoxService(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    MsgAnswer messageBox(const std::string &caption, const std::string &text, MsgButtons buttons,
                         MsgIcon icon) override;

private:
    QWidget *parent_;
};

class QtFileDialogService final : public FileDialogService {
public:
    explicit QtFileDialogService(QWidget *parent = nullptr) : parent_(parent) {}
    std::optional<std::string> chooseFile(const FileDialogRequest &request) override;
    // "A (*.X)|*.X|B|*.*||" as Qt name filters: "A (*.X)", "B (*.*)".
    static QStringList nameFilters(const std::string &filter);

private:
    QWidget *parent_;
};

class QtColourDialogService final : public ColourDialogService {
public:
    explicit QtColourDialogService(QWidget *parent = nullptr) : parent_(parent) {}
    std::optional<uint32_t> chooseColour(uint32_t initial) override;

private:
    QWidget *parent_;
};

class QtFontDialogService final : public FontDialogService {
public:
    explicit QtFontDialogService(QWidget *parent = nullptr) : parent_(parent) {}
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;

private:
    QWidget *parent_;
};

// Opens the help file (beside the program unless named with a directory;
// "ZELDESK.hlp", else "ZELDESK.html") at the anchor of the context number;
// does nothing when there is no help file.
class QtHelpService final : public HelpService {
public:
    void showHelp(const HelpRequest &request) override;
};

// One of each, for a designer's main window.
struct QtDesignerServices {
    explicit QtDesignerServices(QWidget *parent = nullptr)
        : messages(parent), files(parent), colours(parent), fonts(parent) {}
    QtMessageBoxService messages;
    QtFileDialogService files;
    QtColourDialogService colours;
    QtFontDialogService fonts;
    QtHelpService help;
    DesignerServices services() { return {&messages, &files, &colours, &fonts, &help}; }
};

}  // namespace zeldesk

#endif
