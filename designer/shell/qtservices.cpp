/*
 * Carries out the designer's service requests with Qt's own dialogs and the desktop's file opener.
 * Each method turns the request's plain types into Qt's, shows a modal dialog over parent_ and
 * turns the answer back; a cancelled choice of file, colour or font comes back as nullopt. Text
 * encodings differ by method: message texts and font names are Shift-JIS, file dialog titles and
 * filters are UTF-8, and paths are file system bytes. Help is the exception, with no dialog and no
 * answer.
 */
#include "qtservices.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QUrl>

#include "binder.h"
#include "sjis.h"

namespace zeldesk {

MsgAnswer QtMessageBoxService::messageBox(const std::string &caption, const std::string &text, MsgButtons buttons,
                                          MsgIcon icon) {
    QMessageBox box(parent_);
    box.setWindowTitle(fromSjis(caption));
    box.setText(fromSjis(text));
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Cancel has no case of its own and falls to the default. A yes/no question never answers
    // Cancel, so its callers have only two answers to handle.
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

QStringList QtFileDialogService::nameFilters(const std::string &filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Descriptions and patterns alternate, so the loop takes two parts at a time and leaves an odd
    // last one. An empty pair, as a trailing "||" produces, ends the list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        if (desc.isEmpty() && pattern.isEmpty()) break;
        QString patterns = pattern;
        patterns.replace(';', ' ');
        // Qt wants the patterns in brackets, separated by spaces, so any bracketed part of the
        // description is replaced: "Forms (*.fmd)|*.fmd;*.txt" becomes "Forms (*.fmd *.txt)".
        out << (desc.contains('(') ? desc.left(desc.indexOf('(')).trimmed() : desc) + " (" + patterns + ")";
    }
    return out;
}

std::optional<std::string> QtFileDialogService::chooseFile(const FileDialogRequest &r) {
    QFileDialog dlg(parent_, QString::fromStdString(r.title));
    dlg.setNameFilters(nameFilters(r.filter));
    dlg.setAcceptMode(r.mode == FileDialogRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving needs AnyFile, or a new name could not be typed; fileMustExist therefore counts only
    // when opening.
    dlg.setFileMode(r.mode == FileDialogRequest::Save || !r.fileMustExist ? QFileDialog::AnyFile
                                                                          : QFileDialog::ExistingFile);
    // Qt asks before overwriting by default, so only the opposite wish has to be set.
    if (!r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.fileName.empty()) {
        // Paths are the file system's bytes.
        QString preset = QFile::decodeName(QByteArray::fromStdString(r.fileName));
        QFileInfo fi(preset);
        // When the directory is gone the dialog keeps its own starting place, but the file name is
        // still filled in.
        if (fi.dir().exists()) dlg.setDirectory(fi.dir());
        dlg.selectFile(fi.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    QString chosen = dlg.selectedFiles().first();
    // A path whose directory does not exist is treated like a cancelled dialog.
    if (r.pathMustExist && !QFileInfo(chosen).dir().exists()) return std::nullopt;
    return QFile::encodeName(chosen).toStdString();
}

std::optional<uint32_t> QtColourDialogService::chooseColour(uint32_t initial) {
    // Red is in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue 255.
    // The result is packed in the same order, with the top byte zero.
    QColor c(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColor chosen = QColorDialog::getColor(c, parent_);
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
           static_cast<uint32_t>(chosen.blue()) << 16;
}

std::optional<FontChoice> QtFontDialogService::chooseFont(const FontChoice &initial) {
    QFont f(fromSjis(initial.name));
    // A size of zero or less becomes 9 points, because Qt accepts only positive point sizes.
    f.setPointSizeF(initial.size > 0 ? initial.size : 9.0);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, f, parent_);
    if (!ok) return std::nullopt;
    return FontChoice{toSjis(chosen.family()), chosen.pointSizeF(), chosen.bold(), chosen.italic()};
}

void QtHelpService::showHelp(const HelpRequest &r) {
    // The named file (beside the program unless the name has a directory),
    // else its ".html" sibling.
    QString path = QFile::decodeName(QByteArray::fromStdString(r.helpFile));
    if (QFileInfo(path).isRelative()) path = QFile::decodeName(QByteArray::fromStdString(programDirectory())) + path;
    if (!QFileInfo::exists(path)) {
        // "guide.hlp" is tried next as "guide.html"; a name with another ending keeps it and gets
        // ".html" added. If that is missing too, nothing is shown.
        if (path.endsWith(".hlp", Qt::CaseInsensitive)) path.chop(4);
        path += ".html";
    }
    if (!QFileInfo::exists(path)) return;
    QUrl url = QUrl::fromLocalFile(path);
    // The topic travels as the URL's fragment, so context 12 opens the page at "#12"; context 0
    // opens it at the top.
    if (r.command == HelpRequest::Context && r.context != 0) url.setFragment(QString::number(r.context));
    if (r.command == HelpRequest::KeywordSearch) url.setFragment("search");
    QDesktopServices::openUrl(url);
}

}  // namespace zeldesk
