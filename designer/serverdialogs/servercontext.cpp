/*
 * Reads a definition without touching the edited model, manages private temporary files and
 * switches the wait cursor. A TemporaryFile makes its directory first and the file inside it
 * second, and stores both names only when both exist, so remove() works on a complete pair or on
 * nothing.
 */
#include "servercontext.h"

#include <QApplication>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "canvas.h"
#include "fixedtext.h"
#include "zelbridg.h"

namespace zeldesk {

namespace {

// A reader's canvas that keeps nothing: the definition read aside is drawn nowhere.
class NoCanvas final : public CanvasElements {
public:
    void createElement(CanvasFamily, int16_t) override {}
    void removeElement(CanvasFamily, int16_t) override {}
    void setCaption(const std::string &) override {}
};

// A variable that is set but empty is skipped, so the result has at least one character and
// base.back() in create() is valid.
std::string temporaryBase() {
    for (const char *var : {"TEMP", "TMP"}) {
        const char *v = std::getenv(var);
        if (v && *v) return v;
    }
    return ".";
}

}  // namespace

bool IsPlatformFormLayout(const FmdLayoutDef &l) { return fieldText(l.szExt) == "QLF"; }

bool ReadDefinitionAside(ServerContext &ctx, const std::string &path, Definition &into) {
    NoCanvas canvas;
    into.StartDir = ctx.def.StartDir;
    DefinitionFile reader(into, ctx.zeld, canvas, ctx.errors, *ctx.services.messages);
    reader.terminate = ctx.files.terminate;
    return reader.ReadDefinitionFile(path) == ReadOutcome::Read;
}

bool TemporaryFile::create() {
    remove();
    std::string base = temporaryBase();
    if (base.back() != '/') base += '/';
    std::string dir = base + "zeldesk-XXXXXX";
    if (!mkdtemp(dir.data())) return false;
    std::string file = dir + "/ZELXXXXXX.FMD";
    // The 4 is the length of ".FMD": the six X before it are replaced and the extension stays.
    int fd = mkostemps(file.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        // rmdir may overwrite errno, which the reporting overload reads after this one returns.
        int e = errno;
        rmdir(dir.c_str());
        errno = e;
        return false;
    }
    close(fd);
    dir_ = dir;
    path_ = file;
    return true;
}

bool TemporaryFile::create(ServerContext &ctx, const std::string &caption) {
    if (create()) return true;
    ctx.errors.ReportApiError(caption, "mkstemp", ZELB_EFILE, static_cast<int16_t>(errno), __FILE__, __LINE__);
    return false;
}

void TemporaryFile::remove() {
    // The library that wrote the file may have left a sibling behind after a failure.
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    dir_.clear();
    path_.clear();
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void WaitCursor::restore() {
    if (on_) QApplication::restoreOverrideCursor();
    // Qt stacks override cursors, so a second restore, such as the destructor's after an early
    // one, must not pop another owner's cursor.
    on_ = false;
}

}  // namespace zeldesk
