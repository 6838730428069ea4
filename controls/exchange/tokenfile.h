// The exchange file's token layer: NUL-ended tokens read through a 1024-byte
// window and written through a 1025-byte buffer, plus the small text helpers
// the readers share.
#ifndef QUORVANE_EXCHANGE_TOKENFILE_H
#define QUORVANE_EXCHANGE_TOKENFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelexchange {

constexpr int kTokenWindow = 1024;  // bytes read at a time; a token is shorter
constexpr int kMaxToken = kTokenWindow - 1;
constexpr int kWriteBuffer = 1025;  // bytes held before a write
// In a result, the token that stands for an unchanged element.
constexpr char kUnchangedToken[] = "\x11";

class TokenFile {
public:
    TokenFile() = default;
    ~TokenFile();
    TokenFile(const TokenFile &) = delete;
    TokenFile &operator=(const TokenFile &) = delete;

    // Reading. Bytes 0x11 become token ends when fromDefinition is set.
    bool openRead(const char *path);
    void close();
    void setDefinitionDelimiters(bool on) { delim11_ = on; }
    // Text reading: a byte 0x1A ends the data.
    void setTextMode(bool on) { text_ = on; }
    // Empties the window; the next token is read at offset.
    void seekTo(int32_t offset);
    // The next token, "" at the end of the file. A token of 1024 bytes or more,
    // or bytes without a final NUL, set the error flag and end the stream.
    const char *next();
    bool failed() const { return failed_; }
    bool atEnd() const { return eof_; }

    // Writing to an open descriptor (the caller owns it). A text longer than
    // kMaxToken, which no reader takes back, fails the write.
    void attachWrite(int fd);
    bool put(const char *text);
    bool put(const std::string &s) { return put(s.c_str()); }
    bool flush();
    // Rewrites bytes in place at offset (after a flush).
    bool patch(int32_t offset, const char *text);
    int32_t writeOffset() const { return woff_; }
    bool writeFailed() const { return wfailed_; }
    void detachWrite() { wfd_ = -1; }

private:
    bool refill(int32_t at);
    bool writeAll(const char *p, size_t n);

    int fd_ = -1;
    char buf_[kWriteBuffer] = {};
    int cur_ = 0;       // current token within buf_
    int end_ = 0;       // end of the data in buf_
    int32_t boff_ = 0;  // file offset of buf_[0]
    int32_t pending_ = -1;
    bool eof_ = false;
    bool failed_ = false;
    bool delim11_ = false;
    bool text_ = false;
    int64_t textEnd_ = -1;  // file offset of the first 0x1A seen

    int wfd_ = -1;
    char wbuf_[kWriteBuffer] = {};
    int wlen_ = 0;
    int32_t woff_ = 0;
    bool wfailed_ = false;
};

// Replaces the text after the first '.' of source when it equals oldExt.
// Returns 0 when dest was written, non-zero otherwise (dest untouched).
int ReplaceExtension(char *dest, size_t destSize, const char *source, const char *newExt, const char *oldExt);

// The exchange file that belongs to a program file. The name's first dot
// counts, as long as it lies in the last path component: "X.EXE" gives
// "X.QVB", a name without any dot gives "X.QVB" beside it, anything else
// gives no path (false).
bool ExchangePathFor(const std::string &program, std::string *out);

// The text of a failed open followed by the path that was looked for, on a
// line of its own, so that the user learns which file is missing.
std::string OpenFailureText(const char *text, const std::string &path);

// Decimal text as the readers take it: blanks, one sign, digits up to the
// first other byte; no digits gives 0. Saturates at the 32-bit limits.
int32_t ParseDecimal(const char *text, bool *overflow = nullptr);
// Hexadecimal the same way (no sign), for window handles.
uint32_t ParseHex(const char *text);

}  // namespace zelexchange

#endif
