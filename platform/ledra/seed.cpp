// Server descriptions: the reader, and seeding a server from one.
#include "ledra_int.h"
#include "tokens.h"
#include "zelcommon/atomicfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include "zelcommon/regularfile.h"

namespace ledra {

namespace {

// Four digits at most keep v small, and the limit of 8000 keeps the product at 64000, inside
// uint16_t. "12" gives 96; on failure out is left as it was.
bool ParseWidth(const std::string &s, uint16_t &out) {
    if (s.empty() || s.size() > 4) return false;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > 8000) return false;
    out = uint16_t(v * 8);
    return true;
}

// The whole string has to be a number, so "12x" is refused. strtod reports "1e999" through errno,
// but it accepts "inf" and "nan", which isfinite then turns away.
bool ParseNumber(const std::string &s, double &out) {
    if (s.empty() || s.size() > 40) return false;
    char *end = nullptr;
    errno = 0;
    out = strtod(s.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

}  // namespace

namespace {

// Reads a description line by line into out.  server, db and note are where
// the lines that follow add: a server line opens a server and closes the
// database and note; a database line opens a database of the current server
// and closes the note; a view, form, subform or document line opens a note
// of the current database; select and column lines belong to the current
// note when it is a view, item lines to the current note of any kind.  Each
// handler leaves out unchanged when it fails its line.
class DescriptionReader {
public:
    explicit DescriptionReader(SeedDescription &out) : out_(out) {}

    bool line(std::string_view line, const std::vector<Token> &t, const LineFail &fail) {
        const std::string &kw = t[0].text;
        if (kw == "server") return serverLine(t, fail);
        if (kw == "ini") return iniLine(t, fail);
        if (kw == "database") return databaseLine(t, fail);
        if (kw == "view" || kw == "form" || kw == "subform" || kw == "document") return noteLine(t, fail);
        if (kw == "select") return selectLine(line, fail);
        if (kw == "column") return columnLine(t, fail);
        if (kw == "text" || kw == "textlist" || kw == "number" || kw == "body") return itemLine(t, fail);
        return fail("unknown keyword " + kw);
    }

private:
    // Token i is the bare word w.
    static bool word(const std::vector<Token> &t, size_t i, const char *w) {
        return i < t.size() && !t[i].quoted && t[i].text == w;
    }

    // server NAME [dir DIR] [local]
    bool serverLine(const std::vector<Token> &t, const LineFail &fail) {
        if (t.size() < 2 || t[1].text.empty()) return fail("server NAME [dir DIR] [local]");
        SeedServer s;
        std::string canon;
        if (!ToCanonical(t[1].text, canon)) return fail("bad server name");
        s.name = t[1].text;
        for (size_t i = 2; i < t.size(); ++i) {
            if (word(t, i, "dir") && i + 1 < t.size()) {
                std::string rel;
                if (!SafeRelPath(t[i + 1].text, rel) || rel.empty()) return fail("bad server folder");
                s.dir = rel;
                ++i;
            } else if (word(t, i, "local")) {
                s.local = true;
            } else {
                return fail("unexpected " + t[i].text);
            }
        }
        out_.servers.push_back(std::move(s));
        server_ = &out_.servers.back();
        db_ = nullptr;
        note_ = nullptr;
        return true;
    }

    // ini NAME VALUE
    bool iniLine(const std::vector<Token> &t, const LineFail &fail) {
        if (t.size() != 3 || !IniNameOk(t[1].text) || !IniValueOk(t[2].text)) return fail("ini NAME VALUE");
        out_.ini.emplace_back(t[1].text, t[2].text);
        return true;
    }

    // database PATH [title TEXT] [info TEXT]
    bool databaseLine(const std::vector<Token> &t, const LineFail &fail) {
        if (!server_) return fail("database outside a server");
        if (t.size() < 2) return fail("database PATH [title TEXT] [info TEXT]");
        SeedDatabase d;
        std::string rel;
        if (!SafeRelPath(t[1].text, rel) || rel.empty()) return fail("bad database path");
        d.path = t[1].text;
        for (size_t i = 2; i < t.size(); i += 2) {
            if (i + 1 >= t.size()) return fail("value missing");
            if (word(t, i, "title")) d.title = t[i + 1].text;
            else if (word(t, i, "info")) d.info = t[i + 1].text;
            else return fail("unexpected " + t[i].text);
        }
        server_->databases.push_back(std::move(d));
        db_ = &server_->databases.back();
        note_ = nullptr;
        return true;
    }

    // view NAME, form NAME, subform NAME, document
    bool noteLine(const std::vector<Token> &t, const LineFail &fail) {
        const std::string &kw = t[0].text;
        if (!db_) return fail(kw + " outside a database");
        SeedNote n;
        if (kw == "document") {
            if (t.size() != 1) return fail("document takes no arguments");
        } else {
            if (t.size() != 2 || t[1].text.empty()) return fail(kw + " NAME");
            n.noteClass = kw == "view" ? LNOTE_CLASS_VIEW : LNOTE_CLASS_FORM;
            n.name = t[1].text;
            n.selection = kw == "view" ? "all" : "";
            if (kw == "subform") n.items.push_back(SeedItem{"$Flags", LTYPE_TEXT, LITEM_SUMMARY, {"U"}, 0});
        }
        db_->notes.push_back(std::move(n));
        note_ = &db_->notes.back();
        return true;
    }

    // select SELECTION: the rest of the line, blanks cut at both ends.
    bool selectLine(std::string_view line, const LineFail &fail) {
        if (!note_ || note_->noteClass != LNOTE_CLASS_VIEW) return fail("select outside a view");
        std::string_view rest = line.substr(line.find("select") + 6);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.remove_suffix(1);
        Selection sel;
        if (!ParseSelection(rest, sel)) return fail("bad selection");
        note_->selection = std::string(rest);
        return true;
    }

    // column ITEM [title TEXT] [width N] [sorted] [each]
    bool columnLine(const std::vector<Token> &t, const LineFail &fail) {
        if (!note_ || note_->noteClass != LNOTE_CLASS_VIEW) return fail("column outside a view");
        if (t.size() < 2 || t[1].text.empty()) return fail("column ITEM ...");
        ViewColumn c;
        c.item = t[1].text;
        c.title = t[1].text;
        for (size_t i = 2; i < t.size(); ++i) {
            if (word(t, i, "title") && i + 1 < t.size()) c.title = t[++i].text;
            else if (word(t, i, "width") && i + 1 < t.size()) {
                if (!ParseWidth(t[++i].text, c.width)) return fail("bad width");
            } else if (word(t, i, "sorted")) c.flags |= LCOL_SORTED;
            else if (word(t, i, "each")) c.flags |= LCOL_EACH;
            else return fail("unexpected " + t[i].text);
        }
        if (c.item.size() > 255 || c.title.size() > 0xFFFF) return fail("column text too long");
        if (note_->format.columns.size() >= 200) return fail("too many columns");
        note_->format.columns.push_back(std::move(c));
        return true;
    }

    // text NAME VALUE [nosummary], textlist NAME VALUE..., number NAME VALUE,
    // body NAME PARAGRAPH...
    bool itemLine(const std::vector<Token> &t, const LineFail &fail) {
        const std::string &kw = t[0].text;
        if (!note_) return fail(kw + " outside a note");
        if (t.size() < 2 || t[1].text.empty() || t[1].text.size() > 255) return fail(kw + " NAME ...");
        SeedItem it;
        it.name = t[1].text;
        if (kw == "text") {
            if (t.size() < 3 || t.size() > 4) return fail("text NAME VALUE [nosummary]");
            it.texts.push_back(t[2].text);
            if (t.size() == 4) {
                if (!word(t, 3, "nosummary")) return fail("nosummary expected");
                it.flags = 0;
            }
        } else if (kw == "textlist") {
            it.type = LTYPE_TEXT_LIST;
            for (size_t i = 2; i < t.size(); ++i) it.texts.push_back(t[i].text);
            if (it.texts.empty()) return fail("textlist NAME VALUE...");
        } else if (kw == "number") {
            it.type = LTYPE_NUMBER;
            if (t.size() != 3 || !ParseNumber(t[2].text, it.number)) return fail("number NAME VALUE");
        } else {
            it.type = LTYPE_COMPOSITE;
            it.flags = 0;
            for (size_t i = 2; i < t.size(); ++i) {
                if (t[i].text.size() > 1000) return fail("paragraph too long");
                it.texts.push_back(t[i].text);
            }
        }
        note_->items.push_back(std::move(it));
        return true;
    }

    SeedDescription &out_;
    SeedServer *server_ = nullptr;
    SeedDatabase *db_ = nullptr;
    SeedNote *note_ = nullptr;
};

}  // namespace

bool ParseDescription(std::string_view text, SeedDescription &out, std::string *error) {
    out = SeedDescription{};
    DescriptionReader reader(out);
    return ReadKeywordLines(text, error, [&](std::string_view line, const std::vector<Token> &t, const LineFail &fail) {
        return reader.line(line, t, fail);
    });
}

// The body of a rich-text item: the style record and its reference, then one
// paragraph per text, each text run padded to an even length.  It opens the
// way the generator's form bodies open (formgen/body.cpp, WriteBody), so
// that a seeded skeleton form reads like a generated one.  It is a copy, not
// a shared piece, on purpose: the stand-in is the platform and must not link
// the generator, and the generator reaches the platform only through
// ledra.h.  A change to the opening records is a change to both.
std::string BuildBody(const std::vector<std::string> &paragraphs) {
    std::string body;
    auto append = [&](uint16_t type, const void *rec) {
        // The length comes from OSStructLength and not from sizeof, so the bytes appended agree
        // with the length written in each record's header.
        body.append(static_cast<const char *>(rec), OSStructLength(type));
    };
    LRECSTYLEDEF def{};
    def.signature = 0xFF82;
    def.length = OSStructLength(LREC_STYLEDEF);
    // The style reference below names this same id, 1; the two have to change together.
    def.styleId = 1;
    def.leftMargin = 1440;
    def.firstLineLeftMargin = 1440;
    def.tabs[0] = 720;
    append(LREC_STYLEDEF, &def);
    LRECSTYLEREF ref{0x83, uint8_t(OSStructLength(LREC_STYLEREF)), 1};
    append(LREC_STYLEREF, &ref);
    for (auto &p : paragraphs) {
        LRECPARAGRAPH para{0x81, uint8_t(OSStructLength(LREC_PARAGRAPH))};
        append(LREC_PARAGRAPH, &para);
        // An empty entry still leaves its paragraph record behind, which keeps the blank line.
        if (p.empty()) continue;
        // The length covers the header and the text but not the pad byte. It has 16 bits, which
        // the limit of 1000 bytes in ParseDescription keeps well within range.
        LRECTEXTRUN run{0xFF85, uint16_t(OSStructLength(LREC_TEXTRUN) + p.size()), {1, 0, 0, 10}};
        append(LREC_TEXTRUN, &run);
        body += p;
        // Pads an odd total with one NUL so that the next record starts at an even offset.
        if (body.size() % 2) body.push_back('\0');
    }
    return body;
}

namespace {

// Creates each prefix of the path in turn, parents first, and accepts those that exist. "/a/b"
// yields an empty prefix, which is skipped, then "/a", then "/a/b".
bool MakeDirs(const std::string &path, std::string *error) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        cur = path.substr(0, slash);
        if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error) *error = cur + ": " + strerror(errno);
            return false;
        }
        i = slash + 1;
    }
    return true;
}

