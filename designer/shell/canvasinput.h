// What the user does on the route canvas: selecting node boxes and route
// labels with the mouse, double clicks, dragging labels while automatic
// arrangement is off, scrolling and zooming.
#ifndef ZELDESK_CANVASINPUT_H
#define ZELDESK_CANVASINPUT_H

#include <QObject>
#include <cstdint>
#include <functional>

#include "definition.h"
#include "routecanvas.h"
#include "settings.h"

namespace zeldesk {

class CanvasInteraction : public QObject {
    Q_OBJECT
public:
    // Shift states: 1 Shift, 2 Ctrl, 4 Alt.
    static constexpr int kCtrl = 2;

    CanvasInteraction(Definition &def, Settings &settings, RouteCanvas &canvas, QObject *parent = nullptr);

    // Selection by a press on node k or route k; Ctrl alone adds to it.
    void selectNode(int16_t k, int shift);
    void selectRoute(int16_t k, int shift);
    // A press on the background; Ctrl alone keeps the selection.
    void pressBackground(int shift);
    // Double clicks: k becomes the only selected node (route), then the
    // node (route) command runs.
    void doubleClickNode(int16_t k);
    void doubleClickRoute(int16_t k);
    std::function<void()> nodeCommand, routeCommand;

    // Drops label e at canvas point (x, y) in twips: it moves unless a label,
    // a scroll bar or nothing of the canvas lies under the point.
    void dropLabel(LabelElement &e, float x, float y);
    bool dragging() const { return drag_ != nullptr; }

    // Scroll bar values changed: everything moves by the difference.
    void scrollHorizontal(int value);
    void scrollVertical(int value);
    // The last positions back to the origin (start-up).
    void resetScrollPositions() { lastH_ = lastV_ = 0; }

    // Drag mode of the templates: 0 arrangement on (no dragging), 1 off.
    int dragMode() const;
    // Toggles automatic arrangement; returns the new drag mode.
    int toggleArrangement();
    // 100, 75 or 50 percent.
    void zoom(int16_t rate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLabelEvent(bool node, int index, int event, int button, int shift, int x, int y);
    void applyLook();
    void moveEverything(float dx, float dy);
    bool onLabelOrBar(float x, float y) const;

    Definition &def_;
    Settings &settings_;
    RouteCanvas &canvas_;
    int lastH_ = 0, lastV_ = 0;  // wide: a long route needs more than 16 bits
    LabelElement *drag_ = nullptr;
};

}  // namespace zeldesk

#endif
