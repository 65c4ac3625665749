/*
 * Turns the tokens of a line into a tree of nodes, with one method for each level of precedence:
 * sums call products, products call signs, then postfix parts, then single values. Each method
 * starts at the shared position, takes the tokens it understands and leaves the rest for its
 * caller. A caller may therefore parse several expressions in a row from one line, while
 * parseExpression insists that nothing is left over. Errors are thrown as ScriptError, mostly with
 * the column of the token where parsing stopped.
 */
#include "Parser.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "console/Console.h"

namespace eng::console {

namespace {
// Counted in expression() and in the minus branch of unary(), the places where the grammar
// recurses. The outermost expression counts as one, so 199 nested parentheses pass and 200 fail.
constexpr int kMaxDepth = 200;  // nesting beyond this is a script fault, not a stack overflow
}

// Tokens and line are held by reference, so both must outlive the parser. The token list must not
// be empty, and its last token stays current once reached, because take() does not move past it.
Parser::Parser(const std::vector<Token>& tokens, size_t pos, const std::string& line)
    : tokens_(tokens), pos_(pos), line_(line) {}

void Parser::fail(const std::string& expected) const {
    const Token& t = peek();
    throw ScriptError("syntax error: expected " + expected + "; found " + describeToken(t, line_) + " (column " +
                      std::to_string(t.column()) + ")");
}

// Call it after the node's last token has been taken: the text runs from `firstToken` to the token
// before `pos_`. Evaluation errors quote that text. Callers cast away const to fill in the other
// fields, which is valid because the node is created non-const and is not shared yet.
NodePtr Parser::make(Node::Kind kind, size_t firstToken, std::vector<NodePtr> kids) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    const size_t last = pos_ > firstToken ? pos_ - 1 : firstToken;
    const size_t b = tokens_[firstToken].begin, e = tokens_[last].end;
    n->text = line_.substr(b, e > b ? e - b : 0);
    n->kids = std::move(kids);
    return n;
}

// The name must touch the sign before it, so `$ x` and `/A. name` are syntax errors. The reference
// points into the token list.
const Token& Parser::expectName(const char* what) {
    if (peek().kind != Token::Kind::Word || peek().spaceBefore) fail(what);
    return take();
}

void Parser::expectSymbol(const char* symbol, const char* context) {
    if (!peek().is(symbol)) fail(std::string("\"") + symbol + "\" " + context);
    take();
}

NodePtr Parser::expression() {
    if (++depth_ > kMaxDepth) fail("an expression nested less deeply");
    const size_t start = pos_;
    NodePtr left = term();
    // `10 - 4` and `10-4` are sums, but in `10 -4` the minus starts the next word, so the loop
    // ends and the caller finds it. This holds inside parentheses too, where `(10 -4)` then fails
    // for lack of a closing one.
    while ((peek().is("+") || peek().is("-")) && !startsNextWord(peek())) {
        const std::string op = take().text;
        NodePtr right = term();
        auto n = std::const_pointer_cast<Node>(make(Node::Kind::Binary, start, {left, right}));
        n->name = op;
        // The result becomes the left side of the next operator, which groups to the left: `10 - 4
        // - 3` is (10 - 4) - 3. term() does the same.
        left = n;
    }
    --depth_;
    return left;
}

NodePtr Parser::term() {
    const size_t start = pos_;
    NodePtr left = unary();
    // No spacing rule applies here, unlike for plus and minus.
    while (peek().is("*") || peek().is("/")) {
        const std::string op = take().text;
        NodePtr right = unary();
        auto n = std::const_pointer_cast<Node>(make(Node::Kind::Binary, start, {left, right}));
        n->name = op;
        left = n;
    }
    return left;
}

NodePtr Parser::unary() {
    const size_t start = pos_;
    if (peek().is("-")) {
        // A run of minus signs recurses without passing through expression(), so it needs its own
        // count.
        if (++depth_ > kMaxDepth) fail("an expression nested less deeply");
        take();
        NodePtr operand = unary();
        --depth_;
        // A minus before a number literal is part of the number (so `-1` reads as a literal).
        if (operand->kind == Node::Kind::Literal && operand->literal.isNumber()) {
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::Literal, start));
            const Value& v = operand->literal;
            // The number keeps its type, integer or float. As the operand may already be folded,
            // `--1` becomes the literal 1. Other operands get a Negate node and are left to
            // evaluation.
            n->literal = v.type() == Value::Type::Int ? Value(-v.asInt()) : Value(-v.asFloat());
            return n;
        }
        return make(Node::Kind::Negate, start, {operand});
    }
    return postfix();
}

