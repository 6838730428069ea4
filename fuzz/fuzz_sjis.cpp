// Arbitrary bytes as Shift-JIS text: decode, encode back, measure and draw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cchost.h"
#include "cchost_qt.h"

// Converts the input from Shift-JIS and back, then measures and draws the same bytes on a
// recording context.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    QString s = cchost::fromSjis(text.data(), (int)text.size());
    QByteArray back = cchost::toSjis(s);
    (void)back;
    static CCHDC dc = CcCreateRecordingDC(100, 40);
    CCRECT rc{2, 12, 78, 28};
    CCSIZE ext;
    CcGetTextExtent(dc, text.c_str(), -1, &ext);
    CcDrawText(dc, text.c_str(), (int32_t)text.size(), &rc, 0x25);
    CcTextOut(dc, 5, 5, text.c_str(), -1);
    // The context is static, so what this input recorded would otherwise pile up from run to run.
    cchost::clearRecording(dc);
    return 0;
}
