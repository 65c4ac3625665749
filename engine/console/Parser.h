#pragma once
// Recursive descent over the tokens of one line:
//
//   expression := term { ("+" | "-") term }
//   term       := unary { ("*" | "/") unary }
//   unary      := "-" unary | postfix
//   postfix    := primary { "." name [ "(" arguments ")" ] | ":" Kind | "[" expression "]" }
//   primary    := number | string | true | false | none | "$" name | /path | "@" Kind | name
//               | "(" expression { "," expression } ")"
//
// Postfix parts attach only without a space before them, so `set /A.position (1, 2, 3)` is a
// target and a value. A "+" or "-" with a space before it and none after starts the next word
// (`0 -80` is two values), so commands can take several values in a row.
#include <string>
#include <vector>

#include "Node.h"
#include "Token.h"

namespace eng::console {

class Parser {
public:
    Parser(const std::vector<Token>& tokens, size_t pos, const std::string& line);
    NodePtr expression();
    size_t pos() const { return pos_; }

private:
    NodePtr term();
    NodePtr unary();
    NodePtr postfix();
    NodePtr primary();
    NodePtr group(size_t start);
    NodePtr make(Node::Kind kind, size_t firstToken, std::vector<NodePtr> kids = {});
    const Token& peek() const { return tokens_[pos_]; }
    const Token& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool startsNextWord(const Token& t) const { return t.spaceBefore && !t.spaceAfter; }
    const Token& expectName(const char* what);
    void expectSymbol(const char* symbol, const char* context);
    [[noreturn]] void fail(const std::string& expected) const;

    const std::vector<Token>& tokens_;
    size_t pos_;
    const std::string& line_;
    int depth_ = 0;
};

/// Parses `text` as one whole expression.
NodePtr parseExpression(const std::string& text);

}  // namespace eng::console
