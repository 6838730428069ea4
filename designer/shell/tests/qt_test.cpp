/*
 * Checks the error dialog, text conversion to and from Shift-JIS bytes, and the splitting of file
 * dialog filters. The dialog test builds a Harness, attaches the dialog to its report as the view,
 * then raises an API error and reads the labels back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "doubles.h"
#include "errorinfo.h"
#include "qtservices.h"
#include "sjis.h"
#include "qtapp.h"

using namespace zeldesk;

namespace {

using cchost::testing::app;

struct Harness {
    // Members are built in declaration order, so this one creates the application before the
    // QWidget below; Qt aborts when a widget is made without one.
    struct AppFirst {
        AppFirst() { app(); }
    } appFirst;
    BoundZeldLib zeld;
    zeldesk::testing::ScriptedMessageBoxes boxes;
    ErrorReport report{zeld, boxes};
    QWidget main;
    Harness() { main.setGeometry(100, 100, 900, 600); }
};

TEST(ErrorInfo, ShowsTheFiveLinesAndHidesOnOk) {
    Harness h;
    ErrorInfo dlg(h.report, &h.main);
    h.report.setView(&dlg);
    EXPECT_EQ(dlg.objectName(), "ErrorInfo");
    EXPECT_EQ(dlg.windowTitle(), "Error Information");
    auto labels = dlg.findChildren<QLabel *>("ErrorText");
    ASSERT_EQ(labels.size(), 5);
    auto *ok = dlg.findChild<QPushButton *>("C_OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(dlg.ErrorText(0)->font().fixedPitch());

    bool wasVisible = false;
    // A zero timer fires only once an event loop runs, so the click lands while ReportApiError is
    // showing the dialog and ends that wait.
    QTimer::singleShot(0, [&] {
        wasVisible = dlg.isVisible();
        ok->click();
    });
    h.report.ReportApiError("Open", "ZELIVBOpen", 11, 5, "x/y.c", 42);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dlg.isVisible());
    const char *expected[] = {"API   : ZELIVBOpen", "RC    : 11", "errno : 5", "file  : y.c", "line  : 42"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.ErrorText(i)->text().toStdString(), expected[i]);
        EXPECT_EQ(dlg.ErrorText(i)->property("index").toInt(), i);
    }
    // Centred over the main window.
    QPoint centre = dlg.frameGeometry().center();
    EXPECT_NEAR(centre.x(), h.main.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), h.main.frameGeometry().center().y(), 2);
}

TEST(Sjis, RoundTripsJapaneseAndReplacesTheRest) {
    app();
    const std::string sjis = "\x93\xfa\x96\x7b ABC";  // 日本 ABC
    QString q = fromSjis(sjis);
    EXPECT_EQ(q, QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac ABC"));
    EXPECT_EQ(toSjis(q), sjis);
    // The emoji takes two UTF-16 units in a QString, yet gives a single question mark.
    EXPECT_EQ(toSjis(QString::fromUtf8("a\xf0\x9f\x98\x80z")), "a?z");  // no emoji in CP932
    EXPECT_EQ(fromSjis("a\x81").size(), 2);                             // a cut character still decodes
}

TEST(QtFileDialogService, FiltersBecomeQtNameFilters) {
    // Only the description of each description|pattern pair is kept, with its leading blank
    // trimmed.
    EXPECT_EQ(QtFileDialogService::nameFilters("Form Definition (*.FMD)|*.FMD| All Files (*.*)|*.*||"),
              (QStringList{"Form Definition (*.FMD)", "All Files (*.*)"}));
    EXPECT_EQ(QtFileDialogService::nameFilters("Form Definition (*.FMD)|*.FMD||"),
              (QStringList{"Form Definition (*.FMD)"}));
}

}  // namespace
