#pragma once
// Gsen ("game scene"): the one global game state. It lives on an object of the first scene,
// survives every scene load, owns the stage clock and holds the saved records: coins (Jinbi),
// the stage record of attempts, revivals and best time, the player's name and the language.
// Every other part reaches it through Gsen::gse.
//
// Saved progress is never replaced by a value nobody set: a saved value the store cannot read
// at load (another program holds the file locked, it cannot be opened) keeps its scene default
// here but is not written until it has been read; the game keeps trying, and takes the saved
// value (with what this run added to a count) as soon as it can. Each save is one transaction.
// While progress cannot be saved the player is told once ("progress cannot be saved right now").
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Routine.h"
#include "store/Store.h"
#include "gamestate/GLanguage.h"
#include "gamestate/GameTime.h"

class Gsen : public eng::Component {
public:
    /// Declared by the game and never used.
    enum class eLanguage { zh_j = 0, zh_f = 1, English = 2, Japanese = 3, Korean = 4 };

    static inline bool DontDestrory = false;  // not read or written anywhere
    eng::Ref<eng::SceneObject> bos;           // the boss object ShowBos switches; may be empty
    GameTime gtime;                           // the stage clock, advanced each frame
    float clearTime = -1.0f;                  // the stage clock when the victory panel showed (-1: none yet)
    float runtime = 0.0f;
    eng::Vec3 MousePos{0.0f};                 // where the last backpack slot was touched
    std::vector<eng::Ref<eng::SceneObject>> chusheng;  // spawn points ("birth"); [0] is the stage start
    static inline eng::Ref<Gsen> gse;         // the single instance
    std::vector<eng::Ref<eng::SceneObject>> g;
    eng::Ref<eng::SceneObject> guandi;
    GLanguage lag = GLanguage::zh_j;          // the language chosen
    std::int32_t Jinbi = 0;                   // coins, "jb"
    std::string scen1;
    std::int32_t curLanguae = 0;
    std::int32_t TimeScene = 0;
    std::int32_t SenenKfcs = 0;               // stage record: attempts, "Scene_kf_Cs"
    std::int32_t SenenKfFhcs = 0;             // stage record: revivals of the best run, "Scene_kf_Fuhuocs"
    float SenenKftimezk = 0.0f;               // stage record: best time in seconds, 0 = none, "Scene_kf_timezk"
    std::string pname;                        // appended to the save log lines
    std::string prname;                       // the player's name, "P_Name"
    std::int32_t fuhuo = 0;                   // revivals ("fuhuo") since the program started
    std::int32_t ccc = 0;                     // the language index read at load time

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

    void ShowBos(bool a);
    void SetMousePos(eng::Vec3 p);
    eng::Ref<eng::SceneObject> GetChusheng(int a);
    eng::Ref<eng::SceneObject> GetChusheng(std::string n);
    void SetLanguage(GLanguage a);
    void fuhuo2() { ++fuhuo; }
    /// A run of the stage began: one more attempt, stored at once (a run never finished counts).
    void countAttempt();
    void Load();
    /// Saves the progress; false (and a log line) when the store could not save all of it yet.
    /// A time that is not above 0 (no run was timed) is never a best time.
    bool SaveDate(float tim);
    void SaveSet();
    void SaveName();
    // Entry points that do nothing.
    void shengli() {}
    void shibai() {}
    void stop() {}
    void sstart() {}
    void fanyi(eng::Ref<eng::Component>) {}
    void SaveTime() {}
    void AfterScene() {}

    static void bind(eng::ClassBuilder<Gsen>& c);

    /// True while some saved value could not be read yet (see above).
    bool hasUnreadValues() const { return unread_.any(); }

private:
    eng::Routine ssssss();  // applies the saved language once the first frame is over
    // Reads again the saved values Load could not read, taking each the first time it can.
    eng::StoreWrites readAgain();  // the values to write that this run changed meanwhile
    // Writes one save as one transaction; tells the player when it cannot be saved.
    bool commit(const eng::StoreWrites& writes, const char* what, bool complete);
    // Keeps trying to read what is unread and to save what is unsaved; tells the player once.
    void keepTrying();
    bool duplicate_ = false;
    // The saved values not read yet, with the value each field held when Load left it.
    struct Unread {
        bool coins = false, attempts = false, record = false, name = false, language = false;
        std::int32_t coinsAtLoad = 0, attemptsAtLoad = 0, languageAtLoad = 0;
        std::string nameAtLoad;
        bool recordFromRun = false;        // this run set a best time while the record was unread
        std::int32_t recordRevivals = 0;   // the revivals of that run
        bool languageChosen = false;       // the player chose a language while it was unread
        bool any() const { return coins || attempts || record || name || language; }
    } unread_;
    bool toldCannotSave_ = false;          // the player has been told; cleared once saving works
    float nextTry_ = 0.0f;
};
