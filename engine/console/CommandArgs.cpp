/*
 * Reads the arguments of one console command from its token list, moving a cursor forward as each
 * reader takes what it needs. A command calls the readers in the order of its syntax and finishes
 * with end(), which rejects leftovers. Readers that find something unsuitable throw a ScriptError
 * naming the command, what it needed and what was there. Some take the raw text of the line,
 * others parse an expression and have the console evaluate it.
 */
#include <algorithm>

#include "Evaluator.h"
#include "Parser.h"
#include "Token.h"
#include "console/Console.h"

namespace eng {

CommandArgs::CommandArgs(Console& console, std::string command, const std::string& line,
                         const std::vector<console::Token>& tokens, size_t pos)
    : console_(console), command_(std::move(command)), line_(line), tokens_(tokens), pos_(pos) {}

// There is no bounds check: the token list must finish with an End token, and no reader moves past
// it.
const console::Token& CommandArgs::peek() const { return tokens_[pos_]; }

bool CommandArgs::atEnd() const { return peek().kind == console::Token::Kind::End; }

// Always throws, so callers need no return after it.
void CommandArgs::missing(std::string_view what) const {
    throw ScriptError(command_ + " needs " + std::string(what) + "; found " + console::describeToken(peek(), line_) +
                      (atEnd() ? "" : " (column " + std::to_string(peek().column()) + ")"));
}

// Takes an optional keyword, but only with space behind it, so the start of something like
// `word.x` is left for the expression reader. On false the cursor has not moved.
bool CommandArgs::accept(std::string_view word) {
    if (!peek().isWord(word) || !peek().spaceAfter) return false;
    ++pos_;
    return true;
}

std::string CommandArgs::word(std::string_view what) {
    if (atEnd()) missing(what);
    if (peek().kind == console::Token::Kind::String) return tokens_[pos_++].text;
    // Up to the next space, whatever the tokens inside it are (`screenshot shots/a.png`).
    const size_t begin = peek().begin;
    // The text is cut at the first blank, but a token that began before it is taken whole: in `a"b
    // c"` the blank lies inside the quotes, so end moves on to the closing quote.
    size_t end = begin;
    const size_t lineEnd = tokens_.back().begin;  // where the line or its comment ends
    while (end < lineEnd && line_[end] != ' ' && line_[end] != '\t') ++end;
    while (!atEnd() && peek().begin < end) end = std::max(end, tokens_[pos_++].end);
    return line_.substr(begin, end - begin);
}

std::string CommandArgs::symbol(std::string_view what) {
    const auto kind = peek().kind;
    if (kind != console::Token::Kind::Symbol && kind != console::Token::Kind::Other) missing(what);
    return tokens_[pos_++].text;
}

// Parses without evaluating, starting at the cursor, and leaves the cursor where the parser
// stopped so that further arguments can follow. If parsing throws, the cursor stays put.
Expression CommandArgs::expression(std::string_view what) {
    if (atEnd()) missing(what);
    console::Parser parser(tokens_, pos_, line_);
    Expression e;
    e.node_ = parser.expression();
    pos_ = parser.pos();
    return e;
}

Value CommandArgs::value(std::string_view what) { return console_.evaluate(expression(what)); }

double CommandArgs::number(std::string_view what) {
    const Expression e = expression(what);
    const Value v = console_.evaluate(e);
    if (!v.isNumber()) throw ScriptError(command_ + " needs " + std::string(what) + "; found " + e.text() + ", " +
                                         console::aTypeName(v) + " " + console::describe(v));
    return v.asFloat();
}

// Stricter than number(): a float is refused, not rounded.
std::int64_t CommandArgs::integer(std::string_view what) {
    const Expression e = expression(what);
    const Value v = console_.evaluate(e);
    if (v.type() != Value::Type::Int)
        throw ScriptError(command_ + " needs " + std::string(what) + " (an integer); found " + e.text() + ", " +
                          console::aTypeName(v) + " " + console::describe(v));
    return v.asInt();
}

// Evaluates an expression that must yield a string, whereas word() takes unquoted text literally.
std::string CommandArgs::string(std::string_view what) {
    const Expression e = expression(what);
    const Value v = console_.evaluate(e);
    if (v.type() != Value::Type::String)
        throw ScriptError(command_ + " needs " + std::string(what) + "; found " + e.text() + ", " +
                          console::aTypeName(v) + " " + console::describe(v));
    return v.asString();
}

// Returns the remaining text as typed, with quotes and inner spacing kept and trailing blanks cut.
// All tokens are consumed, so end() succeeds afterwards.
std::string CommandArgs::rest() {
    if (atEnd()) return "";
    const size_t begin = peek().begin;
    while (!atEnd()) ++pos_;
    size_t end = peek().begin;  // the end of the line, or where a comment starts
    while (end > begin && (line_[end - 1] == ' ' || line_[end - 1] == '\t')) --end;
    return line_.substr(begin, end - begin);
}

void CommandArgs::end() const {
    if (!atEnd())
        throw ScriptError("unexpected " + console::describeToken(peek(), line_) + " after the " + command_ +
                          " command (column " + std::to_string(peek().column()) + ")");
}

}  // namespace eng
