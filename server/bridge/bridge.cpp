// The designer's bridge: fixed fields in and out, definition files to and
// from memory blocks, and the indexed lists kept between Start and End.
#include "zelbridg.h"

#include "fixed.h"
#include "ledra.h"
#include "zelserv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "zelcommon/regularfile.h"

using namespace zelbridg;

namespace {

constexpr char kServerVar[] = "$QV_FormServer";
constexpr size_t kMaxImage = 0xFFFF;  // images travel with a 16-bit length
// One byte of the field's width is kept back for the terminator.
constexpr size_t kPathMax = ZELB_PATH_WIDTH - 1;

// The text is blank-padded to its full width and has no terminator, ready to be copied out as it
// is.
struct Row {
    char text[ZELB_ROW_WIDTH];
    int32_t noteId;
};
// Both fields are padded when the list is built, so handing out a pair is a plain copy.
struct Pair {
    char id[ZELB_ID_WIDTH];
    char title[ZELB_TITLE_WIDTH];
};
// Unlike Row and Pair, these are terminated strings, padded when an entry is handed out.
struct DbEntry {
    char title[256], path[256], type[16], info[256];
};

// There is one set of lists for the whole process. Starting either view listing clears both g_rows
// and g_pairs, so the two cannot be read side by side.
std::vector<Row> g_rows;
std::vector<Pair> g_pairs;
std::vector<DbEntry> g_dbs;
// Owned here from a successful ZELIVBBEGINGETSERVERLIST until ZELIVBENDGETSERVERLIST gives it back
// to ZELFREESERVERLIST.
char **g_servers = nullptr;
int16_t g_serverCount = 0;

// The exported functions have C callers, which cannot handle a C++ exception, so running out of
// memory becomes a return code here. Other exception types are not caught.
template <typename F>
int16_t Guarded(F &&f) {
    try {
        return f();
    } catch (const std::bad_alloc &) {
        return ZELB_ENOMEM;
    }
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void ClearViewLists() {
    std::vector<Row>().swap(g_rows);
    std::vector<Pair>().swap(g_pairs);
}

// Refuses a value that does not fit 16 bits instead of cutting it: 65537 would otherwise become 1
// and could name somebody else's open handle.
bool ToHandle(int32_t handle, uint16_t *out) {
    if (handle < 0 || handle > 0xFFFF) return false;
    *out = uint16_t(handle);
    return true;
}

// Trims a designer field into a ZELSERV field of the same width.
template <size_t N>
bool TrimTo(char *field, char (&out)[N]) {
    // The field's width is taken from the target array, so the caller must pass a field with at
    // least N readable bytes.
    return TrimInto(field, N, out, N);
}

// A path field (261) as a C string of at most 260 bytes.
bool TrimPath(char *field, char (&out)[ZELB_PATH_WIDTH + 1]) {
    if (!field) return false;
    size_t len = TrimField(field, ZELB_PATH_WIDTH);
    // A field filled to its last byte is refused, although out would have room for it, because the
    // path limit is one less than the width.
    if (len > kPathMax) return false;
    memcpy(out, field, len);
    out[len] = '\0';
    return true;
}

// Reads a definition file whole.
int16_t ReadImage(const char *path, std::vector<char> &out) {
    int fd = zelcommon::openRegularFile(path);
    if (fd < 0) return ZELB_EFILE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxImage) {
        close(fd);
        return ZELB_EFILE;
    }
    out.resize(kMaxImage + 1);
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return ZELB_EFILE;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got > kMaxImage) return ZELB_EFILE;  // grew while being read
    out.resize(got);
    return ZELS_OK;
}

// The first variable that is set and not empty wins. The result is never empty, which
// WriteTempFile relies on when it looks at the last character.
std::string TempDirectory() {
    for (const char *var : {"TMP", "TEMP", "TMPDIR"}) {
        const char *v = getenv(var);
        if (v && *v) return v;
    }
    return "/tmp";
}

