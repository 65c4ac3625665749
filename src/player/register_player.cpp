// Registers the player subsystem's classes with reflection (the joysticks register apart).
#include "core/Bind.h"
#include "player/AimHelp.h"
#include "player/FollowCamera.h"
#include "player/Jingzi.h"
#include "player/OnColdim.h"
#include "player/OnColld.h"
#include "player/Ontg.h"
#include "player/Ontgg.h"
#include "player/Player.h"
#include "player/PlayerDate.h"
#include "player/Shanghai.h"
#include "player/SpCol.h"
#include "player/TigerThre.h"
#include "player/chuan.h"
#include "player/daoci.h"
#include "player/hehua.h"
#include "player/zuoqi.h"

// Declared by hand, not through a header, so a changed parameter list in the definition shows up
// only when linking.
void registerInventory();

// Has no guard of its own: the static flag in registerGameTypes keeps it to one run, and a second
// direct call would repeat every registration below.
void registerPlayer() {
    registerInventory();  // the backpack is a static of Player
    eng::registerRecord<PlayerDate>("PlayerDate");
    // The numbers are typed in by hand and nothing here ties them to the enumerators, so a change
    // to AnimTion needs the same change in this list.
    eng::registerEnum<Player::AnimTion>("AnimTion", {{"Idel", 0}, {"Att", 1}, {"MoveRight", 2}, {"MoveLeft", 3},
                                                      {"MoveFront", 4}, {"MoveBack", 5}, {"FangYu", 6}, {"Jump", 7}});
    eng::registerEnum<Player::ENUM_FH>("ENUM_FH", {{"yuandi", 0}, {"chushi", 1}});
    // The registered name is a separate string, so renaming a C++ class leaves it as it was.
    eng::registerComponent<Player>("Player");
    eng::registerComponent<FollowCamera>("FollowCamera");
    eng::registerComponent<AimHelp>("AimHelp");
    eng::registerComponent<AimHelpTick>("AimHelpTick");
    eng::registerComponent<OnColdim>("OnColdim");
    eng::registerComponent<OnColld>("OnColld");
    eng::registerComponent<Ontg>("Ontg");
    eng::registerComponent<Ontgg>("Ontgg");
    eng::registerComponent<Jingzi>("Jingzi");
    eng::registerComponent<chuan>("chuan");
    eng::registerComponent<Shanghai>("Shanghai");
    eng::registerComponent<SpCol>("SpCol");
    eng::registerComponent<hehua>("hehua");
    eng::registerComponent<TigerThre>("TigerThre");
    eng::registerComponent<daoci>("daoci");
    eng::registerComponent<zuoqi>("zuoqi");
}
