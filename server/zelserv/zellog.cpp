// Trace log, time-stamp log, global variables and the message sink.
#include "zelserv_int.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Governs Trace and its start and end lines only; TraceFail writes regardless of it.
bool g_tracing = false;

// Runs when the library or program is loaded. Setting ZELILOGF later gives the log a target but
// does not turn tracing on; that takes SetTracing.
__attribute__((constructor)) void Load() { g_tracing = getenv("ZELILOGF") != nullptr; }

// Time-stamp log, shared by the threads of the process.
FILE *g_stampFile = nullptr;
// Time of the latest stamp, or of the start, in seconds and milliseconds; the next stamp is
// measured from it.
long g_stampSec = 0;
long g_stampMs = 0;

void Now(long &sec, long &ms) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    sec = long(tv.tv_sec);
    ms = long(tv.tv_usec / 1000);
}

void DefaultSink(const char *text, const char *caption, void *) {
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
    struct pollfd p {
        STDERR_FILENO, POLLOUT, 0
    };
    // The zero timeout means the message is dropped when standard error cannot take output right
    // now, instead of waiting for it.
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
        ssize_t w = write(STDERR_FILENO, line.data(), line.size());
        (void)w;
    }
}

ZELMESSAGESINK g_sink = DefaultSink;
void *g_sinkContext = nullptr;

}  // namespace

namespace zelserv {

bool Tracing() { return g_tracing; }
void SetTracing(bool on) { g_tracing = on; }

void Trace(const char *format, ...) {
    if (!g_tracing) return;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets the copy and the original stays
    // usable for the second pass.
    va_copy(copy, ap);
    // Most lines fit here; only a longer one is allocated.
    char small[512];
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // The result does not count the terminator: 511 characters still fit, while 512 take the
    // allocated path.
    if (n >= 0 && size_t(n) < sizeof small) {
        PUTMESSAGETOLOG(small);
    } else if (n >= 0) {
        std::string line(size_t(n) + 1, '\0');
        vsnprintf(line.data(), line.size(), format, ap);
        // Drops the extra byte that was needed only for vsnprintf's terminator.
        line.resize(size_t(n));
        PUTMESSAGETOLOG(line.c_str());
    }
    va_end(ap);
}

void TraceStart(const char *name) { Trace("==> Starting %s", name); }
void TraceEnd(const char *name) { Trace("==> Ending %s", name); }

void TraceFail(const char *name, int point) {
    char line[300];
    snprintf(line, sizeof line, "%s(%d)", name, point);
    PUTMESSAGETOLOG(line);
}

void ShowPlatformError(LDSTATUS status, const char *caption) {
    char text[256];
    uint16_t len = OSStatusText(LDSTATUS(status & LDSTATUS_MASK), text, sizeof text);
    std::string native;
    // If the text cannot be converted, or is longer than 511 bytes, the unconverted message is
    // shown rather than none.
    if (!ToNative(text, len, native, 511)) native.assign(text, len);
    g_sink(native.c_str(), caption, g_sinkContext);
}

}  // namespace zelserv

using namespace zelserv;

extern "C" void ZELSETMESSAGESINK(ZELMESSAGESINK sink, void *context) {
    Guarded([&] {
        g_sink = sink ? sink : DefaultSink;
        // The context belongs to the sink it came with, so it is dropped when a null sink restores
        // the default.
        g_sinkContext = sink ? context : nullptr;
    });
}

