// The advertising settings file: any text is read whole or refused with a message that names the
// file, never a crash. A refusal leaves the settings as they were; what is read lies in the
// documented ranges, and written out again it reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "adnet/AdSettings.h"

namespace {
using eng::adnet::AdSettings;

bool same(const AdSettings& a, const AdSettings& b) {
    return a.ids.applicationId == b.ids.applicationId && a.ids.bannerUnit == b.ids.bannerUnit &&
           a.ids.interstitialUnit == b.ids.interstitialUnit && a.ids.interstitial1Unit == b.ids.interstitial1Unit &&
           a.ids.rewardedUnit == b.ids.rewardedUnit && a.network.fillRate == b.network.fillRate &&
           a.network.loadLatency == b.network.loadLatency && a.network.showFailureRate == b.network.showFailureRate &&
           a.network.seed == b.network.seed && a.network.showSeconds == b.network.showSeconds;
}

bool inRange(double v, double high) { return std::isfinite(v) && v >= 0.0 && v <= high; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    AdSettings before;
    before.ids = {"app-before", "banner-before", "inter-before", "inter1-before", "rewarded-before"};
    before.network = {0.5, 2.0, 0.25, 77, 4.0};
    AdSettings s = before;
    std::string error;
    if (!eng::adnet::readAdSettings(fuzz::text(data, size), "ads.json", s, error)) {
        if (error.rfind("ads.json: ", 0) != 0 || error.size() <= 10) std::abort();  // names the file, says why
        if (!same(s, before)) std::abort();                                         // and keeps what was there
        return 0;
    }
    const auto& n = s.network;
    if (!inRange(n.fillRate, 1.0) || !inRange(n.showFailureRate, 1.0) || !inRange(n.loadLatency, 3600.0) ||
        !inRange(n.showSeconds, 3600.0))
        std::abort();
    for (const std::string* id : {&s.ids.applicationId, &s.ids.bannerUnit, &s.ids.interstitialUnit,
                                  &s.ids.interstitial1Unit, &s.ids.rewardedUnit})
        if (id->empty()) std::abort();

    const nlohmann::json written = {
        {"ids",
         {{"application", s.ids.applicationId},
          {"banner", s.ids.bannerUnit},
          {"interstitial", s.ids.interstitialUnit},
          {"interstitial1", s.ids.interstitial1Unit},
          {"rewarded", s.ids.rewardedUnit}}},
        {"network",
         {{"fillRate", n.fillRate},
          {"loadLatency", n.loadLatency},
          {"showFailureRate", n.showFailureRate},
          {"seed", n.seed},
          {"showSeconds", n.showSeconds}}}};
    AdSettings again;
    if (!eng::adnet::readAdSettings(written.dump(), "ads.json", again, error) || !same(again, s)) std::abort();
    return 0;
}
