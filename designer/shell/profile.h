// A small private-profile file: "[section]" headers and "key=value" lines,
// read and written the way the designer's settings file always was.  Section
// and key names match without regard to case; values lose the blanks around
// them (and one pair of enclosing quotes); lines starting with ";" are
// comments.  Every write replaces the file atomically.
#ifndef ZELDESK_PROFILE_H
#define ZELDESK_PROFILE_H

#include <optional>
#include <string>
#include <string_view>

namespace zeldesk {

// A profile without a path keeps nothing: every key reads as missing and
// every write succeeds without a file.
class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    const std::string &path() const { return path_; }

    // The value of key, or nothing when the file, section or key is missing.
    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;
    // The value, or the default (trailing blanks removed) when missing; cut to
    // size - 1 bytes without splitting a double-byte character.
    std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                        std::size_t size = 256) const;
    // The leading decimal integer of the value, 0 when it has none; the
    // default when the key is missing.
    int GetPrivateProfileInt(std::string_view section, std::string_view key, int def) const;
    // Sets key to value (nothing removes the key), creating the file and the
    // section as needed.  1 on success, 0 on failure (errno is kept).
    int WritePrivateProfileString(std::string_view section, std::string_view key,
                                  std::optional<std::string_view> value);

    // The leading decimal integer of a text, if it has one.
    static std::optional<long> leadingInteger(std::string_view text);

private:
    std::string path_;
};

// Where the settings file lives: in the user's configuration directory,
// $XDG_CONFIG_HOME/quorvane/ (~/.config/quorvane/, the home taken from the
// password database when HOME is unset), never beside the program.  Empty
// when there is no such folder that is the user's own.
std::string settingsFilePath();
// The per-user configuration directory of the designer, created (mode 0700)
// when missing, ending in "/"; empty when the folder is a link, another
// user's, or writable by others.
std::string userConfigDirectory();

}  // namespace zeldesk

#endif
