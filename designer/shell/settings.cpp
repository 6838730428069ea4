/*
 * Reads and writes the designer's INI values in two steps: a setter fills the shared key and
 * default buffers, then one read or write acts on them. Each setter call overwrites the buffers,
 * so nothing else may set a key between the two steps. Text reads fall back to gIniDefault, while
 * number and flag reads take their fallback as an argument and ignore that buffer. The bulk
 * readers swap missing, unparsable or out-of-range numbers for defaults before storing them in the
 * public members; route type names go into a cache instead.
 */
#include "settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "fixedtext.h"

namespace zeldesk {

Settings::Settings(std::string iniPath) : file_(std::move(iniPath)) {}

void Settings::SetIniKey(std::string_view key) { gIniKey = trimBlanks(key); }

// readText and writeValue both use gIniDefault, so call this before either. SetIniKey alone leaves
// the default of an earlier key in place.
void Settings::SetIniKeyAndDefault(std::string_view key, std::string_view def) {
    gIniKey = trimBlanks(key);
    gIniDefault = trimBlanks(def);
}

const std::string &Settings::readText() {
    // The returned reference is to gIniValue, which the next readText overwrites, so a caller must
    // copy what it wants to keep.
    gIniValue = file_.GetPrivateProfileString(kSection, gIniKey, gIniDefault, 256);
    return gIniValue;
}

int Settings::readInteger(int def) {
    auto v = file_.lookup(kSection, gIniKey);
    if (!v) return def;
    auto n = ProfileFile::leadingInteger(*v);
    return n ? static_cast<int>(*n) : def;
}

double Settings::readNumber(double def) {
    auto v = file_.lookup(kSection, gIniKey);
    if (!v) return def;
    return parseNumber(*v).value_or(def);
}

bool Settings::readFlag(bool def) {
    auto v = file_.lookup(kSection, gIniKey);
    if (!v) return def;
    return parseFlag(*v).value_or(def);
}

int Settings::writeValue() { return file_.WritePrivateProfileString(kSection, gIniKey, gIniDefault); }

std::string Settings::numberText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // Negative zero prints as "-0"; this makes it " 0", the same as plain zero.
    if (s == "-0") s = "0";
    return v >= 0 || s == "0" ? " " + s : s;
}

// Takes the number at the start of the text and ignores what follows it: " 12.5pt" gives 12.5. At
// least one digit is needed before any exponent, so "-" and "." give nullopt.
std::optional<double> Settings::parseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        std::size_t k = j;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        // An exponent counts only if it has a digit. For "2e+" i stays before the "e" and the
        // result is 2.
        if (k > j) i = k;
    }
    std::string prefix(text.substr(start, i - start));
    double v = std::strtod(prefix.c_str(), nullptr);
    // "1e999" overflows to infinity; refusing it here makes readNumber return its default.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> Settings::parseFlag(std::string_view text) {
    std::string t = trimBlanks(text);
    if (strcasecmp(t.c_str(), "True") == 0) return true;
    if (strcasecmp(t.c_str(), "False") == 0) return false;
    // Any non-zero number counts as true, so "-1" is true and "0" is false.
    if (auto n = parseNumber(t)) return *n != 0;
    return std::nullopt;
}

void Settings::ReadLayoutSizes() {
    struct {
        const char *key;
        int16_t *i;
        float *f;
        int def;
    } keys[] = {{"NodeLabelWidth", &NodeLabelWidth, nullptr, 1000},
                {"NodeLabelHeight", &NodeLabelHeight, nullptr, 900},
                {"ControlWidth", &ControlWidth, nullptr, 1100},
                {"ControlHeight", &ControlHeight, nullptr, 700},
                {"XOffset", nullptr, &XOffset, 700},
                {"YOffset", nullptr, &YOffset, 500},
                {"XSpace", nullptr, &XSpace, 300},
                {"YSpace", nullptr, &YSpace, 1500}};
    for (auto &k : keys) {
        SetIniKey(k.key);
        int v = readInteger(k.def);
        // The range is that of int16_t, so the cast below cannot change the value: 70000 for
        // NodeLabelWidth gives 1000. The float sizes go through the same limits and are read as
        // whole numbers too.
        if (v < -32768 || v > 32767) v = k.def;
        if (k.i) *k.i = static_cast<int16_t>(v);
        else *k.f = static_cast<float>(v);
    }
}