// Writes data to a new temporary file, created exclusively with mode 0600.
int16_t WriteTempFile(const char *data, size_t len, std::string &path) {
    std::string dir = TempDirectory();
    std::string name = dir + (dir.back() == '/' ? "" : "/") + "ZELXXXXXX.FMD";
    // The path goes back to the designer in a fixed field, so a name too long for it is refused
    // before any file is created.
    if (name.size() > kPathMax) return ZELB_EFILE;
    // mkostemps writes the chosen name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // The 4 is the length of the suffix ".FMD", which stays as it is.
    int fd = mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0) return ZELB_EFILE;
    fchmod(fd, 0600);
    size_t done = 0;
    bool ok = true;
    while (ok && done < len) {
        // write may take fewer bytes than offered, so the loop goes on from done until all are
        // written.
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // Some file systems report a failed write as late as close, so its result counts too.
    if (close(fd) != 0) ok = false;
    if (!ok) {
        // A partial file is removed, and path keeps its old value. After success the file stays on
        // disk and whoever receives the path has to delete it.
        unlink(buf.data());
        return ZELB_EFILE;
    }
    path = buf.data();
    return ZELS_OK;
}

// strnlen stops at the width of each source field, so a field that is full and has no terminator
// is not read past its end. The definition's contents are not handled here.
void PadFormdef(ZELIVBFORMDEF *out, const ZELFORMDEF &in) {
    PadField(out->FormID, sizeof out->FormID, in.FormID, strnlen(in.FormID, sizeof in.FormID));
    PadField(out->FormTitle, sizeof out->FormTitle, in.FormTitle, strnlen(in.FormTitle, sizeof in.FormTitle));
    PadField(out->AdmiName, sizeof out->AdmiName, in.AdmiName, strnlen(in.AdmiName, sizeof in.AdmiName));
    PadField(out->AdmiContact, sizeof out->AdmiContact, in.AdmiContact, strnlen(in.AdmiContact, sizeof in.AdmiContact));
    PadField(out->NumberFormat, sizeof out->NumberFormat, in.NumberFormat,
             strnlen(in.NumberFormat, sizeof in.NumberFormat));
    PadField(out->NumberFrom, sizeof out->NumberFrom, in.NumberFrom, strnlen(in.NumberFrom, sizeof in.NumberFrom));
    PadField(out->NumberTo, sizeof out->NumberTo, in.NumberTo, strnlen(in.NumberTo, sizeof in.NumberTo));
    PadField(out->InsertPos, sizeof out->InsertPos, in.InsertPos, strnlen(in.InsertPos, sizeof in.InsertPos));
}

// The definition of noteId into the designer's record and a temporary file.
int16_t FetchFormdef(int32_t noteId, ZELIVBFORMDEF *def, char *path) {
    ZELFORMDEF got{};
    if (int16_t rc = ZELGETFORMDEF(noteId, &got)) return rc;
    std::string temp;
    int16_t rc = WriteTempFile(got.contents, got.length, temp);
    // Released before rc is examined, so a write that returned an error frees the contents as
    // well.
    ZELIFREE(got.contents);
    if (rc) return rc;
    // The caller's record and path are filled once the file exists, so an error code leaves both
    // untouched.
    PadFormdef(def, got);
    PadField(path, ZELB_PATH_WIDTH, temp.c_str());
    return ZELS_OK;
}

// One entry's item, or NULL past the end of its items.
const ZELFDITEM *ItemAt(const ZELFDENTRY &e, size_t i) {
    ZELFDITEM **items = e.items;
    if (!items) return nullptr;
    // The array ends with a null pointer, so each slot before i is checked first. With two items
    // and i = 3 the walk stops at items[2] and does not read beyond it.
    for (size_t k = 0; k < i; ++k)
        if (!items[k]) return nullptr;
    return items[i];
}
const char *ValueAt(const ZELFDENTRY &e, size_t i) {
    const ZELFDITEM *it = ItemAt(e, i);
    // Null can mean a missing item or an item without value, and callers treat both alike.
    return it ? it->value : nullptr;
}

