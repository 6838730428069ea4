/* Helpers shared by the control libraries: the caption kept in a host string,
 * and painting into a given device context or the window's own. */
#ifndef QUORVANE_CCCONTROL_H
#define QUORVANE_CCCONTROL_H

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "cchost.h"

namespace cccontrol {

/* The export guard of the host and of each control library: runs an export's
 * body, and an allocation failure or any other exception stops at the C
 * boundary, where the export returns fail instead. */
template <class F>
typename std::invoke_result<F>::type Guarded(typename std::invoke_result<F>::type fail, F body) noexcept {
    try {
        return body();
    } catch (...) {
        return fail;
    }
}
template <class F>
void Guarded(F body) noexcept {
    try {
        body();
    } catch (...) {}
}

/* Answers WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH for a caption held in
 * *caption.  Returns false for any other message. */
inline bool captionMessage(HCTL ctl, CCHWND hwnd, HSZ *caption, uint16_t msg, uintptr_t wp, intptr_t lp,
                           intptr_t *result) {
    switch (msg) {
    case WM_SETTEXT:
        if (*caption) DestroyStringHandle(*caption);
        *caption = lp ? CreateStringHandle(CC_HIWORD(ctl), reinterpret_cast<const char *>(lp)) : 0;
        CcInvalidateRect(hwnd, nullptr, 1);
        *result = 0;
        return true;
    case WM_GETTEXT: {
        *result = 0;
        if (wp == 0 || !lp) return true;
        char *buf = reinterpret_cast<char *>(lp);
        const char *s = *caption ? DerefStringHandle(*caption) : "";
        size_t n = std::strlen(s) + 1;
        if (n > wp) n = wp;
        std::memcpy(buf, s, n);
        buf[n - 1] = 0;
        *result = (intptr_t)(n - 1);
        return true;
    }
    case WM_GETTEXTLENGTH: *result = *caption ? (intptr_t)std::strlen(DerefStringHandle(*caption)) : 0; return true;
    default: return false;
    }
}

/* WM_PAINT: paints into wp when the host passes a device context, otherwise
 * between CcBeginPaint and CcEndPaint. */
template <class Paint>
inline void paintMessage(CCHWND hwnd, uintptr_t wp, Paint paint) {
    if (wp) {
        paint((CCHDC)wp);
        return;
    }
    CCPAINTSTRUCT ps;
    CCHDC hdc = CcBeginPaint(hwnd, &ps);
    paint(hdc);
    CcEndPaint(hwnd, &ps);
}

/* The messages every drawn control with a caption and a font answers alike:
 * the caption's, WM_PAINT, CC_WM_PAINTDC, WM_SETFONT and WM_GETFONT.
 * Returns false for any other message. */
template <class Paint>
inline bool drawnControlMessage(HCTL ctl, CCHWND hwnd, HSZ *caption, CCHGDI *font, uint16_t msg, uintptr_t wp,
                                intptr_t lp, Paint paint, intptr_t *result) {
    if (captionMessage(ctl, hwnd, caption, msg, wp, lp, result)) return true;
    *result = 0;
    switch (msg) {
    case WM_PAINT: paintMessage(hwnd, wp, paint); return true;
    case CC_WM_PAINTDC: paint((CCHDC)wp); return true;
    case WM_SETFONT: *font = (CCHGDI)wp; return true;
    case WM_GETFONT: *result = *font; return true;
    default: return false;
    }
}

/* The toolbox pictures of a control library: one 24 x 22 ARGB picture per
 * id, registered with the host.  pixel(x, y, down) gives each pixel's colour;
 * down is set for the picture of the pressed button. */
constexpr int kPictureWidth = 24, kPictureHeight = 22;
template <class Pixel>
inline void registerPictures(CCHINST hinst, std::initializer_list<uint16_t> ids, uint16_t downId, Pixel pixel) {
    uint32_t px[kPictureWidth * kPictureHeight];
    for (uint16_t id : ids) {
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) px[y * kPictureWidth + x] = pixel(x, y, id == downId);
        CcRegisterBitmap(hinst, id, kPictureWidth, kPictureHeight, px);
    }
}

/* String handles inside a packed data block sit at unaligned places; these
 * reach them byte-wise.  setString frees the slot's old string first. */
inline void dropString(void *slot) {
    HSZ h;
    std::memcpy(&h, slot, sizeof h);
    if (h) DestroyStringHandle(h);
    h = 0;
    std::memcpy(slot, &h, sizeof h);
}

inline void setString(void *slot, uint16_t owner, const char *text) {
    dropString(slot);
    HSZ h = CreateStringHandle(owner, text);
    std::memcpy(slot, &h, sizeof h);
}

}  // namespace cccontrol

#endif
