/*
 * Reads a file as NUL-terminated tokens through one window buffer, and writes such tokens through
 * a second buffer to a descriptor owned by the caller. A seek only notes an offset; next() does
 * the reading, and calls refill when the token wanted is not whole in the window. The pointer
 * next() returns leads into that window, so a later next, seek or open may overwrite its text.
 * Read and write failures are kept in separate flags that last until a seek or a new attach.
 */
#include "tokenfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include "zelcommon/regularfile.h"

namespace zelexchange {

TokenFile::~TokenFile() { close(); }

bool TokenFile::openRead(const char *path) {
    close();
    fd_ = zelcommon::openRegularFile(path);
    // The end found in text mode belongs to the previous file. A seek within one file keeps it.
    textEnd_ = -1;
    // Also done when the opening failed, so that next() then gives empty tokens instead of old
    // ones.
    seekTo(0);
    return fd_ >= 0;
}

void TokenFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TokenFile::seekTo(int32_t offset) {
    cur_ = end_ = 0;
    buf_[0] = 0;
    boff_ = 0;
    pending_ = offset < 0 ? 0 : offset;
    eof_ = failed_ = false;
}

// Reads one window starting at file offset `at`; false at the end of the file.
bool TokenFile::refill(int32_t at) {
    boff_ = at;
    cur_ = end_ = 0;
    buf_[0] = 0;
    if (fd_ < 0 || (textEnd_ >= 0 && at >= textEnd_)) return false;
    ssize_t n;
    do {
        // pread takes the offset itself, so the descriptor's own position plays no part.
        n = ::pread(fd_, buf_, kTokenWindow, at);
    } while (n < 0 && errno == EINTR);
    if (text_ && n > 0) {
        if (textEnd_ >= 0 && at + n > textEnd_) n = (ssize_t)(textEnd_ - at);
        // The end byte is looked for before delimiters are converted; it and everything after it
        // are cut off.
        if (const void *z = memchr(buf_, 0x1A, (size_t)n)) {
            n = (const char *)z - buf_;
            textEnd_ = at + n;
        }
    }
    if (n <= 0) return false;
    end_ = (int)n;
    // One byte past the data, so buf_ must be larger than the window by at least one.
    buf_[end_] = 0;
    if (delim11_) {
        for (int i = 0; i < end_ && buf_[i]; ++i)
            if (buf_[i] == 0x11) buf_[i] = 0;
    }
    return true;
}

const char *TokenFile::next() {
    if (eof_) return "";
    int32_t at;
    if (pending_ >= 0) {
        at = pending_;
        pending_ = -1;
    } else {
        int pos = cur_ + (int)strnlen(buf_ + cur_, (size_t)(end_ - cur_)) + 1;
        // The next token is served from the window only if its NUL is there as well; otherwise the
        // window is read anew from the token's first byte.
        if (pos < end_ && memchr(buf_ + pos, 0, (size_t)(end_ - pos))) {
            cur_ = pos;
            return buf_ + cur_;
        }
        // File offsets are 32-bit, so a token that would start beyond that range ends the reading
        // as a failure.
        if ((int64_t)boff_ + pos > INT32_MAX) {
            eof_ = failed_ = true;
            return "";
        }
        at = boff_ + pos;
    }
    if (!refill(at)) {
        eof_ = true;
        return "";
    }
    if (!memchr(buf_, 0, (size_t)end_)) {
        // A token of a whole window or more, or a last token without its NUL.
        eof_ = failed_ = true;
        cur_ = end_ = 0;
        buf_[0] = 0;
        return "";
    }
    return buf_;
}

void TokenFile::attachWrite(int fd) {
    wfd_ = fd;
    wlen_ = 0;
    woff_ = 0;
    wfailed_ = false;
}

bool TokenFile::writeAll(const char *p, size_t n) {
    if (wfd_ < 0) {
        wfailed_ = true;
        return false;
    }
    while (n > 0) {
        // write may take only part of the bytes, so the loop goes on with the rest.
        ssize_t w = ::write(wfd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            wfailed_ = true;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

bool TokenFile::put(const char *text) {
    if (wfailed_) return false;
    size_t len = strlen(text);
    if (len > (size_t)kMaxToken) {
        wfailed_ = true;
        return false;
    }
    // The NUL counts too. A token that does not fit behind the buffered ones sends those out first
    // and then starts the buffer.
    if (wlen_ + len + 1 > (size_t)kWriteBuffer) {
        if (!flush()) return false;
    }
    memcpy(wbuf_ + wlen_, text, len + 1);
    wlen_ += (int)len + 1;
    woff_ += (int32_t)(len + 1);
    return true;
}

bool TokenFile::flush() {
    if (wfailed_) return false;
    if (wlen_ > 0 && !writeAll(wbuf_, (size_t)wlen_)) return false;
    wlen_ = 0;
    return true;
}

bool TokenFile::patch(int32_t offset, const char *text) {
    // Flushed first, because the bytes to be patched may still be in the buffer.
    if (wfailed_ || wfd_ < 0 || !flush()) return false;
    // The NUL is written as well, so text must be as long as the token it replaces, or the token
    // boundaries move.
    size_t n = strlen(text) + 1;
    const char *p = text;
    off_t at = offset;
    while (n > 0) {
        ssize_t w = ::pwrite(wfd_, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            wfailed_ = true;
            return false;
        }
        p += w;
        at += w;
        n -= (size_t)w;
    }
    return true;
}

int ReplaceExtension(char *dest, size_t destSize, const char *source, const char *newExt, const char *oldExt) {
    const char *dot = strchr(source, '.');
    if (!dot || strcmp(dot + 1, oldExt) != 0) return 1;
    // Counts the dot: "ORDER.EXE" gives head 6 and need 6 + 3 + 1 = 10.
    size_t head = (size_t)(dot + 1 - source);
    size_t need = head + strlen(newExt) + 1;
    if (need > destSize) return 1;
    memcpy(dest, source, head);
    memcpy(dest + head, newExt, strlen(newExt) + 1);
    return 0;
}

std::string OpenFailureText(const char *text, const std::string &path) {
    return std::string(text) + "\n" + (path.empty() ? std::string("(no exchange file)") : path);
}

bool ExchangePathFor(const std::string &program, std::string *out) {
    // Split off here so that dots in folder names are never taken for the extension's.
    size_t slash = program.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string name = program.substr(base);
    if (name.empty()) return false;
    if (name.find('.') == std::string::npos) {
        *out = program + ".QVB";
        return true;
    }
    std::string buf(name.size() + 4, '\0');
    if (ReplaceExtension(buf.data(), buf.size(), name.c_str(), "QVB", "EXE") != 0) return false;
    *out = program.substr(0, base) + buf.c_str();
    return true;
}

int32_t ParseDecimal(const char *text, bool *overflow) {
    if (overflow) *overflow = false;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Held at 2^31, one above the largest positive value: v cannot overflow on long input, and
        // "-2147483648" still comes out exact.
        if (v > (int64_t)INT32_MAX + 1) {
            v = (int64_t)INT32_MAX + 1;
            if (overflow) *overflow = true;
        }
    }
    if (neg) v = -v;
    // Reached by a positive 2147483648, which the loop lets through without setting the flag.
    if (v > INT32_MAX) {
        v = INT32_MAX;
        if (overflow) *overflow = true;
    }
    return (int32_t)v;
}

uint32_t ParseHex(const char *text) {
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t v = 0;
    for (;; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        v = v * 16 + (uint64_t)d;
        // Stays at the maximum once there, since each further digit multiplies it past the limit
        // again.
        if (v > UINT32_MAX) v = UINT32_MAX;
    }
    return (uint32_t)v;
}

}  // namespace zelexchange
