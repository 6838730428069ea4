// What the dialog tests share: the application, steps run inside a modal
// dialog, finding widgets, the texts of the messages asked, and the records
// a definition is built from.
#ifndef ZELDESK_DIALOGS_TESTS_DIALOGTEST_H
#define ZELDESK_DIALOGS_TESTS_DIALOGTEST_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "definition.h"
#include "doubles.h"
#include "fixedtext.h"
#include "qtapp.h"

namespace zeldesk::dialogtest {

using cchost::testing::app;

// The first member of a harness, so that the application exists before
// any widget does.
struct AppFirst {
    AppFirst() { app(); }
};

// Runs step inside the next modal dialog's event loop.
inline void inModal(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// The child of parent named name; a failure when there is none.
template <class T>
T *child(const QObject *parent, const char *name) {
    T *w = parent->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The texts of the messages asked so far, each cut to its first n bytes.
inline std::vector<std::string> texts(const zeldesk::testing::ScriptedMessageBoxes &messages,
                                      std::size_t n = std::string::npos) {
    std::vector<std::string> t;
    for (const auto &a : messages.asked) t.push_back(a.text.substr(0, n));
    return t;
}

// One typed key: its text, or Backspace for "\b".
inline void key(QWidget *w, const QString &text) {
    QKeyEvent ev(QEvent::KeyPress, text == "\b" ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &ev);
}

// A key with its modifiers, as the keyboard sends it (Tab is "\t",
// Ctrl+A "\x01").
inline void press(QWidget *w, int code, Qt::KeyboardModifiers mods, const QString &text) {
    QKeyEvent ev(QEvent::KeyPress, code, mods, text);
    QApplication::sendEvent(w, &ev);
}

// Makes w the active window, so that it has a focus to move.
inline void activeWindow(QWidget *w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

// A left click at p in w, press and release, as the mouse does it (the
// press moves the focus first).
inline void clickAt(QWidget *w, QPoint p) {
    // The application moves the focus only for presses from the window
    // system; do what it does.
    for (QWidget *f = w; f; f = f->isWindow() ? nullptr : f->parentWidget())
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
    const QPointF at(p), global(w->mapToGlobal(p));
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}
inline void click(QWidget *w) { clickAt(w, w->rect().center()); }
// A click on row of a list, then the events that follow it.
inline void clickRow(QListWidget *list, int row) {
    clickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    QApplication::processEvents();
}

// A node of kind type named comment; an approver ("P") also gets its person
// record, of the same name, under supervisor manager.
inline void addNode(Definition &d, const char *type, const char *comment, const char *manager = "") {
    d.AddNodeRecord();
    FmdNodeDef &n = d.NodeDefs(d.NodeDefs.count());
    setField(n.szNodeType, type);
    setField(n.szComment, comment);
    if (type[0] != 'P') return;
    d.AddPersonRecord();
    FmdPersonDef &p = d.PersonDefs(d.PersonDefs.count());
    std::memcpy(n.szNodeIs, p.szPersonName, sizeof n.szNodeIs);
    setField(p.szComment, comment);
    setField(p.szManageOf, manager);
}

struct FieldSpec {
    const char *id, *type, *label;
    int16_t width = 0;
    const char *from = "", *to = "";
};

// A field of array size 1.
inline void addField(Definition &d, const FieldSpec &s) {
    d.AddFieldRecord();
    FmdFieldDef &f = d.FieldDefs(d.FieldDefs.count());
    setField(f.szFieldName, s.id);
    setField(f.szType, s.type);
    setField(f.szComment, s.label);
    setField(f.szFromValue, s.from);
    setField(f.szToValue, s.to);
    f.sWidth = s.width;
    f.sArraySize = 1;
}

}  // namespace zeldesk::dialogtest

#endif
