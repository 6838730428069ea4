// The designer's settings: section "ZELDESK" of "ZELDESK.INI", the values
// held while the designer runs, and the profile buffers the reads and writes
// go through.  Plain C++.
#ifndef ZELDESK_SETTINGS_H
#define ZELDESK_SETTINGS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profile.h"
#include "services.h"

namespace zeldesk {

// Colours (0x00BBGGRR) and fonts of the route canvas, named as the designer
// holds them.  The Setting dialog's samples carry one set as their defaults.
struct Appearance {
    uint32_t NodeLabelBC = 0, NodeLabelFC = 0;
    uint32_t ActiveNodeLabelBC = 0, ActiveNodeLabelFC = 0;
    uint32_t ColtrolBC = 0, ControlFC = 0;                      // keys ControlBC, ControlFC
    uint32_t ActiveNodeControlBC = 0, ActiveNodeControlFC = 0;  // keys ActiveControlBC, ActiveControlFC
    uint32_t LineColor = 0, ActiveLineColor = 0;
    uint32_t FormColor = 0;
    FontChoice NodeLabelFont, ControlLabelFont, ActiveNodeLabelFont, ActiveControlLabelFont;
    bool operator==(const Appearance &) const = default;
};

class Settings {
public:
    static constexpr const char *kSection = "ZELDESK";
    static constexpr const char *kFileName = "ZELDESK.INI";

    explicit Settings(std::string iniPath);
    ProfileFile &file() { return file_; }

    // Layout sizes in twips.  A route label is wide enough for " Approve "
    // beside its arrow head in the default font.
    int16_t NodeLabelWidth = 1000, NodeLabelHeight = 900;
    int16_t ControlWidth = 1100, ControlHeight = 700;
    float XOffset = 700, YOffset = 500, XSpace = 300, YSpace = 1500;
    int16_t ZoomRate = 100;
    int16_t ShowDaysAndHours = 0;
    Appearance look;

    // Profile buffers: the key and default (or value to write) of the next
    // profile call, and the text value read.
    std::string gIniKey, gIniDefault, gIniValue;
    void SetIniKey(std::string_view key);
    void SetIniKeyAndDefault(std::string_view key, std::string_view def);

    // Reads of key gIniKey.  A number or flag whose text does not parse
    // gives def, as a missing key does.
    const std::string &readText();  // default gIniDefault; into gIniValue
    int readInteger(int def);
    double readNumber(double def);
    bool readFlag(bool def);
    // Writes gIniDefault as the value of gIniKey: the profile writer's result
    // (0 failed).
    int writeValue();

    // The eight layout sizes.
    void ReadLayoutSizes();
    // The eleven colours and sixteen font settings, defaults from samples.
    void ReadAppearance(const Appearance &samples);

    // " Issue " for route type 1 with the defaults; other types their number.
    // Names are read from the file once and kept until forgetRouteTypeNames.
    std::string ReadRouteTypeNames(int16_t n);
    void forgetRouteTypeNames() { routeTypes_.fill(std::nullopt); }

    // Value forms of the file.
    static std::string numberText(double v);  // " 9.75", "-3", " 65280"
    static const char *flagText(bool v) { return v ? "True" : "False"; }
    static std::optional<double> parseNumber(std::string_view text);
    static std::optional<bool> parseFlag(std::string_view text);

private:
    ProfileFile file_;
    std::array<std::optional<std::string>, 3> routeTypes_;
};

// Writes one setting; on failure shows "ZEL6502 ..." naming identifier, with
// caption, and returns false.  The caller goes on with the next key.
bool WriteSetting(Settings &s, std::string_view key, std::string_view value, std::string_view identifier,
                  const std::string &caption, MessageBoxService &messages);
std::string writeFailureText(std::string_view identifier, int rc);

}  // namespace zeldesk

#endif
