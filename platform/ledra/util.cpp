// Parsers and encoders of libledra: configuration, ini file, names, paths,
// text lists, view designs, selections and summaries.
#include "ledra_int.h"
#include "tokens.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "zelcommon/regularfile.h"

namespace ledra {

// Holds the process-wide recursive lock and converts between text or byte blocks and the library's
// structures. Keyword text runs through ReadKeywordLines, which splits it, tokenizes each line and
// hands the tokens to a handler such as the one in ParseConfig; ParseSelection calls Tokenize
// directly. The name functions share SplitParts. The encoders put a count and lengths ahead of the
// bytes, and the decoders check those against the block's length before they read the texts. State
// that outlives a call is the lock, the depth counter and the cache in LoadConfig.
LibraryLock::LibraryLock() { RenewInChild(0); }

void LibraryLock::lock() { pthread_mutex_lock(&mu_); }

void LibraryLock::unlock() { pthread_mutex_unlock(&mu_); }

// Sets up mu_ from scratch without looking at its old state, then locks it depth times for the
// calling thread. The constructor passes 0 and gets an unlocked mutex; a depth of 2 leaves the
// caller owing two unlock() calls. The recursive type is what lets one thread lock it again.
void LibraryLock::RenewInChild(int depth) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mu_, &attr);
    pthread_mutexattr_destroy(&attr);
    for (int i = 0; i < depth; ++i) lock();
}

LibraryLock &Lock() {
    static LibraryLock mu;
    return mu;
}

