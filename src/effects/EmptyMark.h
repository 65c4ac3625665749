#pragma once
// Says that a place is empty: the widgets on its own object (an empty-slot picture) show only
// while none of the `watch` images shows a picture (each is switched off, or has none). A quick
// slot watches its icon.
//
//   {"name": "Empty", "components": [
//       {"kind": "LayoutRect", ...},
//       {"kind": "Image", "fields": {"picture": "textures/ui/slot_empty.png"}},
//       {"kind": "EmptyMark", "fields": {"watch": [{"object": "/Canvasz/HUD/Potion0/Icon"}]}}]}
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class EmptyMark : public eng::Component {
public:
    std::vector<eng::Ref<eng::Image>> watch;

    void onStart() override { onFrame(); }
    void onFrame() override;
    /// Whether the mark shows (nothing watched shows a picture).
    bool empty() const { return empty_; }
    static void bind(eng::ClassBuilder<EmptyMark>& c);

private:
    bool empty_ = true;
};