// Reads every page of an open view, handing each entry to take.
template <typename F>
int16_t ReadView(uint16_t h, F &&take) {
    uint16_t signal = 0;
    do {
        ZELFDENTRY *page = nullptr;
        int32_t count = 0;
        if (int16_t rc = ZELLISTFDVIEWDOC(h, &page, &count, &signal)) return rc;
        int16_t rc = ZELS_OK;
        // Memory can run out while take stores an entry. Catching that here, and not just in
        // Guarded, lets the page be freed first.
        try {
            // The first code other than zero from take stops the reading and becomes the result.
            for (int32_t k = 0; k < count && !rc; ++k) rc = take(page[k]);
        } catch (const std::bad_alloc &) {
            rc = ZELB_ENOMEM;
        }
        // The page is freed before the next one is fetched, so take must copy whatever it wants to
        // keep.
        ZELFREEFDVIEWDOC(page, count);
        if (rc) return rc;
        // An empty page ends the loop even if more is signalled, as the loop might otherwise never
        // finish.
        if (count == 0) break;
    } while (signal == LSIGNAL_MORE);
    return ZELS_OK;
}

// Ties the column titles to a scope, so that each return after fetching them frees them.
struct Columns {
    ZELFDCOLUMN **list = nullptr;
    int16_t count = 0;
    ~Columns() { ZELFREEFDVIEWTITLE(list); }
};

}  // namespace

// ---------------------------------------------------------------- session

extern "C" int16_t ZELIVBLEDRAINIT(void) { return int16_t(LedraProcessInit()); }
extern "C" int16_t ZELIVBLEDRATERM(void) { return int16_t(LedraProcessTerm()); }

// Returns 1 if a usable name was found and 0 otherwise, not an error code. The field is blanked
// first, so after a 0 it holds just blanks.
extern "C" int16_t ZELIVBCHECKSERVERNAME(char *name) {
    if (!name) return 0;
    memset(name, ' ', ZELB_SERVERNAME_WIDTH);
    char buf[ZELB_SERVERNAME_WIDTH];
    uint16_t len = OSIniGetString(kServerVar, buf, sizeof buf);
    // A length that reaches the buffer size leaves no room for a terminator and may mean a cut
    // name, so it is treated like no name.
    if (len == 0 || len >= sizeof buf) return 0;
    PadField(name, ZELB_SERVERNAME_WIDTH, buf, len);
    return 1;
}

// A null name is handled like an empty one. Trailing blanks are dropped, since the name may come
// from a padded field.
extern "C" int16_t ZELIVBSETSERVERNAME(const char *name) {
    return Guarded([&]() -> int16_t {
        std::string text = name ? name : "";
        if (text.find_first_of("\r\n") != std::string::npos) return ZELS_EARG;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // A name made up of blanks alone also ends here, before any attempt to bring it into
        // canonical form.
        if (text.empty()) return OSIniSetString(kServerVar, "") ? ZELS_EPLATFORM : ZELS_OK;
        char canon[ZELB_SERVERNAME_WIDTH];
        uint16_t len = 0;
        // Besides a failed conversion this refuses a result that fills the buffer, because the
        // terminator set below needs one byte.
        if (NameToCanonical(text.c_str(), canon, sizeof canon, &len) || len >= sizeof canon) return ZELS_EPLATFORM;
        canon[len] = '\0';
        // A strlen shorter than len reveals a zero byte inside the name. Line breaks are tested
        // again because the conversion produced new text.
        if (strlen(canon) != len || strpbrk(canon, "\r\n")) return ZELS_EARG;
        return OSIniSetString(kServerVar, canon) ? ZELS_EPLATFORM : ZELS_OK;
    });
}

// ---------------------------------------------------------------- IDs

namespace {
// Fetches an ID through get and hands it out blank-padded in N bytes without a terminator. The
// local buffer has one byte more for the terminator of a full-length ID, and out is written after
// success alone.
template <size_t N>
int16_t PaddedId(int16_t (*get)(char *), char *out) {
    if (!out) return ZELS_EARG;
    char buf[N + 1] = {};
    if (int16_t rc = get(buf)) return rc;
    PadField(out, N, buf, strnlen(buf, N));
    return ZELS_OK;
}
}  // namespace