int &LockDepth() {
    static int depth = 0;
    return depth;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::string TypedValue(uint16_t type, std::string_view data) {
    std::string s;
    s.reserve(data.size() + 2);
    Put16(s, type);
    s.append(data);
    return s;
}

// ---------------------------------------------------------------- tokens

bool Tokenize(std::string_view line, std::vector<Token> &out) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # ends the line only where a new token would begin. The bare-word loop below does not
        // stop at it, so a#b is one token, while a #b gives just a.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            // The flag lets readers tell a quoted "=" from the bare sign, and an empty quoted text
            // still yields a token.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
                t.text.push_back(d);
            }
            if (!closed) return false;
        } else if (c == '=' || c == '&') {
            t.text.assign(1, c);
            ++i;
        } else {
            while (i < line.size()) {
                char d = line[i];
                if (d == ' ' || d == '\t' || d == '\r' || d == '"' || d == '=' || d == '&') break;
                t.text.push_back(d);
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Escapes just the two characters that Tokenize unescapes, so text without line breaks or NUL
// bytes survives a round trip through ReadKeywordLines.
std::string Quote(std::string_view s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q.push_back('\\');
        q.push_back(c);
    }
    q.push_back('"');
    return q;
}

// The views point into text, which must outlive them. Blank lines are kept, but a final newline
// adds none: "a\n\nb\n" gives a, an empty line and b.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool ReadKeywordLines(std::string_view text, std::string *error, const KeywordLine &each) {
    std::vector<Token> t;
    LineFail fail{0, error};
    for (std::string_view line : SplitLines(text)) {
        // Counted before any test, so blank and comment lines count too and the number matches the
        // line's place in the file.
        ++fail.lineNo;
        if (line.find('\0') != std::string_view::npos) return fail("NUL byte");
        if (!Tokenize(line, t)) return fail("unterminated or bad quoted text");
        if (t.empty()) continue;
        if (t[0].quoted) return fail("keyword expected");
        if (!each(line, t, fail)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- config

bool ParseConfig(std::string_view text, Config &out, std::string *error) {
    // out is filled as lines are read, so after a failure it holds the servers accepted before the
    // bad line. LoadConfig parses into a local Config and copies it only on success.
    out = Config{};
    return ReadKeywordLines(text, error, [&](std::string_view, const std::vector<Token> &t, const LineFail &fail) {
        if (t[0].text == "server") {
            if (t.size() < 3 || t.size() > 4) return fail("server NAME DIR [offline]");
            ServerEntry e;
            if (!ToCanonical(t[1].text, e.canonical)) return fail("bad server name");
            e.dir = t[2].text;
            if (e.dir.empty()) return fail("empty directory");
            if (t.size() == 4) {
                if (t[3].quoted || t[3].text != "offline") return fail("offline expected");
                e.down = true;
            }
            for (auto &s : out.servers)
                if (SameName(s.canonical, e.canonical)) return fail("server listed twice");
            out.servers.push_back(std::move(e));
        } else if (t[0].text == "local") {
            if (t.size() != 2 || t[1].text.empty()) return fail("local DIR");
            out.localDir = t[1].text;
        } else {
            return fail("unknown keyword");
        }
        return true;
    });
}

// The names need their quotes because a canonical name of several parts holds =, which Tokenize
// would otherwise split off as a token.
std::string FormatConfig(const Config &cfg) {
    std::string s = "# Servers of the groupware stand-in: name and data directory.\n";
    for (auto &e : cfg.servers)
        s += "server " + Quote(e.canonical) + " " + Quote(e.dir) + (e.down ? " offline\n" : "\n");
    if (!cfg.localDir.empty()) s += "local " + Quote(cfg.localDir) + "\n";
    return s;
}

std::string ConfigPath() {
    // A variable that is set but empty counts as unset, here and in the tests below, so the next
    // choice applies.
    if (const char *p = getenv("LEDRA_CONFIG"); p && *p) return p;
    std::string base;
    if (const char *x = getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char *h = getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    else base = ".";
    return base + "/quorvane/ledra.conf";
}

static std::string DirOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string IniPath() { return DirOf(ConfigPath()) + "/ledra.ini"; }

// Returns the last parsed configuration while path, modification time and size are unchanged, so a
// repeated call costs one stat. The statics have no guard here, so calls must not overlap. out is
// written only on success.
LDSTATUS LoadConfig(Config &out) {
    static std::string cachedPath;
    static struct timespec cachedTime {};
    static off_t cachedSize = -1;
    static Config cached;
    std::string path = ConfigPath();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return LERR_CONFIG;
    if (path == cachedPath && st.st_mtim.tv_sec == cachedTime.tv_sec && st.st_mtim.tv_nsec == cachedTime.tv_nsec &&
        st.st_size == cachedSize) {
        out = cached;
        return LNOERROR;
    }
    FILE *f = zelcommon::openRegularStream(path.c_str());
    if (!f) return LERR_CONFIG;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        if (text.size() > (1u << 20)) {
            fclose(f);
            return LERR_CONFIG;
        }
    }
    fclose(f);
    Config cfg;
    if (!ParseConfig(text, cfg, nullptr)) return LERR_CONFIG;
    std::string base = DirOf(path);
    // Relative directories are taken from the configuration's own folder. Indexing dir[0] relies
    // on ParseConfig having refused empty directories.
    for (auto &e : cfg.servers)
        if (e.dir[0] != '/') e.dir = base + "/" + e.dir;
    if (!cfg.localDir.empty() && cfg.localDir[0] != '/') cfg.localDir = base + "/" + cfg.localDir;
    cached = cfg;
    cachedPath = path;
    // These come from the stat made before the file was opened. If the file changes in between,
    // the cache keeps the older stamp, the next stat differs and the file is read again.
    cachedTime = st.st_mtim;
    cachedSize = st.st_size;
    out = std::move(cfg);
    return LNOERROR;
}

// ---------------------------------------------------------------- ini

bool IniNameOk(std::string_view name) {
    // Refuses what ParseIni could not read back: = would move the split, a leading # would make a
    // comment, and a line end would cut the line.
    if (name.empty() || name.size() > 255) return false;
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t') return false;
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '=' || c == '\0' || c == '#') return false;
    return true;
}

bool IniValueOk(std::string_view value) {
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return value.size() <= 4096;
}

std::map<std::string, std::string> ParseIni(std::string_view text) {
    std::map<std::string, std::string> vars;
    for (std::string_view line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        // The first = splits, so a=b=c gives name a and value b=c. Lines that fail the checks are
        // skipped without a report, and a repeated name keeps its last value.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        if (!IniNameOk(name) || !IniValueOk(value)) continue;
        vars[std::string(name)] = std::string(value);
    }
    return vars;
}

std::string FormatIni(const std::map<std::string, std::string> &vars) {
    std::string s;
    for (auto &[k, v] : vars) s += k + "=" + v + "\n";
    return s;
}

// ---------------------------------------------------------------- names

static bool SplitParts(std::string_view name, std::vector<std::string> &parts, bool &hadLabels) {
    parts.clear();
    hadLabels = false;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        size_t eq = part.find('=');
        // The label must be one of four, in either case, and is then dropped; ToCanonical sets
        // labels anew by position.
        if (eq != std::string_view::npos) {
            std::string_view label = part.substr(0, eq);
            if (!(EqualNoCase(label, "CN") || EqualNoCase(label, "OU") || EqualNoCase(label, "O") ||
                  EqualNoCase(label, "C")))
                return false;
            part = part.substr(eq + 1);
            hadLabels = true;
        }
        if (part.empty() || part.find('=') != std::string_view::npos) return false;
        for (char c : part)
            if (c == '\0' || c == '\r' || c == '\n' || c == ':') return false;
        parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return !parts.empty();
}

// Labels come from position alone: the first part becomes CN, the last O and those between OU, so
// Ann/Sales/Acme gives CN=Ann/OU=Sales/O=Acme. A single part stays bare, so CN=Ann gives Ann.
// Added labels lengthen the name, hence the second length test at the end.
bool ToCanonical(std::string_view name, std::string &out) {
    std::vector<std::string> parts;
    bool labels;
    if (name.empty() || name.size() >= LMAXNAME || !SplitParts(name, parts, labels)) return false;
    if (parts.size() == 1) {
        out = parts[0];
        return true;
    }
    out = "CN=" + parts[0];
    for (size_t i = 1; i + 1 < parts.size(); ++i) out += "/OU=" + parts[i];
    out += "/O=" + parts.back();
    return out.size() < LMAXNAME;
}

bool ToAbbreviated(std::string_view name, std::string &out) {
    std::vector<std::string> parts;
    bool labels;
    if (name.empty() || name.size() >= LMAXNAME || !SplitParts(name, parts, labels)) return false;
    out.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += "/";
        out += parts[i];
    }
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    std::string ca, cb;
    if (!ToCanonical(a, ca) || !ToCanonical(b, cb)) return false;
    return EqualNoCase(ca, cb);
}

// ---------------------------------------------------------------- paths

bool SafeRelPath(std::string_view in, std::string &out) {
    // Rewrites both separators as / and drops empty and "." segments, so a\.\b//c gives a/b/c. A
    // ".." segment fails even in a/../b. Empty input gives true with out empty; on false, out may
    // hold a part.
    out.clear();
    if (in.size() > 1024) return false;
    if (!in.empty() && (in[0] == '/' || in[0] == '\\')) return false;
    if (in.size() >= 2 && in[1] == ':') return false;  // drive letter
    size_t start = 0;
    while (start <= in.size()) {
        size_t end = in.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = in.size();
        std::string_view seg = in.substr(start, end - start);
        if (seg == "..") return false;
        if (seg.find('\0') != std::string_view::npos) return false;
        if (!seg.empty() && seg != ".") {
            if (!out.empty()) out += "/";
            out.append(seg);
        }
        start = end + 1;
    }
    return true;
}

void SplitNetPath(std::string_view net, std::string &server, std::string &path) {
    size_t sep = net.find("::");
    if (sep == std::string_view::npos) {
        server.clear();
        path = std::string(net);
    } else {
        server = std::string(net.substr(0, sep));
        path = std::string(net.substr(sep + 2));
    }
}

// ---------------------------------------------------------------- text lists

std::string EncodeTextList(const std::vector<std::string> &entries) {
    // Layout: count, then all lengths, then the joined bytes. Entries ab and c give count 2,
    // lengths 2 and 1, then abc, 9 bytes in all.
    std::string s;
    Put16(s, uint16_t(entries.size()));
    for (auto &e : entries) Put16(s, uint16_t(e.size()));
    for (auto &e : entries) s += e;
    return s;
}

// The entries point into data, which must stay in place while out is used. Bytes after the last
// entry are ignored.
bool DecodeTextList(const void *data, size_t len, std::vector<std::string_view> &out) {
    out.clear();
    const char *p = static_cast<const char *>(data);
    if (len < 2) return false;
    uint16_t n = Get16(p);
    // Start of the texts; for two entries that is 2 + 4 = 6. Testing it against len first keeps
    // the reads of the lengths below inside the block.
    size_t off = 2 + size_t(n) * 2;
    if (off > len) return false;
    for (int i = 0; i < n; ++i) {
        uint16_t l = Get16(p + 2 + 2 * i);
        if (off + l > len) return false;
        out.emplace_back(p + off, l);
        off += l;
    }
    return true;
}

// ---------------------------------------------------------------- view designs

std::string EncodeViewFormat(const ViewFormat &vf) {
    // A 10-byte header (1, 0, column count, six zero bytes) comes first, then one 32-byte record
    // per column, of which 14 bytes are used, then the texts of all columns in record order.
    std::string s;
    s.push_back(1);
    s.push_back(0);
    Put16(s, uint16_t(vf.columns.size()));
    s.append(6, '\0');
    for (auto &c : vf.columns) {
        std::string rec;
        Put16(rec, c.flags);
        Put16(rec, 0);
        Put16(rec, uint16_t(c.item.size()));
        Put16(rec, uint16_t(c.title.size()));
        Put16(rec, uint16_t(c.formula.size()));
        Put16(rec, uint16_t(c.constant.size()));
        Put16(rec, c.width);
        rec.resize(32, '\0');
        s += rec;
    }
    for (auto &c : vf.columns) s += c.item + c.title + c.formula + c.constant;
    return s;
}

bool DecodeViewFormat(const void *data, size_t len, ViewFormat &out) {
    out.columns.clear();
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (len < 10 || p[0] != 1 || (p[1] & 0xF0) != 0) return false;
    uint16_t n = Get16(p + 2);
    size_t off = 10 + size_t(n) * 32;
    if (off > len) return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t *r = p + 10 + 32 * size_t(i);
        ViewColumn c;
        c.flags = Get16(r);
        // The order of lens and dst must match the order in which EncodeViewFormat joins the
        // texts, since off walks through them with no other marker.
        size_t lens[4] = {Get16(r + 4), Get16(r + 6), Get16(r + 8), Get16(r + 10)};
        c.width = Get16(r + 12);
        std::string *dst[4] = {&c.item, &c.title, &c.formula, &c.constant};
        for (int k = 0; k < 4; ++k) {
            if (off + lens[k] > len) return false;
            dst[k]->assign(reinterpret_cast<const char *>(p + off), lens[k]);
            off += lens[k];
        }
        out.columns.push_back(std::move(c));
    }
    return true;
}

