// What the two controls of the route canvas share: the library entries, the
// window procedure and the toolbox pictures (a grey shape on a light ground
// inside a black edge, darker when pressed).
#ifndef ZEL_DIAGRAM_DIAGRAMCTL_H
#define ZEL_DIAGRAM_DIAGRAMCTL_H

#include <cstdint>
#include <initializer_list>

#include "cccontrol.h"
#include "cchost.h"

namespace diagram {

// One control library: its model and its pictures first, first + 1
// (pressed), first + 3 and first + 6, whose shape(x, y) says which pixels
// the shape covers.
struct Library {
    const CCMODEL *model;
    uint16_t firstPicture;
    bool (*shape)(int x, int y);
    CCHINST hinst = 0;

    // LIBMAIN.
    int16_t load(CCHINST h) {
        hinst = h;
        uint16_t f = firstPicture;
        cccontrol::registerPictures(
            h, {f, uint16_t(f + 1), uint16_t(f + 3), uint16_t(f + 6)}, uint16_t(f + 1), [&](int x, int y, bool down) {
                bool edge = x == 0 || y == 0 || x == cccontrol::kPictureWidth - 1 || y == cccontrol::kPictureHeight - 1;
                if (edge) return 0xFF000000u;
                if (!shape(x, y)) return 0xFFC0C0C0u;
                return down ? 0xFF404040u : 0xFF808080u;
            });
        return 1;
    }
    // VBINITCC.
    int16_t registerModel() const { return RegisterControlModel(hinst, model); }
};

// A property of the control's own that is a 16-bit word of its data block.
template <class Data>
struct WordProperty {
    uintptr_t index;
    int16_t Data::*word;
};

// The window procedure: a control without a data block goes to the default
// procedure; the caption, paint and font messages are answered for the
// block's caption and font; a set of one of the words takes the low word and
// repaints; the default procedure answers the rest.
template <class Data>
intptr_t controlProc(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp, void (*paint)(HCTL, CCHWND, CCHDC),
                     std::initializer_list<WordProperty<Data>> words) {
    Data *d = static_cast<Data *>(DerefControl(ctl));
    if (!d) return DefaultControlProc(ctl, hwnd, msg, wp, lp);
    intptr_t result;
    if (cccontrol::drawnControlMessage(
            ctl, hwnd, &d->caption, &d->font, msg, wp, lp, [&](CCHDC hdc) { paint(ctl, hwnd, hdc); }, &result))
        return result;
    if (msg == CC_WM_SETPROPERTY)
        for (const WordProperty<Data> &p : words)
            if (wp == p.index) {
                d->*p.word = (int16_t)(lp & 0xFFFF);
                CcInvalidateRect(hwnd, nullptr, 1);
                return 0;
            }
    return DefaultControlProc(ctl, hwnd, msg, wp, lp);
}

}  // namespace diagram

#endif
