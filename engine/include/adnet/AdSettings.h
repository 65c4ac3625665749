#pragma once
// The advertising settings file (assets/settings/ads.json): the identifiers the game's ad
// component uses, and how the simulated network behaves. Every key is optional:
//
//   {"ids": {"application": "...", "banner": "...", "interstitial": "...",
//            "interstitial1": "...", "rewarded": "..."},
//    "network": {"fillRate": 0.9, "loadLatency": 1.0, "showFailureRate": 0.0, "seed": 1,
//                "showSeconds": 5}}
#include <cstdint>
#include <string>

namespace eng::adnet {

struct AdNetworkSettings {
    double fillRate = 0.9;         // chance that a load fills, 0..1
    double loadLatency = 1.0;      // seconds from a load to its loaded / failed event
    double showFailureRate = 0.0;  // chance that a show fails, 0..1
    std::uint64_t seed = 1;
    double showSeconds = 5.0;      // how long a full-screen advertisement runs
};

/// The identifiers the game's ad component uses: settings, never constants in code.
struct AdIdentifiers {
    std::string applicationId;
    std::string bannerUnit;
    std::string interstitialUnit;
    std::string interstitial1Unit;
    std::string rewardedUnit;
};

struct AdSettings {
    AdIdentifiers ids;
    AdNetworkSettings network;
};

/// Reads a settings file (JSON: {"ids": {...}, "network": {...}}, every key optional). On any fault
/// it returns false with `error` naming the file and the key, and leaves `into` as it was.
bool readAdSettings(const std::string& text, const std::string& source, AdSettings& into, std::string& error);
/// The same for an asset path (default "settings/ads.json").
bool loadAdSettings(const std::string& assetPath, AdSettings& into, std::string& error);

}  // namespace eng::adnet