// Puts the working directory in front of a relative path, without resolving dots or links. The
// folders written to the configuration then do not depend on where a later process starts.
std::string Absolute(const std::string &p) {
    if (!p.empty() && p[0] == '/') return p;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return p;
    return std::string(cwd) + "/" + p;
}

std::string ReadFile(const std::string &path) {
    std::string s;
    if (FILE *f = zelcommon::openRegularStream(path.c_str())) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
    }
    return s;
}

bool WriteFile(const std::string &path, const std::string &text, std::string *error) {
    bool ok = zelcommon::writeFileAtomically(path, text);
    if (!ok && error) *error = path + ": cannot write";
    return ok;
}

// An explicit folder wins. Otherwise the abbreviated name becomes a single folder level: "Mail
// 1/Acme" turns into "Mail-1-Acme".
std::string FolderFor(const SeedServer &s) {
    if (!s.dir.empty()) return s.dir;
    std::string abbr, out;
    ToAbbreviated(s.name, abbr);
    for (char c : abbr) out.push_back(c == '/' || c == ' ' ? '-' : c);
    return out;
}

// Fills a new note and updates it last. st holds the first failure and makes the later steps fall
// through, so LDBNoteClose is reached on every path once the note exists.
LDSTATUS AddNote(LDBHANDLE db, const SeedNote &n) {
    LNOTEHANDLE h;
    if (LDSTATUS st = LDBNoteCreate(db, &h)) return st;
    LDSTATUS st = LNOERROR;
    // A document gets no class header and no $TITLE here; any title it has comes from its own
    // items.
    if (n.noteClass != LNOTE_CLASS_DOCUMENT) {
        st = LDBNoteHeaderSet(h, LNOTE_CLASS, &n.noteClass);
        if (!st) st = LDBItemSetText(h, "$TITLE", n.name.c_str(), LDB_TEXT_TERMINATED);
    }
    if (!st && n.noteClass == LNOTE_CLASS_VIEW) {
        std::string vf = EncodeViewFormat(n.format);
        st = LDBItemAdd(h, 0, "$ViewFormat", LTYPE_VIEW_FORMAT, vf.data(), uint32_t(vf.size()));
        if (!st) st = LDBItemSetTextFlagged(h, "$Selection", n.selection.c_str(), LDB_TEXT_TERMINATED, 0);
    }
    for (auto &it : n.items) {
        if (st) break;
        std::string data;
        switch (it.type) {
        // The parser gives each text item exactly one value, and the subform's $Flags has one too;
        // a description built by other means must do the same.
        case LTYPE_TEXT: data = it.texts[0]; break;
        case LTYPE_TEXT_LIST: data = EncodeTextList(it.texts); break;
        case LTYPE_NUMBER: {
            uint64_t bits;
            // Copies the bits of the double unchanged, because Put64 takes an integer and a cast
            // would convert the value.
            memcpy(&bits, &it.number, 8);
            Put64(data, bits);
            break;
        }
        default: data = BuildBody(it.texts); break;
        }
        // This also lets a text line named $TITLE replace the title set above. Body items are not
        // part of it: two body lines of one name add two items. The result is ignored, since the
        // first use of a name has nothing to delete.
        if (it.type == LTYPE_TEXT || it.type == LTYPE_TEXT_LIST || it.type == LTYPE_NUMBER)
            LDBItemDelete(h, it.name.c_str());  // a later line of the same name replaces an earlier one
        st = LDBItemAdd(h, it.flags, it.name.c_str(), it.type, data.data(), uint32_t(data.size()));
    }
    if (!st) st = LDBNoteUpdate(h, 0);
    LDBNoteClose(h);
    return st;
}

}  // namespace

