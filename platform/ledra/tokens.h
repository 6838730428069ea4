// Line tokenizer shared by the configuration, description and selection
// readers: bare words, "quoted text" (escapes \" and \\), and "=" and "&" as
// tokens of their own; "#" outside quotes starts a comment.  A backslash
// before any other character is kept as it is, so paths need no doubling.
#ifndef LEDRA_TOKENS_H
#define LEDRA_TOKENS_H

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

}  // namespace ledra

#endif
