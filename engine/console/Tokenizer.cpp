/*
 * Turns one console line into tokens in a single pass from left to right. The Lexer keeps one
 * position, i_, which each reader moves past what it has consumed; run skips blanks, lets read
 * take one token and records its byte range. Whether a slash opens an object path or divides
 * depends on what came before, so read is also given the previous token. A malformed number,
 * string or path throws ScriptError, and the caller then gets no tokens at all.
 */
#include <string>

#include "Token.h"
#include "console/Console.h"

namespace eng::console {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The bytes of a multi-byte UTF-8 character are all 0x80 or above, so non-ASCII names pass byte by
// byte without decoding. The cast matters because char may be signed.
bool isWordStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || u >= 0x80;
}
bool isWordChar(char c) { return isWordStart(c) || isDigit(c); }

// Characters that end an unquoted name inside an object path.
bool endsPathName(char c) {
    // The dot is a stop, so /Root/Child.size leaves ".size" for the tokens that follow. A hyphen
    // is not, so /Root/my-box is a single name.
    static const std::string_view stops = "/.:[](),\"#=<>~!*+$@";
    return isSpace(c) || stops.find(c) != std::string_view::npos;
}

// Takes a zero-based byte offset and reports it as a column counted from 1. Being noreturn lets
// quoted() end with this call and no return value.
[[noreturn]] void syntaxError(const std::string& what, size_t at) {
    throw ScriptError("syntax error: " + what + " (column " + std::to_string(at + 1) + ")");
}

class Lexer {
public:
    explicit Lexer(const std::string& line) : s_(line) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (true) {
            const size_t before = i_;
            while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
            Token t;
            // The i_ == 0 case counts the start of an unindented line as a space.
            t.spaceBefore = i_ > before || i_ == 0;
            t.begin = i_;
            // A `#` inside quotes never gets here, because quoted() has already consumed it.
            if (i_ >= s_.size() || s_[i_] == '#') {
                t.kind = Token::Kind::End;
                t.end = t.begin;
                t.spaceBefore = true;  // nothing attaches to the end of the line
                out.push_back(std::move(t));
                break;
            }
            // The pointer into `out` is good only until the next push_back, which may move the
            // elements; read is done with it by then.
            read(t, out.empty() ? nullptr : &out.back());
            t.end = i_;
            out.push_back(std::move(t));
        }
        // Filled in afterwards, since the space after a token is known only once the next one has
        // been read. The End token keeps its default of true.
        for (size_t k = 0; k + 1 < out.size(); ++k) out[k].spaceAfter = out[k + 1].spaceBefore;
        return out;
    }

private:
    // True when the previous token can finish a value, which is what allows a slash after it to
    // divide.
    static bool endsOperand(const Token* prev) {
        if (!prev) return false;
        switch (prev->kind) {
            case Token::Kind::Word:
            case Token::Kind::Number:
            case Token::Kind::String:
            case Token::Kind::Path: return true;
            case Token::Kind::Symbol: return prev->text == ")" || prev->text == "]";
            default: return false;
        }
    }

    void read(Token& t, const Token* prev) {
        const char c = s_[i_];
        if (isDigit(c)) return number(t);
        if (isWordStart(c)) {
            t.kind = Token::Kind::Word;
            while (i_ < s_.size() && isWordChar(s_[i_])) ++i_;
            t.text = s_.substr(t.begin, i_ - t.begin);
            return;
        }
        if (c == '"') {
            t.kind = Token::Kind::String;
            t.text = quoted();
            return;
        }
        if (c == '/') {
            const bool nameFollows = i_ + 1 < s_.size() && !isSpace(s_[i_ + 1]);
            // After a word, "a / b" and "a/b" divide, while "a /b" starts a path: it has a space
            // before the slash and none after.
            if (!endsOperand(prev) || (t.spaceBefore && nameFollows)) return path(t);
        }
        // Tried before the single characters, or "<=" would come out as "<" and a stray "=". Near
        // the end of the line compare() looks at fewer characters and simply does not match.
        static const char* twoChar[] = {"==", "!=", "<=", ">=", "~="};
        for (const char* two : twoChar)
            if (s_.compare(i_, 2, two) == 0) {
                t.kind = Token::Kind::Symbol;
                t.text = two;
                i_ += 2;
                return;
            }
        static const std::string_view single = ".,()[]:@$+-*/<>";
        // A lone "=", "!" or "~" is not in the list and becomes Other.
        t.kind = single.find(c) != std::string_view::npos ? Token::Kind::Symbol : Token::Kind::Other;
        t.text = std::string(1, c);
        ++i_;
    }

    void number(Token& t) {
        t.kind = Token::Kind::Number;
        while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        // The dot is taken only when a digit follows, so "3.x" gives the number 3, a dot and the
        // word x.
        if (i_ + 1 < s_.size() && s_[i_] == '.' && isDigit(s_[i_ + 1])) {
            ++i_;
            while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            // Looks ahead with j and leaves i_ at the "e" unless digits follow; "2e+" then fails
            // the check below.
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && isDigit(s_[j])) {
                i_ = j;
                while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
            }
        }
        // Reports "12abc" as one bad number instead of splitting it into 12 and abc.
        if (i_ < s_.size() && isWordChar(s_[i_])) {
            size_t j = i_;
            while (j < s_.size() && isWordChar(s_[j])) ++j;
            syntaxError("\"" + s_.substr(t.begin, j - t.begin) + "\" is not a number", t.begin);
        }
        t.text = s_.substr(t.begin, i_ - t.begin);
    }

    // At the opening quote; leaves i_ after the closing one.
    std::string quoted() {
        const size_t open = i_++;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape, so it counts as an unclosed
            // string.
            if (i_ >= s_.size()) break;
            const char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                // i_ is already past both characters, so i_ - 2 points at the backslash.
                default: syntaxError(std::string("unknown escape \"\\") + e + "\" in a string", i_ - 2);
            }
        }
        syntaxError("the string is not closed", open);
    }

    // /Name/"Name with spaces"/Name
    void path(Token& t) {
        t.kind = Token::Kind::Path;
        while (i_ < s_.size() && s_[i_] == '/') {
            ++i_;
            std::string name;
            if (i_ < s_.size() && s_[i_] == '"') {
                name = quoted();
            } else {
                const size_t start = i_;
                while (i_ < s_.size() && !endsPathName(s_[i_])) ++i_;
                name = s_.substr(start, i_ - start);
            }
            // Stops a trailing slash, a double slash and an empty pair of quotes.
            if (name.empty()) syntaxError("an object path needs a name after each \"/\"", i_);
            // `text` joins the decoded names without quotes: /"a/b" has the text "/a/b" but only
            // one part, so rely on `parts` for the structure.
            t.text += "/" + name;
            t.parts.push_back(std::move(name));
        }
    }

    // A reference, not a copy: the line must outlive the Lexer.
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::vector<Token> tokenize(const std::string& line) { return Lexer(line).run(); }

// Cuts the text from the source line instead of using token.text, so a string shows its quotes and
// escapes as typed. `line` must be the one the token came from.
std::string describeToken(const Token& token, const std::string& line) {
    if (token.kind == Token::Kind::End) return "the end of the line";
    return "\"" + line.substr(token.begin, token.end - token.begin) + "\"";
}

}  // namespace eng::console
