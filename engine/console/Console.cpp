/*
 * Runs a script line by line: the line is split into tokens, its first word picks a handler from
 * the command table, and the handler takes its arguments from the rest. Errors travel as
 * exceptions up to runText, which reports the first one with script name and line number and
 * stops. The evaluator's context holds the world, variables, built-ins and expect subjects, and
 * both the registration calls and the evaluation of expressions work on it. Variables and commands
 * outlive a run, so a later script on the same console sees them.
 */
#include "console/Console.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "Parser.h"
#include "Token.h"
#include "core/Reflection.h"
#include "core/World.h"

namespace eng {

namespace console {
// An Expression that was never parsed has no node. Throwing ScriptError makes its use an ordinary
// script error instead of a null dereference.
const Node& nodeOf(const Expression& e) {
    if (!e.node_) throw ScriptError("an empty expression");
    return *e.node_;
}
}  // namespace console

const std::string& Expression::text() const {
    // Gives the returned reference something lasting to refer to when the expression is empty.
    static const std::string none;
    return node_ ? node_->text : none;
}

namespace {
// Whether the text of a node already shows its value: 3, "a", (0, 0, -1), GLanguage.en.
bool showsItsValue(const console::Node& n) {
    using K = console::Node::Kind;
    switch (n.kind) {
        case K::Literal: return true;
        case K::Vector:
        case K::Negate:
            // (0, 0, -1) passes because its parts are two literals and a negated literal; one part
            // that must be looked up makes the whole vector fail.
            for (const auto& k : n.kids)
                if (!showsItsValue(*k)) return false;
            return true;
        case K::Member:
            // A name that is also a class is left out: Class.member may then be a static field,
            // whose text does not show its value.
            return n.kids[0]->kind == K::Name && reflection::findEnum(n.kids[0]->name) &&
                   !reflection::findClass(n.kids[0]->name);
        default: return false;
    }
}
}  // namespace

bool Expression::isLiteral() const { return node_ && showsItsValue(*node_); }

// The context must exist before the commands are added, since built-ins are stored in it and the
// expect handler keeps a reference to it.
Console::Console(World& world, std::shared_ptr<CaptureSink> capture, float frameTime)
    : cx_(std::make_unique<console::Context>(world)), capture_(std::move(capture)), frameTime_(frameTime) {
    out_ = [](const std::string& line) { std::cout << line << std::endl; };
    err_ = [](const std::string& line) { std::cerr << line << std::endl; };
    console::addFrameCommands(*this);
    console::addValueCommands(*this);
    console::addExpectCommand(*this, *cx_);
    console::addObjectBuiltins(*this);
}

// Defined here, where Evaluator.h makes the context a complete type, as the unique_ptr needs in
// order to delete it.
Console::~Console() = default;

int Console::runFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {  // opens and reads as empty: it would pass
        script_ = path;
        lastError_ = path + ": is a folder, not a script";
        err_(lastError_);
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // Tests the file stream, not the string stream: copying an empty file sets the fail bit on
    // `text` alone, so an empty script is still accepted.
    if (!in || in.bad()) {
        script_ = path;
        lastError_ = path + ": cannot read the script";
        err_(lastError_);
        return 1;
    }
    return runText(text.str(), path);
}

// Returns 0 at the end of the text or after `quit`, and 1 at the first line that throws; no later
// line runs.
int Console::runText(const std::string& text, const std::string& scriptName) {
    script_ = scriptName;
    lastError_.clear();
    quit_ = false;
    line_ = 0;
    size_t pos = 0;
    while (true) {
        size_t next = text.find('\n', pos);
        // The last line needs no line break. Text that does end with one gives a final empty line,
        // which runLine skips.
        if (next == std::string::npos) next = text.size();
        std::string line = text.substr(pos, next - pos);
        ++line_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte order mark
        try {
            runLine(line);
        } catch (const std::exception& e) {
            fail(e.what());
            return 1;
        } catch (...) {
            fail("unknown failure");
            return 1;
        }
        if (quit_) return 0;
        if (next >= text.size()) return 0;
        pos = next + 1;
    }
}

// Blank lines yield just an End token and do nothing.
void Console::runLine(const std::string& line) {
    const std::vector<console::Token> tokens = console::tokenize(line);
    const console::Token& first = tokens.front();
    if (first.kind == console::Token::Kind::End) return;
    if (first.kind != console::Token::Kind::Word)
        throw ScriptError("syntax error: a line starts with a command; found " + console::describeToken(first, line));
    auto it = commands_.find(first.text);
    if (it == commands_.end()) throw ScriptError("unknown command \"" + first.text + "\"");
    const CommandHandler handler = it->second;  // a handler may add or replace commands
    CommandArgs args(*this, first.text, line, tokens, 1);
    handler(*this, args);
    // Some handlers have already called end() before acting, so a second call must do no harm; for
    // those that have not, such as `frames`, this is the check.
    args.end();
}

// Line breaks are written out as \n and \r so that one error stays one line of output.
void Console::fail(const std::string& message) {
    std::string oneLine;
    for (char c : message) {
        if (c == '\n') oneLine += "\\n";
        else if (c == '\r') oneLine += "\\r";
        else oneLine += c;
    }
    lastError_ = script_ + ":" + std::to_string(line_) + ": " + oneLine;
    err_(lastError_);
}

const std::string& Console::lastError() const { return lastError_; }
void Console::setOutput(OutputFn out) { out_ = std::move(out); }
void Console::setErrorOutput(OutputFn err) { err_ = std::move(err); }
const std::string& Console::scriptName() const { return script_; }
int Console::currentLine() const { return line_; }

void Console::addCommand(const std::string& name, CommandHandler handler) { commands_[name] = std::move(handler); }
bool Console::hasCommand(const std::string& name) const { return commands_.count(name) != 0; }

// Adds to the registrations of that name instead of replacing them as addCommand does. The newest
// is asked first and the older ones stay as fallbacks.
void Console::addBuiltin(const std::string& name, BuiltinGetter get, BuiltinSetter set) {
    cx_->builtins[name].push_back(console::Builtin{std::move(get), std::move(set)});
}

void Console::addExpectSubject(const std::string& name, std::string keyWhat, SubjectReader read) {
    cx_->expectSubjects[name] = console::ExpectSubject{std::move(keyWhat), std::move(read)};
}

World& Console::world() const { return cx_->world; }
float Console::frameTime() const { return frameTime_; }
void Console::setFrameTime(float seconds) { frameTime_ = seconds; }

void Console::runFrames(std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) cx_->world.frame(frameTime_);
}

Value Console::evaluate(const Expression& expression) {
    return console::evaluate(*cx_, console::nodeOf(expression));
}

// Parses the text on each call; code that repeats an evaluation can keep an Expression and use the
// other overload.
Value Console::evaluate(const std::string& expression) {
    Expression e;
    e.node_ = console::parseExpression(expression);
    return evaluate(e);
}

void Console::assign(const Expression& target, const Value& value) {
    console::assign(*cx_, console::nodeOf(target), value);
}

void Console::setVariable(const std::string& name, Value value) { cx_->variables[name] = std::move(value); }

// The pointer leads into the map: adding other variables leaves it valid, and setting this one
// changes the value it shows.
const Value* Console::variable(const std::string& name) const {
    auto it = cx_->variables.find(name);
    return it == cx_->variables.end() ? nullptr : &it->second;
}

std::string Console::describe(const Value& value) const { return console::describe(value); }
void Console::print(const std::string& line) { out_(line); }
const std::shared_ptr<CaptureSink>& Console::capture() const { return capture_; }
// Just raises a flag; runText looks at it once the current line has finished.
void Console::quit() { quit_ = true; }

}  // namespace eng
