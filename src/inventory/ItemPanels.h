#pragma once
// The backpack's two panels, owned by the UI manager:
//   UIzhuangnbei  the equipment panel: a grid cell per backpack place with its icon and amount.
//   UIWPxx        the item detail panel, opened beside a touched cell: the item's icon and
//                 description, and the buttons use, discard and put into quick slot 0 or 1.
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"

class UIGz;
class UISMain;

class UIzhuangnbei : public eng::Component {
public:
    std::vector<eng::Ref<UIGz>> Gz;  // the cells, cell i for place i
    std::int32_t gezi = 0;           // the place kkkk opens
    eng::Ref<eng::SceneObject> empty;  // shown instead of the cells while the bag is empty

    /// Redraws cell `a`: hidden for no picture or an amount of 0, unchanged below 0.
    void Updatebj(int a, std::string ic, int cont);
    void kkkk();
    /// The backpack button and the close button.
    void Open();
    void Close();
    /// Redraws every cell from the backpack (when the panel opens).
    void onEnabled() override;

    static void bind(eng::ClassBuilder<UIzhuangnbei>& c);
};

class UIWPxx : public eng::Component {
public:
    eng::Ref<eng::LayoutRect> rt;
    eng::Ref<eng::Image> sp;
    eng::Ref<eng::Text> text;
    std::int32_t cccccc = 0;
    eng::Vec3 v2{30.0f, 0.0f, 0.0f};
    eng::Ref<UISMain> sm;

    void Show(int a);
    void shiyonog();  // use
    void xiaohui();   // discard
    void kuaijie(int a);  // into quick slot a
    void akakak();
    void Close();  // the close button

    static void bind(eng::ClassBuilder<UIWPxx>& c);
};