extern "C" int16_t ZELIVBGETSERVERID(char *serverId) { return PaddedId<ZELB_SERVERID_WIDTH>(ZELGETSERVERID, serverId); }
extern "C" int16_t ZELIVBGETNEWFORMID(char *formId) { return PaddedId<ZELB_NEWID_WIDTH>(ZELGETNEWFORMID, formId); }
extern "C" int16_t ZELIVBGETNEWLAYOUTID(char *layoutId) {
    return PaddedId<ZELB_NEWID_WIDTH>(ZELGETNEWLAYOUTID, layoutId);
}

// ---------------------------------------------------------------- definitions and layouts

namespace {

// The record and the definition file for ZELSERV's registration call.
int16_t SendFormdef(ZELIVBFORMDEF *def, char *path, int16_t (*call)(ZELFORMDEF *)) {
    return Guarded([&]() -> int16_t {
        if (!def || !path) return ZELS_EARG;
        ZELFORMDEF rec{};
        char file[ZELB_PATH_WIDTH + 1];
        bool ok = TrimTo(def->FormID, rec.FormID) && TrimTo(def->FormTitle, rec.FormTitle) &&
                  TrimTo(def->AdmiName, rec.AdmiName) && TrimTo(def->AdmiContact, rec.AdmiContact) &&
                  TrimTo(def->NumberFormat, rec.NumberFormat) && TrimTo(def->NumberFrom, rec.NumberFrom) &&
                  TrimTo(def->NumberTo, rec.NumberTo) && TrimTo(def->InsertPos, rec.InsertPos);
        if (!ok) return ZELS_EARG;
        if (!TrimPath(path, file)) return ZELB_EFILE;
        std::vector<char> image;
        if (int16_t rc = ReadImage(file, image)) return rc;
        rec.contents = image.data();
        rec.length = uint16_t(image.size());
        return call(&rec);
    });
}

// Two IDs, each ended at its first blank or after 8 bytes.
int16_t WithIds(char *formId, char *layoutId, int16_t (*call)(const char *, const char *)) {
    return Guarded([&]() -> int16_t {
        if (!formId || !layoutId) return ZELS_EARG;
        std::string form = EndId(formId, ZELB_ID_WIDTH), layout = EndId(layoutId, ZELB_ID_WIDTH);
        return call(form.c_str(), layout.c_str());
    });
}

}  // namespace

extern "C" int16_t ZELIVBREGISTFORMDEF(ZELIVBFORMDEF *def, char *path) { return SendFormdef(def, path, ZELREGISTFORMDEF); }

extern "C" int16_t ZELIVBSTARTFORMDEF(ZELIVBFORMDEF *def, char *path) { return SendFormdef(def, path, ZELSTARTFORMDEF); }

extern "C" int16_t ZELIVBKEEPLAYOUT(char *formId, char *layoutId) { return WithIds(formId, layoutId, ZELKEEPLAYOUT); }

extern "C" int16_t ZELIVBRESTORELAYOUT(char *formId, char *layoutId) {
    return WithIds(formId, layoutId, ZELRESTORELAYOUT);
}

extern "C" int16_t ZELIVBREGISTLAYOUT(ZELLAYOUTREC *layout) {
    if (!layout) return ZELS_EARG;
    // Trimmed values go into a record of their own, and that one is passed on in place of the
    // designer's padded record.
    ZELLAYOUTREC rec{};
    if (!TrimTo(layout->FormID, rec.FormID) || !TrimTo(layout->LayoutID, rec.LayoutID) ||
        !TrimTo(layout->Path, rec.Path))
        return ZELS_EARG;
    return ZELREGISTLAYOUT(&rec);
}

extern "C" int16_t ZELIVBEXTRACTLAYOUT(char *formId, char *layoutId, char *path) {
    return Guarded([&]() -> int16_t {
        if (!formId || !layoutId || !path) return ZELS_EARG;
        // The IDs are held in local strings so that the pointers from c_str() stay valid
        // throughout the call.
        std::string form = EndId(formId, ZELB_ID_WIDTH), layout = EndId(layoutId, ZELB_ID_WIDTH);
        char file[ZELB_PATH_WIDTH + 1];
        // An unusable path counts as a bad argument here, while the functions that read a
        // definition file answer ZELB_EFILE.
        if (!TrimPath(path, file)) return ZELS_EARG;
        return ZELEXTRACTLAYOUT(form.c_str(), layout.c_str(), file);
    });
}

