// expect A OP B [within TOL], expect log "TEXT", expect nolog "TEXT", expect store KEY OP B.
#include <algorithm>
#include <memory>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "Expectation.h"
#include "store/Store.h"

namespace eng::console {

namespace {

// Log lines are read from the capture since the previous `expect log`.
struct LogMark {
    size_t next = 0;
};

CaptureSink& captureOf(Console& c) {
    if (!c.capture()) throw ScriptError("expect log: the console has no log capture");
    return *c.capture();
}

void expectLog(Console& c, CommandArgs& args, LogMark& mark) {
    const std::string text = args.string("a text to look for, in quotes");
    args.end();
    CaptureSink& capture = captureOf(c);
    const std::vector<std::string> lines = capture.lines();
    const size_t from = std::min(mark.next, lines.size());
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) {
            mark.next = lines.size();
            return;
        }
    std::string found = "none among " + std::to_string(lines.size() - from) + " new lines";
    if (lines.size() > from) found += " (the last: " + describe(Value(lines.back())) + ")";
    throw ScriptError("expected a log line containing " + describe(Value(text)) +
                      " since the previous expect log; found " + found);
}

void expectNoLog(Console& c, CommandArgs& args, const LogMark& mark) {
    const std::string text = args.string("a text to look for, in quotes");
    args.end();
    const std::vector<std::string> lines = captureOf(c).lines();
    for (size_t i = std::min(mark.next, lines.size()); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            throw ScriptError("expected no log line containing " + describe(Value(text)) +
                              " since the previous expect log; found " + describe(Value(lines[i])));
}

void expectStore(Console& c, CommandArgs& args) {
    Expectation e;
    const std::string key = args.word("a store key");
    e.leftText = "store " + key;
    readComparison(args, e);
    args.end();
    const Value stored = storedValue(openStore(c), key);
    const Verdict v = check(c, e, &stored);
    if (!v.holds) throw ScriptError("expected " + e.text() + "; found " + v.found);
}

}  // namespace

void addExpectCommand(Console& console) {
    auto mark = std::make_shared<LogMark>();
    console.addCommand("expect", [mark](Console& c, CommandArgs& args) {
        if (args.accept("log")) return expectLog(c, args, *mark);
        if (args.accept("nolog")) return expectNoLog(c, args, *mark);
        if (args.accept("store")) return expectStore(c, args);
        const Expectation e = readExpectation(args);
        args.end();
        const Verdict v = check(c, e);
        if (!v.holds) throw ScriptError("expected " + e.text() + "; found " + v.found);
    });
}

}  // namespace eng::console