bool ParseSelection(std::string_view text, Selection &out) {
    out = Selection{};
    if (text.find('\n') != std::string_view::npos) return false;
    std::vector<Token> t;
    if (!Tokenize(text, t) || t.empty()) return false;
    if (t.size() == 1 && !t[0].quoted && t[0].text == "all") {
        out.all = true;
        return true;
    }
    size_t i = 0;
    while (true) {
        // Also catches a trailing &, since i then stands at the end. A quoted "=" or "&" may still
        // name an item.
        if (i >= t.size() || (!t[i].quoted && (t[i].text == "=" || t[i].text == "&")) || t[i].text.empty())
            return false;
        SelectTerm term;
        term.item = t[i++].text;
        // A bare !Done asks for the item to be absent; a quoted "!Done" names an item starting
        // with that mark. Reading item[0] relies on the empty test above.
        if (!t[i - 1].quoted && term.item[0] == '!') {
            term.absent = true;
            term.item.erase(0, 1);
            if (term.item.empty()) return false;
        }
        if (i < t.size() && !t[i].quoted && t[i].text == "=") {
            if (term.absent) return false;
            ++i;
            if (i >= t.size() || !t[i].quoted) return false;
            term.hasValue = true;
            term.value = t[i++].text;
        }
        out.terms.push_back(std::move(term));
        if (i == t.size()) return true;
        if (t[i].quoted || t[i].text != "&") return false;
        ++i;
    }
}

