#pragma once
// UIMapChange: on the map-change overlay; hands the spawn holder's next scene to the loading
// screen (UIProgressBar.scname) when it starts and each time it is shown.
#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class UIMapChange : public eng::Component {
public:
    eng::Ref<eng::Image> pr;                     // the overlay's first image; not used further
    static inline eng::Ref<UIMapChange> uimap;   // the instance
    eng::Ref<eng::Component> uipb;               // not used

    void onStart() override;
    void onEnabled() override;
    void prchanger(float) {}  // load progress: nothing is done with it

    static void bind(eng::ClassBuilder<UIMapChange>& c);

private:
    void handOver();
};