extern "C" int16_t ZELIVBGETFORMDEF(int32_t noteId, ZELIVBFORMDEF *def, char *path) {
    return Guarded([&]() -> int16_t {
        if (!def || !path) return ZELS_EARG;
        return FetchFormdef(noteId, def, path);
    });
}

extern "C" int16_t ZELIVBGETFORMDEFBYID(char *formId, ZELIVBFORMDEF *def, char *path) {
    return Guarded([&]() -> int16_t {
        if (!formId || !def || !path) return ZELS_EARG;
        // The ID is first turned into a note id, after which the work is the same as in
        // ZELIVBGETFORMDEF. If the lookup fails, no temporary file is created.
        std::string id = EndId(formId, ZELB_ID_WIDTH);
        int32_t noteId = 0;
        if (int16_t rc = ZELGETNOTEID(id.c_str(), &noteId)) return rc;
        return FetchFormdef(noteId, def, path);
    });
}

extern "C" int16_t ZELIVBCOPYLAYOUT(char *srcFormId, char *srcLayoutId, char *dstFormId, char *dstLayoutId) {
    return Guarded([&]() -> int16_t {
        if (!srcFormId || !srcLayoutId || !dstFormId || !dstLayoutId) return ZELS_EARG;
        std::string a = EndId(srcFormId, ZELB_ID_WIDTH), b = EndId(srcLayoutId, ZELB_ID_WIDTH);
        std::string c = EndId(dstFormId, ZELB_ID_WIDTH), d = EndId(dstLayoutId, ZELB_ID_WIDTH);
        return ZELCOPYLAYOUT(a.c_str(), b.c_str(), c.c_str(), d.c_str());
    });
}

extern "C" int16_t ZELIVBDELETEFORMDEF(char *formId) {
    return Guarded([&]() -> int16_t {
        if (!formId) return ZELS_EARG;
        // The temporary string lives until the end of the full expression, so its pointer is valid
        // during the call.
        return ZELDELETEFORMDEF(EndId(formId, ZELB_ID_WIDTH).c_str());
    });
}

extern "C" int16_t ZELIVBDELETELAYOUT(char *formId, char *layoutId) { return WithIds(formId, layoutId, ZELDELETELAYOUT); }

// ---------------------------------------------------------------- blank forms

extern "C" int16_t ZELIVBSTARTPUTBLANKFORM(int32_t *handle, ZELIVBBLANKFORM *form, char *path) {
    return Guarded([&]() -> int16_t {
        if (!handle || !form || !path) return ZELS_EARG;
        *handle = 0;
        ZELBLANKFORM rec{};
        // Each buffer is one byte wider than its field, so a field used to its full width still
        // gets a terminator.
        char server[ZELB_SERVERNAME_WIDTH + 1], db[ZELB_PATH_WIDTH + 1], file[ZELB_PATH_WIDTH + 1];
        if (!TrimTo(form->FormID, rec.FormID) || !TrimTo(form->FormTitle, rec.FormTitle) ||
            !TrimInto(form->ServerName, sizeof form->ServerName, server, sizeof server) ||
            !TrimInto(form->DBName, sizeof form->DBName, db, sizeof db))
            return ZELS_EARG;
        if (!TrimPath(path, file)) return ZELB_EFILE;
        std::vector<char> image;
        if (int16_t rc = ReadImage(file, image)) return rc;
        // The image is gone once this function returns, so ZELSTARTPUTBLANKFORM has to take what
        // it needs before it returns.
        rec.contents = image.data();
        rec.length = uint16_t(image.size());
        uint16_t h = 0;
        // The handle received here is what ZELIVBSETUSERITEM, ZELIVBSETLEDRAFORM and finally
        // ZELIVBENDPUTBLANKFORM expect. On failure the caller's handle is 0.
        int16_t rc = ZELSTARTPUTBLANKFORM(&h, server, db, &rec);
        *handle = rc ? 0 : int32_t(h);
        return rc;
    });
}

