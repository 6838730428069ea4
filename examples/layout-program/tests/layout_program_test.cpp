// The example layout program on its sample exchange file, offscreen: a good
// and a refused value typed into their rows, then Finish and the end
// dialog's "Approve" button; the exchange file then holds the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cchost.h"
#include "layoutwindow.h"

namespace {

// Splits the file at its NUL bytes. Empty tokens are kept, since they stand for empty items, and
// bytes after the last NUL are dropped: "A", NUL, NUL, "B", NUL gives "A", "" and "B".
std::vector<std::string> tokens(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nul; (nul = bytes.find('\0', at)) != std::string::npos; at = nul + 1)
        out.push_back(bytes.substr(at, nul - at));
    return out;
}

// The items of the first record with this tag, or none.
std::vector<std::string> record(const std::vector<std::string> &t, const std::string &tag) {
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == tag) {
            // A record is its tag, the number of items, then the items: "C0", "2", "0001", "1"
            // yields {"0001", "1"}. A count that runs past the end of the file is not accepted,
            // and the search goes on.
            size_t n = std::stoul(t[i + 1]);
            if (i + 2 + n <= t.size())
                return std::vector<std::string>(t.begin() + (long)i + 2, t.begin() + (long)(i + 2 + n));
        }
    return {};
}

// Types as a user would: the selection makes the first character replace the old text, and Return
// makes the line edit emit editingFinished, which runs LayoutWindow::assign. sendEvent is
// synchronous, so the row already shows the outcome when this returns.
void type(QLineEdit *edit, const QString &text) {
    edit->setFocus();
    edit->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
}

// What approve() saw of the dialog, kept so that the test can check it after the window is gone.
struct EndDialog {
    std::string name, message;
};

// Answers the end dialog with its "Approve" button.
void approve(CCHWND dlg, const char *name, void *user) {
    auto *seen = static_cast<EndDialog *>(user);
    char text[512];
    seen->name = name;
    CcGetDlgItemText(dlg, 1001, text, sizeof text);
    seen->message = text;
    // The button is found by its caption, so the test does not depend on which id it has.
    for (int id = 1002; id <= 1007; ++id) {
        CcGetDlgItemText(dlg, id, text, sizeof text);
        if (std::string(text) == "Approve") CcDlgClickButton(dlg, id);
    }
}

TEST(LayoutProgramExample, FillsAndFinishesTheSampleForm) {
    // QApplication keeps references to argc and argv, so both have to live as long as it does.
    static int argc = 1;
    static char name[] = "layout_program_test";
    static char *argv[] = {name, nullptr};
    // Must be set before the application is created; a platform chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);  // outlives the host's windows
    (void)app;

    // The workflow client's part: the exchange file beside the program.
    char t[] = "/tmp/layout_program_XXXXXX";
    // mkdtemp writes the directory's name over the X's, so t has to be a writable array.
    ASSERT_NE(mkdtemp(t), nullptr);
    std::string dir = t, exchange = dir + "/layout-program.QVB";
    std::filesystem::copy_file(LAYOUT_PROGRAM_SAMPLE, exchange);
    // Has to come before open(), because TQForm reads the exchange file while it loads.
    CcSetProgramFileName((dir + "/layout-program").c_str());
    EndDialog seen;
    // Installed before Finish is clicked, since the end dialog is answered from within that click.
    CcSetDialogHook(approve, &seen);

    {
        // The inner scope destroys the window and its controls while the program name is still
        // set, and before the result is read.
        LayoutWindow window;
        QString why;
        ASSERT_TRUE(window.open(&why)) << why.toStdString();
        bool finished = false;
        QObject::connect(&window, &LayoutWindow::finished, [&] { finished = true; });
        window.show();

        auto *quantity = window.findChild<QLineEdit *>("QUANTITY");
        auto *delivery = window.findChild<QLineEdit *>("DELIVERY");
        ASSERT_TRUE(quantity && delivery);
        EXPECT_EQ(quantity->text(), "2");
        // Element keys count from 0, so NOTES has three rows; likewise seal0 and seal1 are the two
        // seals drawn.
        EXPECT_NE(window.findChild<QLineEdit *>("NOTES[2]"), nullptr);
        EXPECT_EQ(window.findChild<QLineEdit *>("NOTES[3]"), nullptr);
        EXPECT_NE(window.findChild<QWidget *>("seal1"), nullptr);
        EXPECT_EQ(window.findChild<QWidget *>("seal2"), nullptr);

        type(quantity, "5");
        EXPECT_EQ(window.findChild<QLabel *>("QUANTITY.rc")->text(), "");
        type(delivery, "2024-04-01");
        EXPECT_EQ(window.findChild<QLabel *>("DELIVERY.rc")->text().toStdString(),
                  "TQRC 3: " + rcText(3).toStdString());
        EXPECT_EQ(delivery->text(), "20240315000000");  // the refused text gives way to what the control holds
        type(quantity, "abc");
        EXPECT_EQ(window.findChild<QLabel *>("QUANTITY.rc")->text().toStdString(),
                  "TQRC 3: " + rcText(3).toStdString());
        // The row falls back to the last accepted value, 5, not to the 2 that the file came with.
        EXPECT_EQ(quantity->text(), "5");

        // The click runs finish() and the dialog to their end, so finished is already set on the
        // next line.
        window.findChild<QPushButton *>("finish")->click();
        EXPECT_TRUE(finished) << window.findChild<QLabel *>("status")->text().toStdString();
        EXPECT_FALSE(window.isVisible());
    }
    // The hook holds a pointer to the local variable seen, so it is removed before the test
    // returns.
    CcSetDialogHook(nullptr, nullptr);
    CcSetProgramFileName(nullptr);
    EXPECT_EQ(seen.name, "ZELV_End_Dialog");
    EXPECT_EQ(seen.message, "Approve, reject or save purchase order PO-0042?");

    // Button 1 (action 2) finished it; only the accepted value was written.
    std::vector<std::string> result = tokens(exchange);
    EXPECT_EQ(record(result, "C0"), (std::vector<std::string>{"0001", "1"}));
    // The value typed first reaches the file as the last item; the refused "abc" left no trace.
    EXPECT_EQ(record(result, "C1"), (std::vector<std::string>{"QUANTITY", "1", "", "", "", "", "", "5"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