// ---------------------------------------------------------------- summaries

std::string BuildSummary(const std::vector<SummaryItem> &items) {
    // total counts 4 header bytes, then 4 bytes of lengths per item plus its name and value. It is
    // stored in 16 bits, so the steps below cut until it fits 65535.
    size_t n = std::min<size_t>(items.size(), 4000);
    std::vector<size_t> vlen(n);
    size_t total = 4 + 4 * n;
    for (size_t i = 0; i < n; ++i) {
        size_t nl = std::min<size_t>(items[i].name.size(), 255);
        vlen[i] = items[i].value.size() <= 0xFFFF ? items[i].value.size() : 0;
        total += nl + vlen[i];
    }
    // Values are dropped whole from the last item backwards, so earlier ones survive. With values
    // of 40000, 20000 and 10000 bytes and short names, dropping the third is enough.
    for (size_t i = n; i-- > 0 && total > 0xFFFF;) {
        total -= vlen[i];
        vlen[i] = 0;
    }
    // Cuts items only once every value is gone. 300 names of 255 bytes need 4 + 300 * 259 = 77704
    // bytes, so items go from the end until 253 are left.
    while (total > 0xFFFF && n > 0) {
        --n;
        total -= 4 + std::min<size_t>(items[n].name.size(), 255);
    }
    std::string s;
    Put16(s, uint16_t(total));
    Put16(s, uint16_t(n));
    for (size_t i = 0; i < n; ++i) {
        Put16(s, uint16_t(std::min<size_t>(items[i].name.size(), 255)));
        Put16(s, uint16_t(vlen[i]));
    }
    for (size_t i = 0; i < n; ++i) {
        s.append(items[i].name, 0, std::min<size_t>(items[i].name.size(), 255));
        s.append(items[i].value, 0, vlen[i]);
    }
    return s;
}

}  // namespace ledra
