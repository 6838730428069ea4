// The About box (VERSION, caption "About Form Definition Program").  A press
// on its text lines with Shift and Ctrl held (and nothing else) reveals the
// Debug menu; any other press hides it.
#ifndef ZELDESK_VERSION_H
#define ZELDESK_VERSION_H

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace zeldesk {

class VERSION : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "About Form Definition Program";
    static constexpr Qt::KeyboardModifiers kRevealKeys = Qt::ShiftModifier | Qt::ControlModifier;

    // showDebug(true) reveals the Debug menu, showDebug(false) hides it.
    VERSION(QWidget *mainWindow, std::function<void(bool)> showDebug);

    void showModal();

    QLabel *Picture1;
    QGroupBox *Frame1;
    QLabel *Label1[2];
    QPushButton *C_OK;

public slots:
    void on_C_OK_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(bool)> showDebug_;
};

}  // namespace zeldesk

#endif
