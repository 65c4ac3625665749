#pragma once
// The scripting console: runs scripts (automated playtests, end-to-end tests, bug reports) line by
// line against the world. The language is described in docs/scripting.md.
//
// Other modules extend the language without touching the console:
//
//   console.addCommand("click", [](eng::Console& c, eng::CommandArgs& args) {
//       eng::Value target = args.value("a widget path");
//       ...                      // press and release on it
//       c.runFrames(1);
//   });
//   console.addBuiltin("text", [](const eng::BuiltinTarget& t) -> std::optional<eng::Value> {
//       if (auto* w = t.object->getComponent<eng::Text>()) return eng::Value(w->text);
//       return std::nullopt;    // not a text widget: the member is looked up elsewhere
//   });
//   console.addExpectSubject("store", "a store key", [](eng::Console& c, const std::string& key) {
//       ...                      // the value kept under key, or eng::Value() for none
//   });                          // `expect store coins == 5` compares what it gives
//
// A handler or a built-in that meets something wrong throws ScriptError; the console ends the run
// with one line naming the script, the line and the message.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/Value.h"

namespace eng {

class World;
class SceneObject;
class Component;
class Console;
class Expression;

namespace console {
struct Token;
struct Node;
struct Context;
const Node& nodeOf(const Expression& expression);
}  // namespace console

/// What ends a script with failure: a failed expectation, a bad line, a path that leads nowhere.
/// The message says what was expected and what was found; the console adds script and line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a built-in member is read on: the object, and the component when the path named one
/// (built-ins of objects mean the component's object then).
struct BuiltinTarget {
    SceneObject* object = nullptr;  // never null
    Component* component = nullptr;
};

/// Reads a built-in; nothing when it does not apply to this target (the next registration of
/// the same name, then the component's fields, are tried).
using BuiltinGetter = std::function<std::optional<Value>(const BuiltinTarget&)>;
/// Writes a built-in; false when it does not apply to this target. Throws ScriptError for a
/// value of the wrong type.
using BuiltinSetter = std::function<bool(const BuiltinTarget&, const Value&)>;

/// Reads what `expect SUBJECT KEY OP VALUE` compares: the value kept under `key` (none when
/// nothing is). Throws ScriptError when there is nothing to read from.
using SubjectReader = std::function<Value(Console& console, const std::string& key)>;

/// A parsed expression, kept to be evaluated again (a command that waits on a condition).
class Expression {
public:
    Expression() = default;
    /// As written in the script.
    const std::string& text() const;
    /// A number, string, vector of numbers and the like: its text already shows its value.
    bool isLiteral() const;
    bool empty() const { return !node_; }

private:
    friend class Console;
    friend class CommandArgs;
    friend const console::Node& console::nodeOf(const Expression&);
    std::shared_ptr<const console::Node> node_;
};

/// The rest of a command's line, read piece by piece by the command's handler. Every reader
/// throws ScriptError naming `what` when the line does not hold it. Words are separated by spaces;
/// an expression ends where the next word begins (`drag /A 0 -80` holds three arguments).
class CommandArgs {
public:
    Console& console() const { return console_; }
    const std::string& command() const { return command_; }
    bool atEnd() const;
    /// Takes the next word when it is exactly `word` (followed by a space or the end).
    bool accept(std::string_view word);
    /// The next word as written up to the next space; a quoted string gives its text.
    std::string word(std::string_view what);
    /// The next operator-like symbol (`==`, `~=`, ...).
    std::string symbol(std::string_view what);
    Expression expression(std::string_view what);
    /// Parses and evaluates the next expression.
    Value value(std::string_view what);
    double number(std::string_view what);
    std::int64_t integer(std::string_view what);
    std::string string(std::string_view what);
    /// The rest of the line as written, trimmed; nothing is left after it.
    std::string rest();
    /// Fails when something is left on the line (the console also checks after each handler).
    void end() const;

private:
    friend class Console;
    CommandArgs(Console& console, std::string command, const std::string& line,
                const std::vector<console::Token>& tokens, size_t pos);
    const console::Token& peek() const;
    [[noreturn]] void missing(std::string_view what) const;

    Console& console_;
    std::string command_;
    const std::string& line_;
    const std::vector<console::Token>& tokens_;
    size_t pos_;
};

class Console {
public:
    /// Handles one command; `args` holds the rest of its line.
    using CommandHandler = std::function<void(Console& console, CommandArgs& args)>;
    using OutputFn = std::function<void(const std::string& line)>;

    /// `capture` is already added to the log by the caller; `expect log` reads it. Each headless
    /// frame lasts `frameTime` seconds (before time scaling).
    Console(World& world, std::shared_ptr<CaptureSink> capture, float frameTime = 1.0f / 60.0f);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // --- running ------------------------------------------------------------------------------
    /// 0 at the end of the script or on `quit`; 1 on a failure, after one line on the error output.
    int runFile(const std::string& path);
    int runText(const std::string& text, const std::string& scriptName);
    /// The failure line of the last run ("game.script:12: expected ...; found ..."), or "".
    const std::string& lastError() const;
    /// Where `print` goes (stdout by default) and where the failure line goes (stderr by default).
    void setOutput(OutputFn out);
    void setErrorOutput(OutputFn err);
    const std::string& scriptName() const;
    int currentLine() const;

    // --- extending the language ---------------------------------------------------------------
    /// Adds a command, or replaces the one of that name.
    void addCommand(const std::string& name, CommandHandler handler);
    bool hasCommand(const std::string& name) const;
    /// Adds a built-in member of objects and components. Several modules may add the same name:
    /// the last added is asked first, and the first whose getter applies to a target owns the
    /// member there (a null setter makes it read-only). Built-ins come before reflected fields.
    void addBuiltin(const std::string& name, BuiltinGetter get, BuiltinSetter set = nullptr);
    /// Adds `expect NAME KEY OP VALUE [within TOL]`, which compares read(KEY) with VALUE; its
    /// messages call the key `keyWhat` ("a store key"). A later subject of the same name replaces
    /// the earlier one.
    void addExpectSubject(const std::string& name, std::string keyWhat, SubjectReader read);

    // --- what handlers use --------------------------------------------------------------------
    World& world() const;
    float frameTime() const;
    void setFrameTime(float seconds);
    /// Runs `n` whole frames of frameTime() each.
    void runFrames(std::int64_t n);
    Value evaluate(const Expression& expression);
    /// Parses a whole text as one expression and evaluates it.
    Value evaluate(const std::string& expression);
    /// Writes `value` to what `target` names (a field, a built-in, a list element, a vector part).
    void assign(const Expression& target, const Value& value);
    void setVariable(const std::string& name, Value value);
    const Value* variable(const std::string& name) const;
    /// A value as messages show it: strings quoted, records with their fields.
    std::string describe(const Value& value) const;
    void print(const std::string& line);
    const std::shared_ptr<CaptureSink>& capture() const;
    /// Ends the run with success after the current command.
    void quit();

private:
    void runLine(const std::string& line);
    void fail(const std::string& message);

    std::unique_ptr<console::Context> cx_;
    std::map<std::string, CommandHandler> commands_;
    std::shared_ptr<CaptureSink> capture_;
    float frameTime_;
    OutputFn out_;
    OutputFn err_;
    std::string lastError_;
    std::string script_;
    int line_ = 0;
    bool quit_ = false;
};

}  // namespace eng
