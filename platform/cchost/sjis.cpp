// Shift-JIS (CP932) <-> QString through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cchost_qt.h"

namespace cchost {
namespace {

// Converts with iconv; an invalid, cut or unconvertible input unit becomes the
// replacement bytes and conversion goes on after it.
std::string convert(const char *to, const char *from, std::string_view in, std::string_view replacement, size_t unit) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return std::string();
    std::string out;
    std::vector<char> buf(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char *dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf.data(), dst - buf.data());
        if (r == (size_t)-1) {
            if (errno == E2BIG) continue;
            out.append(replacement);
            size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

QString fromSjis(const char *text, int len) {
    if (!text) return QString();
    size_t n = len < 0 ? std::strlen(text) : (size_t)len;
    std::string u = convert("UTF-8", "CP932", std::string_view(text, n), "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(u.data(), (qsizetype)u.size());
}

// Characters CP932 cannot carry become "?", one for each character.
QByteArray toSjis(const QString &text) {
    const std::wstring wide = text.toStdWString();
    std::string s =
        convert("CP932", "WCHAR_T",
                std::string_view(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t)), "?",
                sizeof(wchar_t));
    return QByteArray(s.data(), (qsizetype)s.size());
}

}  // namespace cchost