bool Seed(const SeedDescription &desc, const std::string &configPath, const std::string &root, std::string *error,
          std::vector<std::string> *kept) {
    bool created = false;
    std::string cfgFile = Absolute(configPath), rootDir = Absolute(root);
    std::string cfgDir = cfgFile.substr(0, cfgFile.rfind('/'));
    if (!MakeDirs(cfgDir, error) || !MakeDirs(rootDir, error)) return false;
    Config cfg;
    std::string existing = ReadFile(cfgFile);
    if (!existing.empty() && !ParseConfig(existing, cfg, error)) return false;
    for (auto &s : desc.servers) {
        ServerEntry e;
        ToCanonical(s.name, e.canonical);
        e.dir = rootDir + "/" + FolderFor(s);
        if (!MakeDirs(e.dir, error)) return false;
        for (auto &d : s.databases) {
            std::string rel;
            SafeRelPath(d.path, rel);
            std::string file = e.dir + "/" + rel;
            if (!MakeDirs(file.substr(0, file.rfind('/')), error)) return false;
            struct stat sb;
            bool exists = lstat(file.c_str(), &sb) == 0;
            if (!exists && !CreateDatabaseFile(file, d.title, d.info, error)) return false;
            LDBHANDLE db;
            if (LDSTATUS st = OpenDatabaseFile(file, &db)) {
                if (error)
                    *error = file + (exists ? ": exists, but is no database (status " : ": cannot open (status ") +
                             std::to_string(st) + ")";
                return false;
            }
            if (exists) {  // what a server already holds is left as it is
                LDBDbClose(db);
                if (kept) kept->push_back(file);
                continue;
            }
            created = true;
            for (auto &n : d.notes)
                if (LDSTATUS st = AddNote(db, n)) {
                    char text[256];
                    OSStatusText(st, text, sizeof text);
                    if (error) *error = file + ": " + text;
                    LDBDbClose(db);
                    return false;
                }
            LDBDbClose(db);
        }
        bool replaced = false;
        for (auto &old : cfg.servers)
            if (SameName(old.canonical, e.canonical)) {
                old = e;
                replaced = true;
            }
        if (!replaced) cfg.servers.push_back(e);
        if (s.local) cfg.localDir = e.dir;
    }
    if (!WriteFile(cfgFile, FormatConfig(cfg), error)) return false;
    if (!desc.ini.empty()) {
        std::string iniFile = cfgDir + "/ledra.ini";
        auto vars = ParseIni(ReadFile(iniFile));
        // A seed that created nothing keeps the values already set.
        for (auto &[k, v] : desc.ini)
            if (created || !vars.count(k)) vars[k] = v;
        if (!WriteFile(iniFile, FormatIni(vars), error)) return false;
    }
    return true;
}

}  // namespace ledra

extern "C" LDSTATUS LedraAdminSeed(const char *description, const char *configPath, const char *rootDir, char *message,
                                   uint16_t messageSize) {
    return ledra::Guarded([&]() -> LDSTATUS {
        std::string err;
        LDSTATUS st = LNOERROR;
        ledra::SeedDescription desc;
        std::vector<std::string> existing;
        if (!description || !configPath || !rootDir || !*configPath || !*rootDir) {
            err = "missing argument";
            st = LERR_BAD_ARG;
        } else if (!ledra::ParseDescription(description, desc, &err)) {
            st = LERR_CONFIG;
        } else if (!ledra::Seed(desc, configPath, rootDir, &err, &existing)) {
            st = LERR_FILE_IO;
        } else {
            for (auto &f : existing) err += (err.empty() ? "" : "\n") + f + ": exists, left as it is";
        }
        if (message && messageSize) {
            size_t n = std::min<size_t>(err.size(), messageSize - 1u);
            memcpy(message, err.data(), n);
            message[n] = '\0';
        }
        return st;
    });
}
