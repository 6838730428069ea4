// Shift-JIS (CP932) <-> QString through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cchost_qt.h"

namespace cchost {
namespace {

std::string convert(const char *to, const char *from, const char *in, size_t len) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return std::string(in, len);
    std::string out;
    out.resize(len * 4 + 16);
    char *src = const_cast<char *>(in);
    size_t srcLeft = len;
    char *dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != (size_t)-1)
            break;
        if (errno == E2BIG) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // An invalid or cut sequence: skip one byte and mark it.
        ++src;
        --srcLeft;
        if (dstLeft < 4)
            break;
        if (std::strcmp(to, "UTF-8") == 0) {
            std::memcpy(dst, "\xEF\xBF\xBD", 3); // U+FFFD
            dst += 3;
            dstLeft -= 3;
        } else {
            *dst++ = '?';
            --dstLeft;
        }
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

} // namespace

QString fromSjis(const char *text, int len) {
    if (!text)
        return QString();
    size_t n = len < 0 ? std::strlen(text) : (size_t)len;
    std::string u = convert("UTF-8", "CP932", text, n);
    return QString::fromUtf8(u.data(), (qsizetype)u.size());
}

QByteArray toSjis(const QString &text) {
    QByteArray u = text.toUtf8();
    std::string s = convert("CP932", "UTF-8", u.constData(), (size_t)u.size());
    return QByteArray(s.data(), (qsizetype)s.size());
}

} // namespace cchost
