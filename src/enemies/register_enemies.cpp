// Registers the enemies and hazards subsystem's classes with reflection.
#include "core/Bind.h"
#include "enemies/Bos.h"
#include "enemies/BosB.h"
#include "enemies/Bullets.h"
#include "enemies/Hazards.h"

// Gives the enemy and hazard classes, and the two enums nested in each of BosB and Bos, the string
// names reflection knows them by.
void registerEnemies() {
    // The numbers are written by hand, so renumbering BosB::BosState means changing this table
    // too.
    eng::registerEnum<BosB::BosState>("BosState", {{"one", 0}, {"tow", 1}, {"three", 2}});
    eng::registerEnum<BosB::JnState>("JnState", {{"Fire", 0}, {"MF", 1}, {"Qt", 2}});
    eng::registerComponent<BosB>("BosB");
    // The one registration here that names a second class, BosB, which is already registered by
    // this point.
    eng::registerComponent<BosHws, BosB>("BosHws");
    eng::registerComponent<bosHWsfy>("bosHWsfy");
    eng::registerComponent<bosTriger>("bosTriger");
    eng::registerComponent<caa>("caa");
    eng::registerComponent<atkkk>("atkkk");
    eng::registerComponent<zdd>("zdd");
    eng::registerComponent<boszd>("boszd");
    eng::registerComponent<LeiD>("LeiD");
    eng::registerComponent<LeiD2>("LeiD2");
    eng::registerComponent<leidian2>("leidian2");
    eng::registerComponent<LGFH>("LGFH");
    eng::registerComponent<lj>("lj");
    eng::registerComponent<ontig>("ontig");
    eng::registerComponent<qiu>("qiu");
    eng::registerComponent<shandian>("shandian");
    eng::registerComponent<Men>("Men");
    // Bos nests its own BosState and JnState, distinct types from BosB's, so the prefix keeps the
    // registered names apart.
    eng::registerEnum<Bos::BosState>("SkillBosState", {{"one", 0}, {"tow", 1}, {"three", 2}});
    // Spellings differ from JnState's: 0 is "fire" here but "Fire" there.
    eng::registerEnum<Bos::JnState>("SkillJnState", {{"fire", 0}, {"mof", 1}, {"qt", 2}});
    eng::registerComponent<Bos>("Bos");
    eng::registerComponent<zddd>("zddd");
    eng::registerComponent<WP_zd>("WP_zd");
    eng::registerComponent<Bs>("Bs");
    eng::registerComponent<lizi>("lizi");
    eng::registerComponent<TriggerScript>("TriggerScript");
    eng::registerComponent<ParticleCallbackTest>("ParticleCallbackTest");
}
