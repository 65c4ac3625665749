/*
 * Exposes UIMain's static instance and its one reference to reflection; UIHead.h is needed because
 * the header only forward-declares that type.
 */
#include "ui/UIMain.h"

#include "ui/UIHead.h"

void UIMain::bind(eng::ClassBuilder<UIMain>& c) {
    c.staticField("uimain", &UIMain::uimain);
    c.field("ui2l", &UIMain::ui2l);
}
