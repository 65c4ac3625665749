#pragma once
// The parsed form of an expression.
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"

namespace eng::console {

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    enum class Kind {
        Literal,      // `literal`
        Variable,     // $name
        Name,         // a bare name: a class or enumeration, only meaningful before `.member`
        ObjectPath,   // /Root/Child: `parts`
        FirstWith,    // @Kind: `name`
        Member,       // kids[0].name
        Call,         // kids[0].name(kids[1..])
        ComponentOf,  // kids[0]:name
        Index,        // kids[0][kids[1]]
        Vector,       // (kids...), two to four numbers
        Negate,       // -kids[0]
        Binary,       // kids[0] name kids[1], name one of + - * /
    };
    Kind kind = Kind::Literal;
    std::string text;  // as written
    std::string name;
    std::vector<std::string> parts;
    Value literal;
    std::vector<NodePtr> kids;
};

}  // namespace eng::console
