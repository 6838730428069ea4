// The number scheme typed into RegistForm: its checks and the room a
// prefix has next to the server ID.
#include <algorithm>

#include "registration.h"
#include "registration_int.h"
#include "registform.h"
#include "sjis.h"

namespace zeldesk {

namespace {

constexpr std::size_t kPatternWidth = 19;  // the server's pattern with the server ID
// The single-byte katakana of Shift-JIS, 0xA1 to 0xDF.
constexpr unsigned char kHalfKanaFirst = 161, kHalfKanaLast = 223;

// Leading digits of a range text as a number (an empty text is 0).
unsigned long long rangeValue(const std::string &s) {
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

}  // namespace

using namespace reg;

// Gives the most bytes a prefix may take with this server ID. The result turns negative for an ID
// longer than the pattern allows, and PrefixFits then refuses even an empty prefix.
int Registration::PrefixRoom(const std::string &serverId) {
    // The server builds its pattern from prefix, server ID and the
    // conversion ("%0", one digit, "ld").
    const int conversion = static_cast<int>(numberFormat("", "9").size());
    // With a conversion of 5 bytes and an ID of 3, the pattern leaves 19 - 5 - 3 = 11 bytes. The
    // other limit, kNumberWidth - 1, keeps a byte of the number free for at least one digit.
    return std::min(kNumberWidth - 1, static_cast<int>(kPatternWidth) - conversion - static_cast<int>(serverId.size()));
}

bool Registration::PrefixFits(const std::string &serverId, const std::string &prefix) {
    return static_cast<int>(prefix.size()) <= PrefixRoom(serverId);
}

// Walks the text by character, not by byte. An empty prefix passes.
bool Registration::PrefixCharactersOk(const std::string &prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto c = static_cast<unsigned char>(prefix[i]);
        // The second byte of a double-byte character is skipped unchecked, because it can lie in
        // the katakana range: 0x83 0xBF passes where 0xBF alone is refused. A lead byte with
        // nothing after it is half a character and fails.
        if (isSjisLead(c)) {
            if (++i == prefix.size()) return false;
            continue;
        }
        // A "%" would start a conversion of its own in the server's pattern.
        if (c < 0x20 || c == 0x7F || c == '%' || (c >= kHalfKanaFirst && c <= kHalfKanaLast)) return false;
    }
    return true;
}

// Returns the first fault found. The digit count is checked first because the room and range
// checks use it as their width.
Registration::SchemeFault Registration::CheckNumberScheme(const Scheme &s) const {
    const std::string digits = trimBlanks(s.digits);
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return SchemeFault::Digits;
    const std::size_t width = static_cast<std::size_t>(digits[0] - '0');

    const std::string prefix = storedPrefix(s.prefix);
    if (!PrefixCharactersOk(prefix)) return SchemeFault::Prefix;
    if (!PrefixFits(fieldText(ctx_.session.CurrentServerID), prefix)) return SchemeFault::Length;
    // Separate from the pattern check above: here the finished number, prefix and digits together,
    // must fit kNumberWidth.
    if (static_cast<int>(prefix.size() + width) > kNumberWidth) return SchemeFault::Room;

    const std::string from = trimBlanks(s.from), to = trimBlanks(s.to);
    // A limit needs 1 to width digits and nothing else. With width 3, "001" and "999" pass, while
    // "1000", "-1" and an empty text fail.
    auto number = [width](const std::string &t) {
        return !t.empty() && t.size() <= width && t.find_first_not_of("0123456789") == std::string::npos;
    };
    // Equal limits are accepted and give a range of one number.
    if (!number(from) || !number(to) || rangeValue(from) > rangeValue(to)) return SchemeFault::Range;
    return SchemeFault::None;
}

// Keeps the fault in schemeFault_ as well as showing its message, so it can still be read after
// the call.
bool Registration::schemeAccepted(const Scheme &scheme) {
    const std::string caption = RegistForm::kCaption;
    schemeFault_ = CheckNumberScheme(scheme);
    switch (schemeFault_) {
    case SchemeFault::None: break;
    case SchemeFault::Range:
        ctx_.ask(caption, "ZEL6513 Incorrect values are specified in the allowable range field.", MsgButtons::Ok,
                 MsgIcon::Exclamation);
        return false;
    case SchemeFault::Digits:
        ctx_.ask(caption, "ZEL6525 A value from 1 to 9 can be specified as the size of a numeric field.",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    // The limit in the text comes from the same PrefixRoom call that made the check fail, so the
    // two agree.
    case SchemeFault::Length: {
        const std::string server = fieldText(ctx_.session.CurrentServerID);
        ctx_.ask(caption,
                 "ZEL6590 The characters to be used can take at most " + std::to_string(PrefixRoom(server)) +
                     " bytes with the server ID " + server + ".",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    case SchemeFault::Prefix:
        // A pasted prefix can hold what its keys refuse.
        ctx_.ask(caption,
                 "ZEL6593 The characters to be used cannot contain \"%\", half-width katakana or control characters.",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    case SchemeFault::Room:
        ctx_.ask(caption,
                 "ZEL6594 The characters to be used and the number of digits can take at most " +
                     std::to_string(kNumberWidth) + " bytes together.",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace zeldesk
