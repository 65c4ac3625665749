#pragma once
// uitestt: a debug text sink that survives scene loads; debug() appends to its text widget.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Text.h"

class uitestt : public eng::Component {
public:
    static eng::Ref<uitestt> instance;  // the first one created
    eng::Ref<eng::Text> t;

    void onCreate() override;
    void debug(const std::string& ob);
    void debug(int ob);
    void debug(float ob);
    void debug(bool ob);

    static void bind(eng::ClassBuilder<uitestt>& c);
};
