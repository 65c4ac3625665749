// Scene and template files: the input is a scene file, optionally followed by a line "====" and
// a template file that the scene may use as "templates/Fuzz.json". It is loaded among the game's
// own assets, with the game's types, and one frame is run; any text loads whole or is refused
// with an error, never a crash.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "FuzzSupport.h"
#include "core/World.h"
#include "register_game.h"
#include "assets/Assets.h"
#include "scene/SceneManager.h"

namespace {
namespace fs = std::filesystem;

// A copy of the game's assets with one more scene, "Fuzz", in its list.
const fs::path& assetCopy() {
    static const fs::path root = [] {
        const fs::path to = fuzz::scratch() / "assets";
        fs::copy(GAME_ASSET_DIR, to, fs::copy_options::recursive);
        std::ofstream(to / "scenes" / "scenes.json") << R"({"scenes": ["Fuzz"], "layers": {"0": "Default", "5": "UI", "8": "dimian"}})";
        registerGameTypes();
        return to;
    }();
    return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    const fs::path& root = assetCopy();
    const std::string input = fuzz::text(data, size);
    const size_t split = input.find("\n====\n");
    std::ofstream(root / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc) << input.substr(0, split);
    std::ofstream(root / "templates" / "Fuzz.json", std::ios::binary | std::ios::trunc)
        << (split == std::string::npos ? std::string("{}") : input.substr(split + 6));

    eng::World world;
    eng::SceneManager scenes(world, root.string());
    std::string error;
    if (!scenes.loadSceneList(error)) std::abort();
    if (scenes.loadScene("Fuzz", &error)) {
        world.frame(0.02f);
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
