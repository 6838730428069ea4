// Line tokenizer shared by the configuration, description and selection
// readers: bare words, "quoted text" (escapes \" and \\), and "=" and "&" as
// tokens of their own; "#" outside quotes starts a comment.  A backslash
// before any other character is kept as it is, so paths need no doubling.
#ifndef LEDRA_TOKENS_H
#define LEDRA_TOKENS_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ledra {

struct Token {
    std::string text;
    bool quoted = false;
};
bool Tokenize(std::string_view line, std::vector<Token> &out);
std::string Quote(std::string_view s);
std::vector<std::string_view> SplitLines(std::string_view text);

// A fault on the line being read: fail("what") puts "line N: what" in the
// reader's error text and gives false, so that a handler can return it.
struct LineFail {
    int lineNo = 0;
    std::string *error = nullptr;
    bool operator()(const std::string &what) const {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    }
};

// Reads a keyword file (the configuration, a server description): each line
// is tokenized, lines without tokens are skipped, and every other line, whose
// first token is an unquoted keyword, goes to each(line, tokens, fail).  A NUL
// byte, a bad quoted text or a quoted keyword fails the line.  Stops at the
// first line that fails, with false.
using KeywordLine = std::function<bool(std::string_view line, const std::vector<Token> &t, const LineFail &fail)>;
bool ReadKeywordLines(std::string_view text, std::string *error, const KeywordLine &each);

}  // namespace ledra

#endif
