// The type table: every kind of field through a scene file, the console and back, and the
// faults each kind refuses.
#include <deque>
#include <list>

#include "ConsoleFixture.h"
#include "core/FieldTypes.h"
#include "assets/Assets.h"
#include "scene/SceneManager.h"

using namespace eng;
using consoletest::ConsoleFixture;

namespace {

// Loads scenes built around one component, Kinds, and checks its fields from C++, through console
// expect and set commands, and through the errors that bad values give. Weather, Pace and Note
// supply the enumeration, the nested record and the asset that Kinds needs. TypesConsole registers
// the types and reads the scene list, a test then loads a scene by name, and kinds() finds the
// component in it. The last test turns to the table of SceneObject itself.
enum class Weather { Sun, Rain };

struct Pace {
    int steps = 0;
    static void bind(ClassBuilder<Pace>& c) { c.field("steps", &Pace::steps); }
};

/// An asset kind for AssetRef: its text, read through the asset folder.
struct Note {
    std::string text;
    // Failure is a null pointer, with error handed on to readText for the reason, so a caller must
    // test the result before reading text.
    static std::shared_ptr<Note> load(const std::string& path, std::string& error) {
        auto t = assets::readText(path, error);
        if (!t) return nullptr;
        auto n = std::make_shared<Note>();
        n->text = *t;
        return n;
    }
};

class Kinds : public Component {
public:
    bool flag = false;
    int count = 0;
    std::uint8_t small = 0;
    std::int64_t wide = 0;
    float speed = 0;
    double exact = 0;
    std::string label;
    Vec2 size{0};
    Vec3 offset{0};
    Vec4 tint{0};
    Colour8 paint;
    Quat turn{1, 0, 0, 0};
    Quat spin{1, 0, 0, 0};
    Curve fade;
    AssetRef<Note> picture;
    AssetRef<SceneTemplate> spawn;
    Weather weather = Weather::Sun;
    Ref<SceneObject> target;
    // Refers to a component rather than an object, so the console writes it as /K:Kinds, or none
    // when it is empty.
    Ref<Kinds> self;
    Pace pace;                        // a record registered after this class
    std::deque<int> queue;
    std::list<Pace> paces;
    std::shared_ptr<Pace> spare;      // empty until the file fills it
    std::vector<Ref<SceneObject>> points;

