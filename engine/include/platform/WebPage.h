#pragma once
// The page the web build runs in: the browser's side of the platform module.
//
//   eng::web::keepFiles({"/save/store.db", "/save/store.db-wal"});
//   eng::web::runFrames([&](float dt) { world.frame(dt); return !window->quitRequested(); });
//   return 0;   // main returns; the page goes on calling the frame
//
// The page's query string comes to main as its arguments: "?scene=Level1&verbose" is
// `--scene Level1 --verbose`.
// - The main loop belongs to the browser: `runFrames` hands it a frame that runs once per
//   animation frame, with the real time since the last one (capped by the frame time limits).
//   While the page is hidden no frame runs and held keys and fingers are let go, so the game
//   stands still; the first frame after it shows again is a normal-length one.
// - Saved files live in the browser's storage (IndexedDB, mounted at /save before main starts).
//   After any frame in which a kept file changed they are written through to it, and again when
//   the page is hidden or closed, so a write the store reported as saved survives closing the tab.
// - Where the browser refuses its storage (a private window, a full disk) the game still runs;
//   the page says once that progress cannot be kept, and nothing is written over what is stored.
// - Files the page fetches after its first frame (app/web-files.txt's later pack) come all at
//   once; `arrived(path)` says how far they are (1 once the file is there, or when nothing more
//   can come), so that a stage in them waits behind its loading bar (SceneManager::setFilesArrived).
// - A text field takes the phone's keyboard through a text box of the page laid over it
//   (`followTextField`, after each frame): a tap on the box focuses the field, what is typed there
//   is the field's text, Enter or leaving the box ends the edit. The box serves the focused field,
//   else the topmost one a finger could tap now; it is see-through until it has the focus, and
//   keys typed into it reach no game key.
// - A GL context the browser takes away (phones do in the background) ends the frames and the page
//   says to reload; the end of the game (its Quit button) leaves a page that offers to play again.
//
// On the desktop these functions do nothing (`onPage()` is false); nothing here names SDL.
#include <functional>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace eng::web {

/// True in the web build.
bool onPage();
/// Runs `frame` once per animation frame until it returns false, then tells the page the game
/// has ended. Returns at once on the page.
void runFrames(std::function<bool(float dt)> frame);
/// Files written through to the browser's storage after a frame that changed them.
void keepFiles(std::vector<std::string> paths);
/// How much of the pack that holds `path` has arrived, 0 to 1: 1 when the file is there, or when
/// no fetch could still bring it (reading it then says what is missing). Asked again after that,
/// for a load that came later (the player trying the stage again), it fetches the pack once more.
float arrived(const std::string& path);
/// Lays the page's text box over the input field it serves now, or hides it (see above).
void followTextField(World& world);
/// Writes the kept files through now (done by itself after frames and on leaving the page).
void persistNow();
/// False when the browser refused its storage: progress lasts only as long as the page.
bool storageKept();
/// The page shows `text` in place of the game (a fault that ends it).
void showFatal(const std::string& text);

}  // namespace eng::web
