// C++ side of the host: Shift-JIS helpers, offscreen and recording device
// contexts, and the widget that shows one control.
#ifndef QUORVANE_CCHOST_QT_H
#define QUORVANE_CCHOST_QT_H

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "cchost.h"

class QImage;
class QPainter;

namespace cchost {

// The one pair of text helpers: Shift-JIS (CP932) bytes <-> QString.
QString fromSjis(const char *text, int len = -1);
QByteArray toSjis(const QString &text);

// A DC drawing on an image (the painter is closed by CcDeleteDC) or on a
// painter owned by the caller.
CCHDC createImageDc(QImage &image);
CCHDC createPainterDc(QPainter &painter, int cx, int cy);

// What a recording DC saw.
enum class OpKind { Line, Rectangle, RoundRect, Ellipse, Polygon, FillRect, TextOut, DrawText, Bitmap };
struct Op {
    OpKind kind = OpKind::Line;
    std::vector<CCPOINT> pts;  // Line: from, to; Polygon: the vertices
    CCRECT rect{};             // shapes, FillRect, DrawText
    int ew = 0, eh = 0;        // RoundRect corner ellipse
    std::string text;          // TextOut, DrawText (bytes as given)
    uint32_t flags = 0;        // DrawText flags, TextOut alignment
    CCHGDI pen = 0, brush = 0, font = 0;
    CCLOGFONT logFont{};  // description of the selected font (none: zero)
    int penStyle = 0, penWidth = 0;
    CCCOLOR penColor = 0;
    bool brushNull = false;
    CCCOLOR brushColor = 0;
    int fillMode = 0, bkMode = 0;
    CCCOLOR textColor = 0;
};
const std::vector<Op> &recordedOps(CCHDC hdc);
void clearRecording(CCHDC hdc);

// Shows one control instance and turns paint, mouse, double-click and resize
// into its messages; the control's host events are also emitted as a signal.
// The widget owns the control and destroys it with itself.
class ControlWidget : public QWidget {
    Q_OBJECT
public:
    ControlWidget(HCTL ctl, QWidget *parent = nullptr);
    ~ControlWidget() override;
    // Creates the control under form and a widget for it; nullptr on failure.
    static ControlWidget *create(const char *className, CCHWND form, QWidget *parent, int x, int y, int cx, int cy);
    HCTL control() const { return ctl_; }
    void detach() { ctl_ = 0; }
    void raiseHostEvent(int event, const CCEVENTARGS &args);

signals:
    void hostEvent(int event, int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    void sendMouse(uint16_t msg, QMouseEvent *e);
    HCTL ctl_;
};

}  // namespace cchost

#endif