    // The quoted names are what console paths and load errors use, as in /K:Kinds.small and field
    // "small", so a renamed field must be renamed in the tests too.
    static void bind(ClassBuilder<Kinds>& c) {
        c.enumeration<Weather>("Weather", {{"Sun", 0}, {"Rain", 1}});
        c.field("flag", &Kinds::flag);
        c.field("count", &Kinds::count);
        c.field("small", &Kinds::small);
        c.field("wide", &Kinds::wide);
        c.field("speed", &Kinds::speed);
        c.field("exact", &Kinds::exact);
        c.field("label", &Kinds::label);
        c.field("size", &Kinds::size);
        c.field("offset", &Kinds::offset);
        c.field("tint", &Kinds::tint);
        c.field("paint", &Kinds::paint);
        c.field("turn", &Kinds::turn);
        c.field("spin", &Kinds::spin);
        c.field("fade", &Kinds::fade);
        c.field("picture", &Kinds::picture);
        c.field("spawn", &Kinds::spawn);
        c.field("weather", &Kinds::weather);
        c.field("target", &Kinds::target);
        c.field("self", &Kinds::self);
        c.field("pace", &Kinds::pace);
        c.field("queue", &Kinds::queue);
        c.field("paces", &Kinds::paces);
        c.field("spare", &Kinds::spare);
        c.field("points", &Kinds::points);
    }
};

struct TypesConsole : ConsoleFixture {
    // GoogleTest builds a fresh fixture for each test, while the static initialiser runs once per
    // process, so the types are registered a single time. Swapping the two register calls would
    // lose the coverage of a field whose record is not known yet.
    TypesConsole() {
        static bool registered = [] {
            registerComponent<Kinds>("Kinds");  // binds a field of Pace before Pace registers
            registerRecord<Pace>("Pace");
            return true;
        }();
        (void)registered;
        std::string error;
        EXPECT_TRUE(scenes.loadSceneList(error)) << error;
    }
    // Gives null when either the object or its component is absent, so call it after a scene has
    // loaded and check the result.
    Kinds* kinds() {
        SceneObject* k = world.findByPath("/K");
        return k ? k->getComponent<Kinds>() : nullptr;
    }
    // Takes the world of the base class, which is built first, and is itself ready before the
    // constructor body calls loadSceneList.
    SceneManager scenes{world, GAME_TEST_DIR "/console/types"};
};

// The C++ checks come first because the console cases overwrite the same live component. The
// pointer k is kept throughout, so the checks at the end see what the console wrote.
TEST_F(TypesConsole, EveryKindReadsFromAFileAndRoundTripsThroughTheConsole) {
    std::string error;
    ASSERT_TRUE(scenes.loadScene("Kinds", &error)) << error;
    Kinds* k = kinds();
    ASSERT_NE(k, nullptr);

    // What the file set, seen from C++.
    EXPECT_EQ(k->small, 200);
    // An unsigned 32-bit number stops at 4294967295, so a narrowing step between file and field
    // would show here.
    EXPECT_EQ(k->wide, 5000000000);
    EXPECT_EQ(k->paint, (Colour8{255, 128, 0, 64}));
    EXPECT_NEAR((k->turn * kForward).x, 1.0f, 1e-5f);  // 90 degrees about +Y: +Z onto +X
    EXPECT_NEAR((k->spin * kRight).y, 1.0f, 1e-5f);    // a quarter turn about +Z
    ASSERT_EQ(k->fade.keys.size(), 3u);
    // Outside its keys the curve holds its end values: time -1 gives the first key's 1, and time 9
    // further down gives the last key's 0.5.
    EXPECT_FLOAT_EQ(k->fade.evaluate(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(k->fade.evaluate(1.0f), 0.75f);  // Hermite: 0.5·1 + (−0.125)·2·(−1)
    EXPECT_FLOAT_EQ(k->fade.evaluate(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(k->fade.evaluate(9.0f), 0.5f);
    auto note = k->picture.get(error);
    ASSERT_NE(note, nullptr) << error;
    EXPECT_EQ(note->text.rfind("not a picture", 0), 0u);
    // A template handle makes its template, each copy referring to itself.
    for (int i = 0; i < 2; ++i) {
        // This has to run before the console cases, one of which points spawn at a text file. Two
        // copies are made so that a self reference left on the template or on the first copy would
        // be caught.
        SceneObject* spark = scenes.instantiate(k->spawn, world.findByPath("/K/Child"), &error);
        ASSERT_NE(spark, nullptr) << error;
        EXPECT_EQ(spark->getComponent<Kinds>()->self.get(), spark->getComponent<Kinds>());
    }
    EXPECT_EQ(world.findByPath("/K/Child")->childCount(), 2u);
    EXPECT_EQ(k->weather, Weather::Rain);
    // The pointer starts out null, so a fatal check stops the test before the next line
    // dereferences it.
    ASSERT_NE(k->spare, nullptr);
    EXPECT_EQ(k->spare->steps, 9);
    EXPECT_EQ(k->queue, (std::deque<int>{5, 6, 7}));
    EXPECT_EQ(k->paces.back().steps, 2);

    struct Case {
        const char* member;
        const char* fromFile;  // as the console writes it
        const char* next;      // set, then read back
        const char* op = "==";
    };
    // In fade[1] the first three numbers are time, value and arriving slope: (2, 0, -1, 0) is
    // value 0 at time 2, and its -1 is the slope in the Hermite sum above. The rotations use ~=
    // because angles in degrees that pass through a quaternion need not come back exactly.
    const Case cases[] = {
        {"flag", "true", "false"},
        {"count", "-7", "2147483647"},
        {"small", "200", "255"},
        {"wide", "5000000000", "-5000000000"},
        {"speed", "2.5", "-1.25"},
        {"exact", "0.1", "0.2"},
        {"label", "\"lotus\"", "\"荷花\""},
        {"size", "(3, 4)", "(5, 6)"},
        {"offset", "(1, 2, 3)", "(4, 5, 6)"},
        {"tint", "(0.5, 0.25, 0, 1)", "(1, 1, 1, 1)"},
        {"paint", "(255, 128, 0, 64)", "(1, 2, 3, 4)"},
        {"turn", "(0, 90, 0)", "(30, 0, 0)", "~="},
        {"spin", "(0, 0, 90)", "(0, 45, 0)", "~="},
        {"fade[1]", "(2, 0, -1, 0)", "(2.5, 0, -1, 0)"},
        {"fade.count", "3", nullptr},
        {"picture", "\"pictures/coin.txt\"", "\"\""},
        {"spawn", "\"templates/Spark.json\"", "\"pictures/coin.txt\""},
        {"weather", "Weather.Rain", "Weather.Sun"},
        {"target", "/K/Child", "/K"},
        {"self", "/K:Kinds", "none"},
        {"pace.steps", "4", "5"},
        {"queue.count", "3", nullptr},
        {"queue[2]", "7", "8"},
        {"paces[1].steps", "2", "3"},
        {"spare.steps", "9", "10"},
        {"points[1]", "/K", "/K/Child"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string at = std::string("/K:Kinds.") + c.member;
        ok("expect " + at + " " + c.op + " " + c.fromFile);
        // The count cases have no next value and are only read.
        if (!c.next) continue;
        ok("set " + at + " " + c.next);
        ok("expect " + at + " " + c.op + " " + c.next);
    }
    EXPECT_EQ(k->paint, (Colour8{1, 2, 3, 4}));
    EXPECT_EQ(k->queue.back(), 8);
    EXPECT_EQ(k->paces.back().steps, 3);
    // Key 1 has moved from time 2 to 2.5 and kept its value 0, so the curve now passes through 0
    // at 2.5.
    EXPECT_FLOAT_EQ(k->fade.evaluate(2.5f), 0.0f);
    EXPECT_TRUE(k->picture.path.empty());
}

TEST_F(TypesConsole, TheConsoleRefusesValuesAKindCannotHold) {
    std::string error;
    ASSERT_TRUE(scenes.loadScene("Kinds", &error)) << error;
    // Ranges are tried one step past the edge: the test above sets small to 255 and count to
    // 2147483647, and here 256 and 2147483648 are refused. The fade key fails on order, since time
    // 1 lies before key 1 at time 2.
    const std::pair<const char*, const char*> cases[] = {
        {"set /K:Kinds.small 256", "beyond 0 to 255"},
        {"set /K:Kinds.count 2147483648", "beyond -2147483648 to 2147483647"},
        {"set /K:Kinds.paint (255, 0, 0, 256)", "whole numbers 0 to 255"},
        {"set /K:Kinds.paint (0.5, 0, 0, 1)", "whole numbers 0 to 255"},
        {"set /K:Kinds.fade[2] (1, 0, 0, 0)", "does not come after key 1"},
        {"set /K:Kinds.spin (0, 0, 0, 0)", "non-zero length"},
    };
    for (auto& [script, says] : cases) {
        const std::string e = failure(script);
        EXPECT_NE(e.find(says), std::string::npos) << script << "\n" << e;
    }
    Kinds* k = kinds();
    // A refused set must leave the old value whole. The colour (255, 0, 0, 256) has three valid
    // parts, yet none of them may reach paint.
    EXPECT_EQ(k->small, 200);
    EXPECT_EQ(k->paint, (Colour8{255, 128, 0, 64}));
    EXPECT_EQ(k->fade.keys.size(), 3u);
}

TEST_F(TypesConsole, FilesWithValuesAKindCannotHoldAreRefusedNamingTheField) {
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"SmallTooBig", {"field \"small\"", "integer 256 is outside 0 to 255"}},
        {"ColourTooBig", {"field \"paint\"", "whole numbers 0 to 255"}},
        {"CurveEmpty", {"field \"fade\"", "a curve needs at least one key"}},
        {"CurveUnsorted", {"field \"fade\"", "key 2 at time 1 does not come after key 1 at 2"}},
        {"AssetMissing", {"field \"picture\"", "asset \"pictures/none.png\" is missing"}},
        {"QuaternionZero", {"field \"spin\"", "non-zero length"}},
        {"WrongWeather", {"field \"weather\"", "expected a value of Weather (Sun, Rain)"}},
    };
    for (auto& [scene, parts] : cases) {
        SCOPED_TRACE(scene);
        // Declared inside the loop so that text from an earlier scene cannot satisfy the checks of
        // a later one.
        std::string error;
        EXPECT_FALSE(scenes.loadScene(scene, &error));
        // The message must lead from file to object to component, and the parts that follow then
        // name the field and the reason.
        EXPECT_NE(error.find(std::string("scenes/") + scene + ".json: object \"/K\", component Kinds"), std::string::npos)
            << error;
        for (const char* part : parts) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

}  // namespace

namespace {

TEST_F(TypesConsole, AnObjectsOwnTableAnswersCallsAndMembers) {
    // The lines depend on their order: after setName the object answers to /Mast, and its child's
    // path changes with it. The doubled parentheses in setPosition pass one vector, not three
    // numbers.
    ok("call /Rig.setActive(false)\n"
       "expect /Rig.active == false\n"
       "expect /Rig.activeInHierarchy == false\n"
       "call /Rig.setPosition((4, 5, 6))\n"
       "expect /Rig.position == (4, 5, 6)\n"
       "call /Rig.setName(\"Mast\")\n"
       "expect /Mast.childCount == 1\n"
       "expect /Mast/Arm.parent == /Mast\n");
    EXPECT_FALSE(rig->activeSelf());
    // An int is not converted to a bool to make a call fit, so 3 matches no overload.
    EXPECT_NE(failure("call /Mast.setActive(3)").find("no overload of SceneObject.setActive takes (int)"),
              std::string::npos)
        << console.lastError();
}

}  // namespace
