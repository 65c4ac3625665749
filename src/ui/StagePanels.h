#pragma once
// The stage panel, the results panel and a backpack grid cell.
//   UIGKX  the chosen stage's picture, localised name and the stored record (attempts, best
//          time, revivals); its start button loads the stage's scene behind the map-change
//          overlay (the run and its attempt begin when the stage comes up).
//   UIJL   the results panel: when it opens it saves the records with the run's own clear time
//          (the stage clock since the run began); its button starts the next run.
//   UIGz   a cell of the backpack grid: touching it opens the item detail panel beside it.
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "gamestate/GLanguage.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

class UIGKX : public eng::Component {
public:
    std::int32_t guan = 1;       // the stage shown
    std::int32_t curguan = 0;    // the stage shown when the panel was last enabled
    std::string defico;          // the picture of a stage without one of its own
    eng::Ref<eng::Image> aaaaa2; // not used by any operation
    std::vector<std::string> listIco;  // stage pictures by stage number
    eng::Ref<eng::Image> curIma;
    GLanguage cur = GLanguage::zh_j;
    std::string aaaaa;           // not used by any operation
    eng::Ref<eng::Text> na;      // the stage name
    eng::Ref<eng::Text> tongji;  // the stage record
    /// The scene of each stage, by stage number (as listIco).
    std::vector<std::string> scenes;

    void onStart() override;
    void onEnabled() override;
    void onDestroyed() override;

    void show(int a);
    void showico(eng::Ref<eng::Image> img);
    void Reflash();
    void sssssss(GLanguage gl);
    /// Starts the shown stage: an attempt is counted, the run's clocks and revivals begin
    /// afresh and its scene loads behind the map-change overlay. A stage whose scene is not in
    /// the scene list is reported and nothing starts.
    void Go();

    /// The stage name of stage `a` in column `column` ("@" becomes a line break).
    static std::string stageName(int a, int column);
    /// A time as players see it, in seconds with two decimals ("430.49"), everywhere alike.
    static std::string seconds(float t);
    /// The record text: "@1" attempts, "@2" best time, "@3" revivals, replaced in that order.
    static std::string recordText(const std::string& templ, int attempts, float best, int revivals);
    /// The stored record in column `column`: the record text, or, while no run has a best time
    /// (0), the attempts and a note that there is no record yet.
    static std::string record(int column, int attempts, float best, int revivals);

    static void bind(eng::ClassBuilder<UIGKX>& c);

private:
    void buildName();
    int handle_ = 0;
};

class UIJL : public eng::Component {
public:
    float ti = 0.0f;  // the clear time recorded, seconds
    eng::Ref<eng::Text> tx;  // shows the clear time and the stage record

    void onEnabled() override;
    /// From the victory panel: hides it and shows the results.
    void Open();
    void jiangl();
    /// Hides the panel (its button back to the main menu).
    void Close();

    static void bind(eng::ClassBuilder<UIJL>& c);
};

class UIGz : public eng::Component {
public:
    eng::Ref<eng::Image> img;
    eng::Ref<eng::Text> t;
    std::int32_t gez = 0;

    void Show();

    static void bind(eng::ClassBuilder<UIGz>& c);
};

class SpainPos;
/// Whether a run on the stage of `holder` counts for the stage record: a stage with a boss
/// position that is not the test stage.
bool countsForTheRecord(const SpainPos* holder);
/// Called whenever a stage comes up (its spawn holder starts, or a map change puts the player
/// back on the start of the stage already shown): every way into a stage (the stage select, the
/// next run, a gate, `--scene`) starts its run here. On a stage that counts for the record an
/// attempt is counted (and stored), and the stage clock and the revival count start from 0;
/// elsewhere the stage clock stands still at 0. The HUD's run timer starts from 0 on either.
void stageArrived();
/// The run is cleared (its victory panel shows, or the victory walk ends): the stage clock's time
/// is kept as the run's clear time, and the HUD's run timer stops at it until the next run.
void runCleared();
