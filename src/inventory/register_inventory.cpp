// Registers the inventory subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "inventory/Descrip.h"
#include "inventory/ItemPanels.h"
#include "inventory/packet.h"
#include "inventory/wpp.h"

// The name and number pairs repeat the enums of Descrip.h by hand, so a value added or renumbered
// there has to be changed here as well.
void registerInventory() {
    eng::registerEnum<Descrip::enumWp>("enumWp", {{"hehua", 0}, {"honghehua", 1}});
    eng::registerEnum<WP>("WP", {{"hehua", 0}, {"wuxing", 1}});
    eng::registerEnum<DaoJu>("DaoJu", {{"xiaohaopin", 0}, {"zhuangbeipin", 1}, {"renwudaoju", 2}});
    eng::registerEnum<Xiaohao>("Xiaohao", {{"yaopin", 0}, {"yuanliao", 1}});
    eng::registerEnum<yaopin>("yaopin", {{"fayao", 0}, {"xueyao", 1}, {"neiyao", 2}});
    eng::registerEnum<YanLiao>("YanLiao", {{"tiekuangshi", 0}, {"tongkuangshi", 1}, {"lanbaoshi", 2}, {"hongbaoshi", 3}, {"tieding", 4}});
    eng::registerEnum<ZhuangBei>("ZhuangBei", {{"toushi", 0}, {"wuqi", 1}, {"xiezi", 2}, {"yaodai", 3}, {"fabao", 4}});
    // Descrip, wpp and packet are plain classes and go in as records; the two panels derive from
    // eng::Component and go in as components.
    eng::registerRecord<Descrip>("Descrip");
    eng::registerRecord<wpp>("wpp");
    eng::registerRecord<packet>("packet");
    eng::registerComponent<UIzhuangnbei>("UIzhuangnbei");
    eng::registerComponent<UIWPxx>("UIWPxx");
}
