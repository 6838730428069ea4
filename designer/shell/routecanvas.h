// The route canvas of the main window: hosted node boxes and route labels,
// the lines, arrow wings and loops between them, and the procedures that
// size, place, caption and colour them from the definition and settings.
// Geometry is kept in twips; the controls get it in pixels.
#ifndef ZELDESK_ROUTECANVAS_H
#define ZELDESK_ROUTECANVAS_H

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "cchost.h"
#include "definition.h"
#include "settings.h"

class QScrollBar;
namespace cchost {
class ControlWidget;
}

namespace zeldesk {

struct LabelElement {
    cchost::ControlWidget *widget = nullptr;
    HCTL ctl = 0;
    float left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
};

struct LineElement {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0;
    int borderWidth = 1;
    bool visible = false;
};

struct ShapeElement {
    float left = 0, top = 0, width = 0, height = 0;
    uint32_t colour = 0;
    int shape = 0;  // 2: oval
    int borderWidth = 1;
    bool visible = false;
};

class RouteCanvas : public QWidget, public CanvasElements {
    Q_OBJECT
public:
    // The diagram controls must be loaded (loadDiagramControls).
    RouteCanvas(Definition &def, Settings &settings, QWidget *parent = nullptr);
    ~RouteCanvas() override;

    void createElement(CanvasFamily family, int16_t index) override;
    void removeElement(CanvasFamily family, int16_t index) override;
    void setCaption(const std::string &caption) override;
    std::function<void(const std::string &)> onCaption;

    // index <= 0: every node (route).
    void PlaceNodes(int16_t index);
    void DrawRoutes(int16_t index);
    void DrawRouteLines();
    void ApplyLabelColours();
    void ApplyLabelFonts();

    // Element index of a family; nullptr when it does not exist.  Element 0
    // of the label families is the hidden template.
    LabelElement *NodeLabel(int i);
    LabelElement *ControlLabel(int i);
    LineElement *Line(int which, int i);  // which: 1..4
    ShapeElement *Circle1(int i);
    QScrollBar *HScroll1() const { return hscroll_; }
    QScrollBar *VScroll1() const { return vscroll_; }
    uint32_t backColour() const { return back_; }

    // Moves and sizes a label (twips).
    void placeLabel(LabelElement &e, float left, float top, float width, float height);

signals:
    // A host event (CC_EV_...) of node box (node true) or route label index;
    // x and y in twips within the label.
    void labelEvent(bool node, int index, int event, int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    std::unique_ptr<LabelElement> makeLabel(const char *className, bool visible);
    // Sizes both bars from the drawing; with mayShrink false a range never
    // ends below its bar's value, so nothing scrolls.
    void updateScrollRanges(bool mayShrink);
    void routeLines(int16_t k);
    void hideRouteLines(int16_t k);
    void forwardHostEvent(cchost::ControlWidget *w, int event, int button, int shift, int x, int y);

    Definition &def_;
    Settings &settings_;
    CCHWND form_ = 0;
    std::vector<std::unique_ptr<LabelElement>> nodes_, routes_;
    std::vector<std::unique_ptr<LineElement>> lines_[4];
    std::vector<std::unique_ptr<ShapeElement>> circles_;
    QScrollBar *hscroll_, *vscroll_;
    uint32_t back_ = 0xFFFFFF;
};

// Twips to pixels and back.
int twipsToPixels(float twips);

}  // namespace zeldesk

#endif