// Just the name is a fixed-width field. The value is passed on as it came, null included, so
// judging it is left to ZELSETUSERITEM.
extern "C" int16_t ZELIVBSETUSERITEM(int32_t handle, char *name, const char *value, int16_t type) {
    return Guarded([&]() -> int16_t {
        uint16_t h;
        if (!ToHandle(handle, &h) || !name) return ZELS_EARG;
        return ZELSETUSERITEM(h, EndId(name, ZELB_ITEMNAME_WIDTH).c_str(), value, type);
    });
}

extern "C" int16_t ZELIVBENDPUTBLANKFORM(int32_t handle) {
    uint16_t h;
    if (!ToHandle(handle, &h)) return ZELS_EARG;
    return ZELENDPUTBLANKFORM(h);
}

extern "C" int16_t ZELIVBSETLEDRAFORM(int32_t handle, char *formName) {
    uint16_t h;
    if (!ToHandle(handle, &h) || !formName) return ZELS_EARG;
    // One byte more than the field, so that a name of full width can still be terminated.
    char name[ZELB_FORMNAME_WIDTH + 1];
    TrimInto(formName, ZELB_FORMNAME_WIDTH, name, sizeof name);
    return ZELSETLEDRAFORM(h, name);
}

// ---------------------------------------------------------------- definition view

extern "C" int16_t ZELIVBSTARTFDVIEW(int32_t *handle, int16_t *count, char *header) {
    return Guarded([&]() -> int16_t {
        if (!handle || !count || !header) return ZELS_EARG;
        *handle = 0;
        *count = 0;
        // Done before the view is opened, so after any later failure the list functions find
        // nothing instead of rows from an earlier view.
        ClearViewLists();
        uint16_t h = 0;
        if (int16_t rc = ZELSTARTFDVIEWDOC(&h, "QVDefsView")) return rc;
        // Every failure from here on ends the view again.
        auto fail = [&](int16_t rc) {
            ClearViewLists();
            ZELENDFDVIEWDOC(h);
            return rc;
        };
        Columns cols;
        if (int16_t rc = ZELGETFDVIEWTITLE(h, &cols.list, &cols.count)) return fail(rc);
        std::vector<int> widths;
        char head[ZELB_ROW_WIDTH];
        memset(head, ' ', sizeof head);
        size_t pos = 0;
        for (ZELFDCOLUMN **c = cols.list; c && *c; ++c) {
            // Widths are remembered from the header so that the rows below use the same columns.
            // For widths 10 and 20 the columns start at 0 and 10, and a third would start at 30.
            int16_t w = (*c)->width;
            widths.push_back(w);
            // Stops at the first column that cannot be placed. Its width is already in the list,
            // but the columns after it are left out of the rows too.
            if (!PlaceColumn(head, sizeof head, pos, w, (*c)->title)) break;
            // A negative width counts as 0, since converted to size_t it would throw pos far out
            // of the row.
            pos += w > 0 ? size_t(w) : 0;
        }
        std::vector<Row> rows;
        int16_t rc = ReadView(h, [&](const ZELFDENTRY &e) -> int16_t {
            if (e.count <= 0) return ZELS_OK;  // no values at all
            // The count is returned as int16_t, so entry 32768 ends the listing with an error
            // instead of letting the number overflow.
            if (rows.size() >= size_t(INT16_MAX)) return ZELS_ETOOMANY;
            Row r;
            memset(r.text, ' ', sizeof r.text);
            r.noteId = e.noteId;
            // Every column has its place; an item without value leaves it blank.
            size_t at = 0;
            for (size_t i = 0; i < widths.size(); ++i) {
                if (!PlaceColumn(r.text, sizeof r.text, at, widths[i], ValueAt(e, i))) break;
                at += widths[i] > 0 ? size_t(widths[i]) : 0;
            }
            rows.push_back(r);
            return ZELS_OK;
        });
        if (rc) return fail(rc);
        // The rows are built in a local vector and swapped in after every page was read, so g_rows
        // never holds half a listing. The view itself stays open until ZELIVBENDFDVIEW.
        g_rows.swap(rows);
        // The caller's header must offer ZELB_ROW_WIDTH bytes. It receives no terminator.
        memcpy(header, head, sizeof head);
        *handle = int32_t(h);
        *count = int16_t(g_rows.size());
        return ZELS_OK;
    });
}

