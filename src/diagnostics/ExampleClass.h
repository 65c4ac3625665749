#pragma once
// ExampleClass: at start, merges the meshes of every mesh holder on its object and below into one
// mesh on its own holder, and switches the merged holders' objects off.
#include "core/Bind.h"
#include "core/Component.h"

class ExampleClass : public eng::Component {
public:
    void onStart() override;
    static void bind(eng::ClassBuilder<ExampleClass>&) {}
};
