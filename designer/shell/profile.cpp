/*
 * Reads and edits the designer's settings file as a list of text lines, and works out where that
 * file lives. Nothing is cached: lookup reads the file again for each query, and the two Get
 * methods build on it. WritePrivateProfileString reads all the lines, changes those of one key and
 * writes the whole list back, so comments and other entries survive. Both directions interpret
 * lines through sectionOf and entryOf, so they agree on what a header or key is.
 */
#include "profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "binder.h"
#include "fixedtext.h"
#include "zelcommon/atomicfile.h"
#include "zelcommon/privatedir.h"
#include "zelcommon/regularfile.h"

namespace zeldesk {

namespace {

// Returns a view into the caller's text, valid only as long as that text is.
std::string_view trimWhite(std::string_view s) {
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && white(s.front())) s.remove_prefix(1);
    while (!s.empty() && white(s.back())) s.remove_suffix(1);
    return s;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    // Lengths are compared first because views need not end in a null byte, and a common prefix
    // must not count as a match.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A file that cannot be opened gives the same empty list as an empty file. A last line without a
// newline is kept.
std::vector<std::string> readLines(const std::string &path) {
    std::vector<std::string> lines;
    if (path.empty()) return lines;
    // A FIFO or device in the settings' place is not waited on: no settings.
    std::FILE *in = zelcommon::openRegularStream(path.c_str());
    if (!in) return lines;
    std::string line;
    // c is an int so that the byte 0xFF, once read, stays distinct from EOF.
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    std::fclose(in);
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trimWhite(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    auto close = line.find(']');
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name. For "[ab]" the bracket is at 3, so 2 characters are taken from position 1.
    return trimWhite(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// Key and value of a "key=value" line.
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view line) {
    line = trimWhite(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::make_pair(trimWhite(line.substr(0, eq)), trimWhite(line.substr(eq + 1)));
}

// Each line ends in a bare newline; since readLines strips carriage returns, a file with CR LF
// endings is converted by its first write.
bool writeAtomically(const std::string &path, const std::vector<std::string> &lines) {
    std::string body;
    for (const std::string &l : lines) body += l + "\n";
    return zelcommon::writeFileAtomically(path, body);
}

}  // namespace

// The first match wins. A section that appears twice is searched in both places, and entries
// before the first header are never found.
std::optional<std::string> ProfileFile::lookup(std::string_view section, std::string_view key) const {
    section = trimWhite(section);
    key = trimWhite(key);
    bool inSection = false;
    for (const std::string &line : readLines(path_)) {
        if (auto s = sectionOf(line)) {
            inSection = sameNoCase(*s, section);
            continue;
        }
        if (!inSection) continue;
        auto e = entryOf(line);
        if (!e || !sameNoCase(e->first, key)) continue;
        std::string_view v = e->second;
        // The length test keeps a lone quote as it is. Blanks inside the quotes survive, since
        // trimming happened before.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

std::string ProfileFile::GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                                 std::size_t size) const {
    std::string v;
    if (auto found = lookup(section, key)) {
        v = *found;
    } else {
        v = std::string(def);
        while (!v.empty() && v.back() == ' ') v.pop_back();
    }
    // Size counts a terminating byte as well, so 256 leaves 255 for the text. Zero must return
    // here, or size - 1 would wrap round.
    if (size == 0) return {};
    return std::string(sjisCut(v, size - 1));
}

std::optional<long> ProfileFile::leadingInteger(std::string_view text) {
    text = trimWhite(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long v = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        // Once v reaches 1000000000 further digits are skipped: "12345678901" gives 1234567890.
        if (v < 1000000000L) v = v * 10 + (c - '0');
    }
    if (!any) return std::nullopt;
    return negative ? -v : v;
}

int ProfileFile::GetPrivateProfileInt(std::string_view section, std::string_view key, int def) const {
    auto found = lookup(section, key);
    if (!found) return def;
    return static_cast<int>(leadingInteger(*found).value_or(0));
}

int ProfileFile::WritePrivateProfileString(std::string_view section, std::string_view key,
                                           std::optional<std::string_view> value) {
    section = trimWhite(section);
    key = trimWhite(key);
    if (section.empty() || key.empty()) {
        errno = EINVAL;
        return 0;
    }
    if (path_.empty()) return 1;  // settings are not kept
    std::vector<std::string> lines = readLines(path_);
    // An empty value writes "key=" and the key still exists; only a missing value removes it.
    std::string entry = std::string(key) + "=" + std::string(value ? trimWhite(*value) : std::string_view());

    // A start equal to the number of lines means that the section was not found.
    std::size_t start = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (auto s = sectionOf(lines[i]); s && sameNoCase(*s, section)) {
            start = i;
            break;
        }
    if (start == lines.size()) {
        // There is nothing to remove, so the call succeeds without touching the file.
        if (!value) return 1;
        if (!lines.empty() && !trimWhite(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
        return writeAtomically(path_, lines) ? 1 : 0;
    }
    // lastEntry follows the last non-blank line of the section, comments included, and starts at
    // the header for an empty section. With "[A]", "x=1", a blank and "[B]" it ends at 1, so a new
    // key goes in at 2, ahead of the blank line.
    std::size_t end = start + 1, lastEntry = start;
    for (; end < lines.size() && !sectionOf(lines[end]); ++end) {
        if (!trimWhite(lines[end]).empty()) lastEntry = end;
        if (auto e = entryOf(lines[end]); e && sameNoCase(e->first, key)) {
            if (value) lines[end] = entry;
            else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(end));
            return writeAtomically(path_, lines) ? 1 : 0;
        }
    }
    if (!value) return 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), entry);
    return writeAtomically(path_, lines) ? 1 : 0;
}

// A variable counts only when it holds an absolute path; an unset, empty or relative one falls
// through to the next source.
std::string userConfigDirectory() {
    std::string base;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else if (const char *h = std::getenv("HOME"); h && *h == '/') {
        base = std::string(h) + "/.config";
    } else if (std::string home = zelcommon::passwordHome(); !home.empty()) {
        base = home + "/.config";
    } else {
        return {};
    }
    ::mkdir(base.c_str(), 0700);
    // The result of mkdir is not looked at, since the folder usually exists already;
    // makePrivateDirectory decides whether the path can be used.
    std::string dir = base + "/quorvane";
    if (!zelcommon::makePrivateDirectory(dir)) return {};
    return dir + "/";
}

// Calling this may create the folders. An empty result, given to ProfileFile, makes a profile that
// keeps nothing.
std::string settingsFilePath() {
    std::string dir = userConfigDirectory();
    return dir.empty() ? std::string() : dir + "ZELDESK.INI";
}

}  // namespace zeldesk