void Settings::ReadAppearance(const Appearance &d) {
    auto colour = [this](const char *key, uint32_t def) {
        SetIniKey(key);
        double v = readNumber(def);
        // The check comes before the cast because converting a negative or too large double to
        // uint32_t is undefined. A fraction within range is cut off: 255.9 gives 255.
        if (v < 0 || v > 0xFFFFFF) return def;
        return static_cast<uint32_t>(v);
    };
    look.ActiveNodeControlBC = colour("ActiveControlBC", d.ActiveNodeControlBC);
    look.ActiveNodeControlFC = colour("ActiveControlFC", d.ActiveNodeControlFC);
    look.ActiveNodeLabelBC = colour("ActiveNodeLabelBC", d.ActiveNodeLabelBC);
    look.ActiveNodeLabelFC = colour("ActiveNodeLabelFC", d.ActiveNodeLabelFC);
    look.NodeLabelBC = colour("NodeLabelBC", d.NodeLabelBC);
    look.NodeLabelFC = colour("NodeLabelFC", d.NodeLabelFC);
    look.ColtrolBC = colour("ControlBC", d.ColtrolBC);
    look.ControlFC = colour("ControlFC", d.ControlFC);
    look.LineColor = colour("LineColor", d.LineColor);
    look.ActiveLineColor = colour("ActiveLineColor", d.ActiveLineColor);
    look.FormColor = colour("FormColor", d.FormColor);

    struct {
        const char *prefix;
        FontChoice Appearance::*font;
    } fonts[] = {{"NodeLabel", &Appearance::NodeLabelFont},
                 {"ControlLabel", &Appearance::ControlLabelFont},
                 {"ActiveNodeLabel", &Appearance::ActiveNodeLabelFont},
                 {"ActiveControlLabel", &Appearance::ActiveControlLabelFont}};
    for (auto &f : fonts) {
        const FontChoice &def = d.*f.font;
        FontChoice &out = look.*f.font;
        std::string p = f.prefix;
        SetIniKeyAndDefault(p + "FontName", def.name);
        out.name = trimBlanks(readText());
        if (out.name.empty()) out.name = def.name;
        SetIniKey(p + "FontSize");
        out.size = readNumber(def.size);
        // Both limits are excluded, so a size of 0 or 1000 falls back to the sample's size.
        if (!(out.size > 0 && out.size < 1000)) out.size = def.size;
        SetIniKey(p + "FontBold");
        out.bold = readFlag(def.bold);
        SetIniKey(p + "FontItalic");
        out.italic = readFlag(def.italic);
    }
}

std::string Settings::ReadRouteTypeNames(int16_t n) {
    static constexpr const char *kKeys[] = {"EventName1", "EventName2", "EventName3"};
    static constexpr const char *kDefaults[] = {"Issue", "Approve", "Reject"};
    std::string value;
    if (n >= 1 && n <= 3) {
        auto &cached = routeTypes_[static_cast<std::size_t>(n - 1)];
        // The optional, not the text, marks a name as read, so even an empty name is not read
        // again. On a cache hit the profile buffers stay untouched; on a miss they are
        // overwritten.
        if (!cached) {
            SetIniKeyAndDefault(kKeys[n - 1], kDefaults[n - 1]);
            cached = readText();
        }
        value = *cached;
    } else {
        value = std::to_string(n);
    }
    return " " + trimBlanks(value) + " ";
}

std::string writeFailureText(std::string_view identifier, int rc) {
    return "ZEL6502 An error has occurred in the WINDOWS API.\n\tWritePrivateProfileString(" + std::string(identifier) +
           "), RC = " + zeldesk::numberText(rc);
}

// Replaces the key and default buffers with the pair being written, and they keep it after the
// call. The message box is shown before returning, so the caller's next write waits for the
// answer.
bool WriteSetting(Settings &s, std::string_view key, std::string_view value, std::string_view identifier,
                  const std::string &caption, MessageBoxService &messages) {
    s.SetIniKeyAndDefault(key, value);
    int rc = s.writeValue();
    if (rc != 0) return true;
    messages.messageBox(caption, writeFailureText(identifier, rc), MsgButtons::Ok, MsgIcon::None);
    return false;
}

}  // namespace zeldesk
