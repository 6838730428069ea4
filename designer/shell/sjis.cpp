/*
 * Converts between CP932 bytes and QString by wrapping the cchost converters in standard string
 * types.
 */
#include "sjis.h"

#include "cchost_qt.h"

namespace zeldesk {

QString fromSjis(std::string_view bytes) {
    // A default-constructed view has a null data pointer, so "" is passed instead.
    return cchost::fromSjis(bytes.data() ? bytes.data() : "", static_cast<int>(bytes.size()));
}

std::string toSjis(const QString &text) {
    const QByteArray b = cchost::toSjis(text);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace zeldesk