// The index counts from 0 and refers to the rows stored by ZELIVBSTARTFDVIEW, so no view is read
// here. Once the lists are cleared, every index gives ZELB_ERANGE.
extern "C" int16_t ZELIVBLISTFDVIEW(int16_t index, int32_t *noteId, char *row) {
    if (!noteId || !row) return ZELS_EARG;
    if (index < 0 || size_t(index) >= g_rows.size()) return ZELB_ERANGE;
    const Row &r = g_rows[size_t(index)];
    *noteId = r.noteId;
    memcpy(row, r.text, sizeof r.text);
    return ZELS_OK;
}

extern "C" int16_t ZELIVBENDFDVIEW(int32_t handle) {
    // The lists go first, so their memory is released even when the handle turns out to be
    // unusable.
    ClearViewLists();
    uint16_t h;
    if (!ToHandle(handle, &h)) return ZELS_EARG;
    return ZELENDFDVIEWDOC(h);
}

extern "C" int16_t ZELIVBSTARTLISTIDTITLE(int32_t *handle, int16_t *count) {
    return Guarded([&]() -> int16_t {
        if (!handle || !count) return ZELS_EARG;
        *handle = 0;
        *count = 0;
        ClearViewLists();
        uint16_t h = 0;
        if (int16_t rc = ZELSTARTFDVIEWDOC(&h, "$QVDefsByFormID")) return rc;
        std::vector<Pair> pairs;
        int16_t rc = ReadView(h, [&](const ZELFDENTRY &e) -> int16_t {
            // Item 0 is taken as the ID and item 1 as the title. An entry lacking either is left
            // out and not counted, so an index here need not match the entry's place in the view.
            const char *id = ValueAt(e, 0), *title = id ? ValueAt(e, 1) : nullptr;
            if (!id || !title) return ZELS_OK;
            if (pairs.size() >= size_t(INT16_MAX)) return ZELS_ETOOMANY;
            Pair p;
            PadField(p.id, sizeof p.id, id);
            PadField(p.title, sizeof p.title, title);
            pairs.push_back(p);
            return ZELS_OK;
        });
        if (rc) {
            // The lists were emptied at the start and pairs is still local, so closing the view is
            // all there is to undo.
            ZELENDFDVIEWDOC(h);
            return rc;
        }
        g_pairs.swap(pairs);
        *handle = int32_t(h);
        *count = int16_t(g_pairs.size());
        return ZELS_OK;
    });
}

extern "C" int16_t ZELIVBLISTIDTITLE(int16_t index, char *id, char *title) {
    if (!id || !title) return ZELS_EARG;
    if (index < 0 || size_t(index) >= g_pairs.size()) return ZELB_ERANGE;
    const Pair &p = g_pairs[size_t(index)];
    memcpy(id, p.id, sizeof p.id);
    memcpy(title, p.title, sizeof p.title);
    return ZELS_OK;
}

// Both kinds of listing hold the same kind of handle, and the shared end function clears both
// lists.
extern "C" int16_t ZELIVBENDLISTIDTITLE(int32_t handle) { return ZELIVBENDFDVIEW(handle); }

// ---------------------------------------------------------------- servers and databases

extern "C" int16_t ZELIVBENDGETSERVERLIST(void) {
    // Resetting the pointer after freeing makes a repeated call harmless, and
    // ZELIVBBEGINGETSERVERLIST depends on that when no list is open.
    if (g_servers) ZELFREESERVERLIST(g_servers);
    g_servers = nullptr;
    g_serverCount = 0;
    return ZELS_OK;
}