extern "C" int16_t PUTMESSAGETOLOG(const char *line) {
    return Guarded([&]() -> int16_t {
        const char *path = getenv("ZELILOGF");
        if (!path || !line) return -1;
        int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        // One write per line, line and end together: with O_APPEND the lines
        // of several processes never mix, and nothing is allocated.
        struct iovec parts[2] = {{const_cast<char *>(line), strlen(line)}, {const_cast<char *>("\n"), 1}};
        struct iovec *at = parts;
        bool ok = true;
        while (at < parts + 2) {
            ssize_t w = writev(fd, at, int(parts + 2 - at));
            // An interrupted write has transferred nothing, so it is simply repeated.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            // Advances past what was written, for the case of a partial write. If 2 bytes of "abc"
            // went out, the first part shrinks to "c" and the loop writes "c" and the line end
            // next. Parts of length zero are skipped too, so an empty line still ends after its
            // single line-end byte.
            for (size_t left = size_t(w); left > 0 || (at < parts + 2 && at->iov_len == 0);) {
                size_t take = left < at->iov_len ? left : at->iov_len;
                at->iov_base = static_cast<char *>(at->iov_base) + take;
                at->iov_len -= take;
                left -= take;
                if (at->iov_len == 0) ++at;
            }
        }
        // A write error may surface only at close, so its result counts as well.
        if (close(fd) != 0) ok = false;
        return ok ? 0 : -1;
    });
}

extern "C" int16_t STARTTIMESTAMP(const char *path, const char *title) {
    return Guarded([&]() -> int16_t {
        if (!path || !title || strlen(title) > 248) return -1;
        StateHold hold;
        // Ends a log that is still open, with its closing rule. ENDTIMESTAMP takes a StateHold of
        // its own while this one is held, so the hold has to allow nesting within a thread.
        if (g_stampFile) ENDTIMESTAMP();
        // Append mode keeps the earlier runs in the same file.
        FILE *f = fopen(path, "a");
        if (!f) return -1;
        g_stampFile = f;
        Now(g_stampSec, g_stampMs);
        fprintf(f, "<<< %s >>>\n", title);
        fflush(f);
        return 0;
    });
}

extern "C" void PUTTIMESTAMP(const char *label) {
    Guarded([&] {
        if (!label || strlen(label) > 246) return;
        StateHold hold;
        if (!g_stampFile) return;
        long sec, ms;
        Now(sec, ms);
        // Milliseconds since the previous stamp. The first term may be negative and the seconds
        // make up for it: from 10 s 900 ms to 12 s 100 ms gives -800 + 2000 = 1200.
        int32_t elapsed = int32_t((ms - g_stampMs) + (sec - g_stampSec) * 1000);
        fprintf(g_stampFile, "[%s] [%04d]\n", label, int(int16_t(elapsed)));
        fflush(g_stampFile);
        // Moves the reference point, so that each stamp shows the time of its own step and not the
        // total since the start.
        g_stampSec = sec;
        g_stampMs = ms;
    });
}

extern "C" void ENDTIMESTAMP(void) {
    Guarded([&] {
        StateHold hold;
        if (!g_stampFile) return;
        for (int i = 0; i < 45; ++i) fputc('=', g_stampFile);
        fputc('\n', g_stampFile);
        fclose(g_stampFile);
        // Cleared after closing so that later stamps and a second end find no file and do nothing.
        g_stampFile = nullptr;
    });
}

// Names are case-sensitive and the answers are fixed strings. The caller's buffer needs two bytes,
// one character and the terminator.
extern "C" int16_t ZELGETGLOBALVARIABLE(const char *name, char *out) {
    static const char kName[] = "ZELGetGlobalVariable";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!name || !out) return Fail(kName, 1, ZELS_EARG);
        if (!strcmp(name, "Server") || !strcmp(name, "UserID") || !strcmp(name, "Service") || !strcmp(name, "OSCall")) {
            strcpy(out, " ");
        } else if (!strcmp(name, "Errno")) {
            strcpy(out, "0");
        } else {
            return Fail(kName, 2, ZELS_EARG);
        }
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELSETGLOBALVARIABLE(const char *name, int16_t value) {
    return Guarded([&]() -> int16_t {
        TraceStart("ZELSetGlobalVariable");
        TraceEnd("ZELSetGlobalVariable");
        return ZELS_OK;
    });
}

extern "C" int16_t WEP(int16_t exitType) {
    return Guarded([&]() -> int16_t { return 1; });
}
