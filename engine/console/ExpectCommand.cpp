// expect A OP B [within TOL], expect log "TEXT", expect nolog "TEXT", and expect SUBJECT KEY OP B
// for the subjects other modules add (the store's: expect store KEY OP B).
#include <algorithm>
#include <memory>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "Expectation.h"

namespace eng::console {

namespace {

// Log lines are read from the capture since the previous `expect log`.
struct LogMark {
    // Where the next reading of the capture starts; 0 makes the first `expect log` see all lines
    // still kept.
    size_t next = 0;
};

CaptureSink& captureOf(Console& c) {
    if (!c.capture()) throw ScriptError("expect log: the console has no log capture");
    return *c.capture();
}

// A match moves the mark to the end of everything captured, not just past the matching line. Two
// texts logged in the same stretch therefore cannot be found by two `expect log` in a row. A
// failure leaves the mark where it was.
void expectLog(Console& c, CommandArgs& args, LogMark& mark) {
    const std::string text = args.string("a text to look for, in quotes");
    args.end();
    CaptureSink& capture = captureOf(c);
    size_t next = 0;
    const std::vector<std::string> lines = capture.linesSince(mark.next, next);
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) {
            mark.next = next;
            return;
        }
    std::string found = "none among " + std::to_string(lines.size()) + " new lines";
    if (!lines.empty()) found += " (the last: " + describe(Value(lines.back())) + ")";
    // Number of the oldest line still kept. With the mark at 100, 1500 lines logged and 1000
    // returned, it is 500, so 400 lines were lost. The min keeps the subtraction from going below
    // zero when nothing was dropped.
    const size_t firstKept = next - lines.size();
    if (const size_t missed = firstKept - std::min(mark.next, firstKept))
        found += "; " + std::to_string(missed) + " lines before them were dropped from the " +
                 std::to_string(capture.capacity()) + "-line capture";
    throw ScriptError("expected a log line containing " + describe(Value(text)) +
                      " since the previous expect log; found " + found);
}

// Leaves the mark alone, so the same lines can still be matched by a later `expect log`.
void expectNoLog(Console& c, CommandArgs& args, const LogMark& mark) {
    const std::string text = args.string("a text to look for, in quotes");
    args.end();
    size_t next = 0;
    for (const std::string& line : captureOf(c).linesSince(mark.next, next))
        if (line.find(text) != std::string::npos)
            throw ScriptError("expected no log line containing " + describe(Value(text)) +
                              " since the previous expect log; found " + describe(Value(line)));
}

// The left side is not an expression here: its text is put together for the message, and its value
// comes from the subject's reader and is handed to check. The reader runs after the whole line has
// been parsed.
void expectSubject(Console& c, CommandArgs& args, const std::string& name, const ExpectSubject& subject) {
    Expectation e;
    const std::string key = args.word(subject.keyWhat);
    e.leftText = name + " " + key;
    readComparison(args, e);
    args.end();
    const Value kept = subject.read(c, key);
    const Verdict v = check(c, e, &kept);
    if (!v.holds) throw ScriptError("expected " + e.text() + "; found " + v.found);
}

}  // namespace

void addExpectCommand(Console& console, const Context& context) {
    // Shared because runLine copies a handler before calling it: each copy must move the same
    // mark.
    auto mark = std::make_shared<LogMark>();
    // The context lives as long as the console, which owns this handler.
    console.addCommand("expect", [mark, &context](Console& c, CommandArgs& args) {
        if (args.accept("log")) return expectLog(c, args, *mark);
        if (args.accept("nolog")) return expectNoLog(c, args, *mark);
        // Subjects are tried before an expression is read, so a subject's name wins over an
        // expression starting with that word; `log` and `nolog` win over both.
        for (const auto& [name, subject] : context.expectSubjects)
            if (args.accept(name)) return expectSubject(c, args, name, subject);
        const Expectation e = readExpectation(args);
        args.end();
        const Verdict v = check(c, e);
        if (!v.holds) throw ScriptError("expected " + e.text() + "; found " + v.found);
    });
}

}  // namespace eng::console