NodePtr Parser::postfix() {
    const size_t start = pos_;
    NodePtr base = primary();
    // Each round wraps the node so far, so `/A:Kind.list[0]` becomes an Index of a Member of a
    // ComponentOf. A space ends the chain, which keeps a following value apart from its target.
    while (!peek().spaceBefore) {
        if (peek().is(".")) {
            take();
            const std::string member = expectName("a member name after \".\"").text;
            // With a space before the parenthesis this is a plain member, and the parenthesis
            // begins the next value.
            if (peek().is("(") && !peek().spaceBefore) {
                take();
                std::vector<NodePtr> kids{base};
                // An empty pair of parentheses gives a call with kids[0] alone. A trailing comma
                // is an error, because an expression must follow each comma.
                if (!peek().is(")")) {
                    kids.push_back(expression());
                    while (peek().is(",")) {
                        take();
                        kids.push_back(expression());
                    }
                }
                expectSymbol(")", "to close the arguments");
                auto n = std::const_pointer_cast<Node>(make(Node::Kind::Call, start, std::move(kids)));
                n->name = member;
                base = n;
            } else {
                auto n = std::const_pointer_cast<Node>(make(Node::Kind::Member, start, {base}));
                n->name = member;
                base = n;
            }
        } else if (peek().is(":")) {
            take();
            const std::string kind = expectName("a component kind after \":\"").text;
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::ComponentOf, start, {base}));
            n->name = kind;
            base = n;
        } else if (peek().is("[")) {
            take();
            NodePtr index = expression();
            expectSymbol("]", "to close the index");
            base = make(Node::Kind::Index, start, {base, index});
        } else {
            break;
        }
    }
    return base;
}

NodePtr Parser::primary() {
    const size_t start = pos_;
    const Token& t = peek();
    switch (t.kind) {
        case Token::Kind::Number: {
            take();
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::Literal, start));
            // A point or an exponent makes it a float, so `1e3` is a float and `1000` an integer.
            const bool isFloat = t.text.find_first_of(".eE") != std::string::npos;
            if (isFloat) {
                errno = 0;
                const double d = std::strtod(t.text.c_str(), nullptr);
                if (errno == ERANGE) fail("a number in range");
                n->literal = Value(d);
            } else {
                std::int64_t i = 0;
                auto [ptr, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), i);
                (void)ptr;
                if (ec != std::errc()) {
                    // Steps back onto the number so that the message and its column point at it
                    // and not at the token after it.
                    --pos_;
                    fail("an integer in range");
                }
                n->literal = Value(i);
            }
            return n;
        }
        case Token::Kind::String: {
            take();
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::Literal, start));
            n->literal = Value(t.text);
            return n;
        }
        case Token::Kind::Path: {
            take();
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::ObjectPath, start));
            n->parts = t.parts;
            return n;
        }
        case Token::Kind::Word: {
            take();
            if (t.text == "true" || t.text == "false" || t.text == "none") {
                auto n = std::const_pointer_cast<Node>(make(Node::Kind::Literal, start));
                // For `none` the literal keeps its default value.
                if (t.text != "none") n->literal = Value(t.text == "true");
                return n;
            }
            auto n = std::const_pointer_cast<Node>(make(Node::Kind::Name, start));
            n->name = t.text;
            return n;
        }
        case Token::Kind::Symbol:
            if (t.is("$") || t.is("@")) {
                const bool variable = t.is("$");
                take();
                const std::string name =
                    expectName(variable ? "a variable name after \"$\"" : "a component kind after \"@\"").text;
                auto n = std::const_pointer_cast<Node>(
                    make(variable ? Node::Kind::Variable : Node::Kind::FirstWith, start));
                n->name = name;
                return n;
            }
            if (t.is("(")) return group(start);
            break;
        default: break;
    }
    // Reached by the token kinds and symbols that cannot begin a value, including the end of the
    // line.
    fail("a value");
}

NodePtr Parser::group(size_t start) {
    take();  // (
    std::vector<NodePtr> items{expression()};
    while (peek().is(",")) {
        take();
        items.push_back(expression());
    }
    expectSymbol(")", items.size() > 1 ? "to close the vector" : "to close the parenthesis");
    // Parentheses around one expression leave no node of their own; the grouping lives on in the
    // shape of the tree. `(1, 2)` is a vector, but `(1)` is just 1.
    if (items.size() == 1) return items.front();
    // Checked after the closing parenthesis, so the message can give the full count. The column is
    // that of the opening one.
    if (items.size() > 4) throw ScriptError("syntax error: a vector has two to four numbers; found " +
                                            std::to_string(items.size()) + " (column " +
                                            std::to_string(tokens_[start].column()) + ")");
    return make(Node::Kind::Vector, start, std::move(items));
}

NodePtr parseExpression(const std::string& text) {
    const std::vector<Token> tokens = tokenize(text);
    Parser p(tokens, 0, text);
    NodePtr n = p.expression();
    // expression() stops without complaint at a token it cannot use, so leftovers must be caught
    // here: `1 2` parses 1 and then fails on the 2.
    if (tokens[p.pos()].kind != Token::Kind::End)
        throw ScriptError("syntax error: unexpected " + describeToken(tokens[p.pos()], text) + " after " +
                          n->text + " (column " + std::to_string(tokens[p.pos()].column()) + ")");
    return n;
}

}  // namespace eng::console