extern "C" int16_t ZELIVBBEGINGETSERVERLIST(int16_t *count) {
    if (!count) return ZELS_EARG;
    *count = 0;
    // Releases a list left by an earlier Begin without an End, whose pointer would otherwise be
    // overwritten and lost.
    ZELIVBENDGETSERVERLIST();
    int16_t n = 0;
    char **list = nullptr;
    if (int16_t rc = ZELGETSERVERLIST(&n, &list)) return rc;
    g_servers = list;
    // Without a list the count is forced to 0, so the count never promises entries that cannot be
    // fetched.
    g_serverCount = list ? n : 0;
    *count = g_serverCount;
    return ZELS_OK;
}

extern "C" int16_t ZELIVBGETSERVERLIST(int16_t index, char *name) {
    if (!name) return ZELS_EARG;
    if (!g_servers || index < 0 || index >= g_serverCount || !g_servers[index]) return ZELB_ERANGE;
    const char *full = g_servers[index];
    char abbr[ZELB_SERVERNAME_WIDTH];
    uint16_t len = 0;
    // The short form of the name is preferred. If it cannot be made or fills the buffer, the name
    // goes out as the server list gave it.
    if (NameToAbbreviated(full, abbr, sizeof abbr, &len) == LNOERROR && len < sizeof abbr)
        PadField(name, ZELB_SERVERNAME_WIDTH, abbr, len);
    else PadField(name, ZELB_SERVERNAME_WIDTH, full);
    return ZELS_OK;
}

extern "C" int16_t ZELIVBENDGETDBLIST(void) {
    std::vector<DbEntry>().swap(g_dbs);
    return ZELS_OK;
}

extern "C" int16_t ZELIVBBEGINGETDBLIST(const char *server, const char *dir, int16_t *count) {
    return Guarded([&]() -> int16_t {
        if (!server || !dir || !count) return ZELS_EARG;
        *count = 0;
        ZELIVBENDGETDBLIST();
        char canon[ZELB_SERVERNAME_WIDTH];
        // The canonical form replaces the given name when the conversion succeeds and fits.
        // Otherwise, and for an empty server, the caller's text is passed on unchanged.
        const char *name = server;
        uint16_t len = 0;
        if (*server && NameToCanonical(server, canon, sizeof canon, &len) == LNOERROR && len < sizeof canon) {
            canon[len] = '\0';
            name = canon;
        }
        ZELDBENTRY **list = nullptr;
        int16_t n = 0;
        if (int16_t rc = ZELGETDBLIST(name, dir, &list, &n)) return rc;
        std::vector<DbEntry> entries;
        // A handler of its own is needed because Guarded knows nothing of list, which has to be
        // freed before leaving.
        try {
            for (ZELDBENTRY **e = list; e && *e; ++e) {
                DbEntry d;
                CopyText(d.title, sizeof d.title, (*e)->title);
                CopyText(d.path, sizeof d.path, (*e)->path);
                CopyText(d.type, sizeof d.type, (*e)->type);
                CopyText(d.info, sizeof d.info, (*e)->info, true);
                entries.push_back(d);
            }
        } catch (const std::bad_alloc &) {
            ZELFREEDBLIST(list);
            return ZELB_ENOMEM;
        }
        if (list) ZELFREEDBLIST(list);
        // Checked before the swap, so a listing too long for the int16_t count leaves g_dbs empty.
        if (entries.size() > size_t(INT16_MAX)) return ZELS_ETOOMANY;
        g_dbs.swap(entries);
        *count = int16_t(g_dbs.size());
        return ZELS_OK;
    });
}

extern "C" int16_t ZELIVBGETDBLIST(int16_t index, ZELIVBDBINFO *info) {
    if (!info) return ZELS_EARG;
    if (index < 0 || size_t(index) >= g_dbs.size()) return ZELB_ERANGE;
    const DbEntry &d = g_dbs[size_t(index)];
    // The stored strings are padded into the caller's fields at this point, each to the width of
    // its own field.
    PadField(info->Title, sizeof info->Title, d.title);
    PadField(info->Path, sizeof info->Path, d.path);
    PadField(info->Type, sizeof info->Type, d.type);
    PadField(info->Info, sizeof info->Info, d.info);
    return ZELS_OK;
}

extern "C" int16_t WEP(int16_t) { return 1; }
