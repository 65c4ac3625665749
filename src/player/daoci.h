#pragma once
// daoci ("spikes"): switches its own object off when a clip event calls Nactive.
#include "core/Bind.h"
#include "core/Component.h"

class daoci : public eng::Component {
public:
    void Nactive();
    static void bind(eng::ClassBuilder<daoci>& c);
};
