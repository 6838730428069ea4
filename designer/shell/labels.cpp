/*
 * Loads the control libraries and wraps the host's property calls in typed functions. Setters
 * first read the current value through the matching getter and skip the write when nothing would
 * change, except setCaption, which writes each time. String properties come back as handles, which
 * takeText copies and frees.
 */
#include "labels.h"

#include <cmath>

namespace zeldesk {

std::string loadDiagramControls() {
    // The static initialiser runs once, so a failure is remembered too and later calls return the
    // same text without trying again. Loading stops at the first library that fails.
    static std::string error = [] {
        CcSetHostMode(2);
        for (const char *lib : {kNodeDrawLibrary, kEventDrawLibrary})
            if (CcLoadControlLibrary(lib, 1) == 0) return std::string(CcLoadError());
        return std::string();
    }();
    return error;
}

namespace label {

namespace {
// Takes over the handle: the text is copied out before the handle is destroyed, so h must not be
// used afterwards.
std::string takeText(HCTL c, intptr_t h) {
    std::string s = DerefStringHandle(static_cast<HSZ>(h));
    DestroyStringHandle(static_cast<HSZ>(h));
    (void)c;
    return s;
}
intptr_t getStd(HCTL c, int16_t n) {
    intptr_t v = 0;
    CcGetStdProperty(c, n, &v);
    return v;
}
}  // namespace

void setCaption(HCTL c, const std::string &text) { CcSetStdProperty(c, CC_STD_CAPTION, (intptr_t)text.c_str()); }

std::string caption(HCTL c) { return takeText(c, getStd(c, CC_STD_CAPTION)); }

void setColours(HCTL c, uint32_t back, uint32_t fore) {
    if (backColour(c) != back) CcSetStdProperty(c, CC_STD_BACKCOLOR, back);
    if (foreColour(c) != fore) CcSetStdProperty(c, CC_STD_FORECOLOR, fore);
}

uint32_t backColour(HCTL c) { return static_cast<uint32_t>(getStd(c, CC_STD_BACKCOLOR)); }
uint32_t foreColour(HCTL c) { return static_cast<uint32_t>(getStd(c, CC_STD_FORECOLOR)); }

void setFont(HCTL c, const FontChoice &f) {
    // One differing attribute causes all four to be written.
    if (font(c) == f) return;
    CcSetStdProperty(c, CC_STD_FONTNAME, (intptr_t)f.name.c_str());
    // Sizes travel as hundredths: 9.75 is sent as 975 and font divides it back. The lower bound
    // keeps a size of zero from being sent as 0.
    CcSetStdProperty(c, CC_STD_FONTSIZE, std::max(1L, std::lround(f.size * 100)));
    CcSetStdProperty(c, CC_STD_FONTBOLD, f.bold ? -1 : 0);
    CcSetStdProperty(c, CC_STD_FONTITALIC, f.italic ? -1 : 0);
}

FontChoice font(HCTL c) {
    FontChoice f;
    f.name = takeText(c, getStd(c, CC_STD_FONTNAME));
    f.size = static_cast<double>(getStd(c, CC_STD_FONTSIZE)) / 100.0;
    f.bold = getStd(c, CC_STD_FONTBOLD) != 0;
    f.italic = getStd(c, CC_STD_FONTITALIC) != 0;
    return f;
}

void setVisible(HCTL c, bool v) {
    if (visible(c) != v) CcSetStdProperty(c, CC_STD_VISIBLE, v ? -1 : 0);
}

bool visible(HCTL c) { return getStd(c, CC_STD_VISIBLE) != 0; }

void setProperty(HCTL c, const char *name, int16_t value) {
    if (property(c, name) != value) CcSetProperty(c, CcFindProperty(c, name), 0, value);
}

int16_t property(HCTL c, const char *name) {
    intptr_t v = 0;
    CcGetProperty(c, CcFindProperty(c, name), 0, &v);
    return static_cast<int16_t>(v);
}

}  // namespace label
}  // namespace zeldesk
