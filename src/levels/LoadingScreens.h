#pragma once
// Loading screens: UIProgressBar and UIChangmapPb sit on the progress bar of a loading panel (for
// the map-change overlay, the slider whose parent is the overlay). Each time the bar is shown they
// change to SpainPos.ScenePos.nextScene behind it: the bar climbs one percent a frame, never ahead
// of the real load, and the new scene takes over only once it shows 100 %; then the panel hides.
// When the target is the scene this screen loaded last, the player only goes back to the start
// point. The two behave alike; UIChangmapPb also logs "执行换地图" each time it is shown.
#include <memory>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Slider.h"

namespace eng {
class AsyncLoad;
}

namespace loading {
/// What a loading screen keeps: its bar, the scene it loaded last and the load in flight.
struct Screen {
    eng::Ref<eng::Slider>& bar;
    std::string& loadedLast;
    std::shared_ptr<eng::AsyncLoad>& load;
};
/// The checks of a loading screen being shown, and the load they may start on `owner`.
void shown(eng::Component& owner, Screen s);
}  // namespace loading

class UIProgressBar : public eng::Component {
public:
    eng::Ref<eng::Slider> proSlid;        // the bar, taken from the own object at creation
    static inline std::string scname;     // handed on by the map-change overlay; not read
    std::string cname;                    // the scene this screen loaded last

    void onCreate() override;
    void onEnabled() override;

    static void bind(eng::ClassBuilder<UIProgressBar>& c);

private:
    std::shared_ptr<eng::AsyncLoad> load_;
};

class UIChangmapPb : public eng::Component {
public:
    eng::Ref<eng::Slider> _progress;      // the bar, taken from the own object at creation
    static inline std::string scname;     // not used
    std::string cname;                    // the scene this screen loaded last

    void onCreate() override;
    void onEnabled() override;

    static void bind(eng::ClassBuilder<UIChangmapPb>& c);

private:
    std::shared_ptr<eng::AsyncLoad> load_;
};
