#include "sjis.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace zeldesk {

namespace {

// Converts with iconv; an invalid or unconvertible input sequence becomes
// the replacement bytes and conversion goes on after it.
std::string convert(const char *to, const char *from, std::string_view in, std::string_view replacement,
                    std::size_t unit) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    std::vector<char> buf(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char *dst = buf.data();
        std::size_t room = buf.size();
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf.data(), dst - buf.data());
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            out.append(replacement);
            std::size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

QString fromSjis(std::string_view bytes) {
    std::string u8 = convert("UTF-8", "CP932", bytes, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(u8.data(), static_cast<qsizetype>(u8.size()));
}

std::string toSjis(const QString &text) {
    const std::wstring wide = text.toStdWString();
    return convert("CP932", "WCHAR_T",
                   std::string_view(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t)), "?",
                   sizeof(wchar_t));
}

}  // namespace zeldesk
