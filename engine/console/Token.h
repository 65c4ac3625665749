#pragma once
// Tokens of one script line.
#include <string>
#include <string_view>
#include <vector>

namespace eng::console {

struct Token {
    enum class Kind {
        Word,    // a name: letters, digits, '_' and any non-ASCII character, not starting with a digit
        Number,  // as written: 12, 0.5, 1e-4
        String,  // the text between the quotes, escapes decoded
        Path,    // /Root/Child: `parts` holds the names
        Symbol,  // . , ( ) [ ] : @ $ + - * / == != < <= > >= ~=
        Other,   // a character the language has no use for
        End,     // the end of the line (or a comment)
    };
    Kind kind = Kind::End;
    std::string text;
    std::vector<std::string> parts;
    size_t begin = 0;  // byte offsets into the line
    size_t end = 0;
    bool spaceBefore = true;  // a space (or the start of the line) comes right before
    bool spaceAfter = true;

    bool is(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
    bool isWord(std::string_view word) const { return kind == Kind::Word && text == word; }
    int column() const { return static_cast<int>(begin) + 1; }
};

/// Splits one line into tokens, ending with an End token; `#` outside a string ends the line.
/// Throws ScriptError for a string that is not closed or holds an unknown escape.
///
/// `/` starts an object path where a value may begin (at the start, after an operator, or after
/// a space when a name follows at once); elsewhere it divides.
std::vector<Token> tokenize(const std::string& line);

/// How a token reads in a message: "end of line", or the text in quotes.
std::string describeToken(const Token& token, const std::string& line);

}  // namespace eng::console
