// Registers the advertising subsystem's classes with reflection; nothing else.
#include "ads/AdMobile.h"
#include "core/Bind.h"

void registerAds() { eng::registerComponent<AdMobile>("AdMobile"); }
