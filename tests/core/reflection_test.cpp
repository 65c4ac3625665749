// Reflection: fields (static ones, records, lists, enums), overloads and argument conversion.
#include <gtest/gtest.h>

#include <deque>

#include "core/Bind.h"
#include "core/World.h"

using namespace eng;

namespace {

// Publishes a few small types to the reflection tables, then reads, writes and calls them by name
// as a script would. Each type's static bind hands its members to a ClassBuilder, and registration
// makes them findable by name. The fixture registers the shared types once and gives each test a
// new world holding one Widget; later tests register further classes of their own. Arguments and
// results travel as Value, and a conversion or lookup that fails shows up as a ReflectionError.
enum class Colour { Red, Green, Blue };

// A plain record rather than a component: code that reflects on it needs both its field table and
// the address of one instance.
struct Stats {
    int hp = 10;
    float speed = 1.5f;
    static void bind(ClassBuilder<Stats>& c) {
        c.field("hp", &Stats::hp);
        c.field("speed", &Stats::speed);
    }
};

class Widget : public Component {
public:
    // Statics outlive each test's world, so a test that reads them assigns them first.
    static inline Ref<Widget> main;
    static inline int made = 0;
    Stats stats;
    // Two elements, so a write to the second can be told from one to the first.
    std::vector<Stats> slots{Stats{}, Stats{}};
    Colour colour = Colour::Red;
    std::string last;
    // The returned text names the overload that ran. The float form multiplies by ten before
    // truncating, so 2.5 reads as "float 25".
    std::string Hit(int n) { return "int " + std::to_string(n); }
    std::string Hit(float f) { return "float " + std::to_string(static_cast<int>(f * 10)); }
    std::string Hit(std::string s) { return "string " + s; }
    std::string Hit(int a, Colour c) { return "pair " + std::to_string(a) + " " + std::to_string(int(c)); }
    // A null reference gives "none"; otherwise the object's name is followed by z cut to an int.
    void Aim(Vec3 v, Ref<SceneObject> o) { last = o ? o->name() + std::to_string(int(v.z)) : "none"; }
    static int Count() { return made; }
    static void bind(ClassBuilder<Widget>& c) {
        c.staticField("main", &Widget::main);
        c.staticField("made", &Widget::made);
        c.field("stats", &Widget::stats);
        c.field("slots", &Widget::slots);
        c.field("colour", &Widget::colour);
        // The bare &Widget::Hit is ambiguous, so overload<...> selects one by its parameter types.
        // All four go under the same name, and the choice among them is left to the call.
        c.method("Hit", overload<int>(&Widget::Hit));
        c.method("Hit", overload<float>(&Widget::Hit));
        c.method("Hit", overload<std::string>(&Widget::Hit));
        c.method("Hit", overload<int, Colour>(&Widget::Hit));
        c.method("Aim", &Widget::Aim);
        c.staticMethod("Count", &Widget::Count);
    }
};

// Two overloads that take components of different kinds: an object stands for the one it carries.
class Lamp : public Component {};
class Bell : public Component {};
class Switch : public Component {
public:
    std::string Take(Ref<Lamp>) { return "lamp"; }
    std::string Take(Ref<Bell>) { return "bell"; }
    static void bind(ClassBuilder<Switch>& c) {
        c.method("Take", overload<Ref<Lamp>>(&Switch::Take));
        c.method("Take", overload<Ref<Bell>>(&Switch::Take));
    }
};

struct ReflectionTest : ::testing::Test {
    ReflectionTest() {
        // A static's initialiser runs once, so the first fixture built does the registering and
        // later ones skip it; each of them then looks the class up by name.
        static bool once = [] {
            registerEnum<Colour>("Colour", {{"Red", 0}, {"Green", 1}, {"Blue", 2}});
            registerRecord<Stats>("Stats");
            registerComponent<Widget>("Widget");
            registerComponent<Lamp>("Lamp");
            registerComponent<Bell>("Bell");
            registerComponent<Switch>("Switch");
            return true;
        }();
        (void)once;
        w = world.createObject("w")->addComponent<Widget>();
        cls = reflection::findClass("Widget");
    }
    World world;
    Widget* w;
    const ClassInfo* cls;
};

TEST_F(ReflectionTest, OverloadsAreToldApartByTheirArguments) {
    struct Case {
        ValueList args;
        std::string result;
    };
    const EnumInfo* colour = reflection::findEnum("Colour");
    // An int is also accepted where a float is wanted, so "int 3" shows that the int overload is
    // chosen over the float one.
    const Case cases[] = {
        {{Value(3)}, "int 3"},
        {{Value(2.5)}, "float 25"},
        {{Value("x")}, "string x"},
        {{Value(1), Value(EnumValue{colour, 2})}, "pair 1 2"},
        {{Value(1), Value("Green")}, "pair 1 1"},  // an enumeration by name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(reflection::call(*cls, w, "Hit", c.args).asString(), c.result);
    }
    // A bool is not quietly taken as the int 1. In the next call the argument count fits the pair
    // overload, but "Purple" names no Colour, so nothing matches.
    EXPECT_THROW(reflection::call(*cls, w, "Hit", {Value(true)}), ReflectionError);
    EXPECT_THROW(reflection::call(*cls, w, "Hit", {Value(1), Value("Purple")}), ReflectionError);
    EXPECT_THROW(reflection::call(*cls, w, "Nope", {}), ReflectionError);
}

TEST_F(ReflectionTest, ObjectReferencesAndVectorsPassThrough) {
    SceneObject* t = world.createObject("target");
    reflection::call(*cls, w, "Aim", {Value(Vec3(0, 0, 7)), Value(Ref<SceneObject>(t))});
    EXPECT_EQ(w->last, "target7");
    // An empty Value is accepted for an object reference and arrives as a null Ref.
    reflection::call(*cls, w, "Aim", {Value(Vec3(0)), Value()});
    EXPECT_EQ(w->last, "none");
}

TEST_F(ReflectionTest, FieldsStaticsRecordsAndListsReadAndWriteInPlace) {
    Widget::main = w;
    // A static field has no owner, so it is read with a null instance.
    const FieldInfo* main = cls->findField("main");
    ASSERT_TRUE(main && main->isStatic);
    EXPECT_EQ(main->get(nullptr).asComponent().get(), w);

    // A record field reads as a view: writing through it changes the component's own record.
    const Value stats = cls->findField("stats")->get(w);
    ASSERT_EQ(stats.type(), Value::Type::Record);
    stats.asRecord().info->findField("hp")->set(stats.asRecord().address, Value(42));
    EXPECT_EQ(w->stats.hp, 42);
    const Value slots = cls->findField("slots")->get(w);
    ASSERT_EQ(slots.asList().size(), 2u);
    // List elements are views as well: the address points into the vector's own storage, so the
    // write lands in w->slots[1]. Resizing slots while such a view is held could leave it
    // dangling.
    const RecordPtr second = slots.asList()[1].asRecord();
    second.info->findField("speed")->set(second.address, Value(3));
    EXPECT_FLOAT_EQ(w->slots[1].speed, 3.0f);  // an int is taken for a float

    const FieldInfo* colour = cls->findField("colour");
    colour->set(w, Value("Blue"));
    EXPECT_EQ(w->colour, Colour::Blue);
    EXPECT_EQ(colour->get(w).toString(), "Colour.Blue");
    // An enum field takes a name but not a fraction, and an int field does not take text.
    EXPECT_THROW(colour->set(w, Value(1.5)), ReflectionError);
    EXPECT_THROW(cls->findField("made")->set(nullptr, Value("many")), ReflectionError);

    Widget::made = 4;
    EXPECT_EQ(reflection::call(*cls, nullptr, "Count", {}).asInt(), 4);
    // The frame lets the requested destruction take effect before main is read. From here on w
    // must not be used.
    world.destroy(w->object());
    world.frame(0.02f);
    EXPECT_TRUE(main->get(nullptr).isNone());  // a destroyed single instance reads as empty
}

// A derived class that publishes a method again with the same arguments replaces the base's.
class Gadget : public Widget {
public:
    // In C++ this declaration hides the other Hit overloads of Widget, yet reflection still
    // reaches them through the base's table.
    std::string Hit(int n) { return "gadget " + std::to_string(n); }
    static void bind(ClassBuilder<Gadget>& c) { c.method("Hit", overload<int>(&Gadget::Hit)); }
};

TEST_F(ReflectionTest, ADerivedClassRepublishingAMethodOverridesTheBase) {
    // The second template argument names the base whose members are inherited; the fixture has
    // already registered Widget.
    const ClassInfo& gadget = registerComponent<Gadget, Widget>("Gadget");
    Gadget* g = world.createObject("g")->addComponent<Gadget>();
    EXPECT_EQ(reflection::call(gadget, g, "Hit", {Value(3)}).asString(), "gadget 3");
    EXPECT_EQ(reflection::call(gadget, g, "Hit", {Value("x")}).asString(), "string x");  // the base's others stay
}

// A record returned by value is the caller's to read after the call has returned.
class Armoury : public Component {
public:
    Stats Make(int hp) {
        Stats s;
        s.hp = hp;
        return s;
    }
    static void bind(ClassBuilder<Armoury>& c) { c.method("Make", &Armoury::Make); }
};

TEST_F(ReflectionTest, ARecordReturnedByValueOutlivesTheCall) {
    const ClassInfo& armoury = registerComponent<Armoury>("Armoury");
    Armoury* a = world.createObject("a")->addComponent<Armoury>();
    const Value first = reflection::call(armoury, a, "Make", {Value(11)});
    // Both calls are made before either result is read. If results shared one buffer, the first
    // would read 22 instead of 11.
    const Value second = reflection::call(armoury, a, "Make", {Value(22)});
    ASSERT_EQ(first.type(), Value::Type::Record);
    const FieldInfo* hp = first.asRecord().info->findField("hp");
    EXPECT_EQ(hp->get(first.asRecord().address).asInt(), 11);
    EXPECT_EQ(hp->get(second.asRecord().address).asInt(), 22);
}

TEST_F(ReflectionTest, AnObjectPicksTheOverloadForTheComponentItCarries) {
    Switch* sw = world.createObject("switch")->addComponent<Switch>();
    SceneObject* bell = world.createObject("bell");
    bell->addComponent<Bell>();
    const ClassInfo* swc = reflection::findClass("Switch");
    // The Lamp overload was published first, so getting "bell" shows that the object's components
    // decide and not the order of publishing.
    EXPECT_EQ(reflection::call(*swc, sw, "Take", {Value(Ref<SceneObject>(bell))}).asString(), "bell");
    SceneObject* bare = world.createObject("bare");
    // An object carrying neither component fits no overload, so the call throws instead of passing
    // a null reference.
    EXPECT_THROW(reflection::call(*swc, sw, "Take", {Value(Ref<SceneObject>(bare))}), ReflectionError);
}

// Must stay out of registerRecord: the test below depends on its lookup failing.
struct NeverRegistered {
    int n = 0;
};
class Holder : public Component {
public:
    NeverRegistered kept;
    std::deque<std::uint8_t> bytes{1, 2};
    static void bind(ClassBuilder<Holder>& c) {
        c.field("kept", &Holder::kept);
        c.field("bytes", &Holder::bytes);
        c.method("Take", &Holder::Take);
    }
    void Take(NeverRegistered) {}
};

TEST(LazyRecords, ARecordNoOneRegisteredIsNamedWhenUsedNotWhenBound) {
    // Binding the table does not need the record yet; using it says what is missing.
    const ClassInfo& holder = registerComponent<Holder>("Holder");
    Holder h;
    const FieldInfo* kept = holder.findField("kept");
    ASSERT_NE(kept, nullptr);
    // A try block is used instead of EXPECT_THROW so that the message can be checked too;
    // ADD_FAILURE is reached only if the read returns.
    try {
        kept->get(static_cast<Component*>(&h));
        ADD_FAILURE() << "read a record that is not registered";
    } catch (const ReflectionError& e) {
        EXPECT_NE(std::string(e.what()).find("record type is not registered"), std::string::npos) << e.what();
    }
    // The deque of bytes next to it works, and refuses a byte that does not fit.
    const FieldInfo* bytes = holder.findField("bytes");
    EXPECT_EQ(bytes->type.name(), "list<int>");
    EXPECT_EQ(bytes->get(static_cast<Component*>(&h)).toString(), "[1, 2]");
    EXPECT_THROW(bytes->set(static_cast<Component*>(&h), Value(ValueList{Value(3), Value(256)})), ReflectionError);
    // The 3 ahead of the bad 256 would have fitted, but it is not stored either: a refused list
    // leaves the field as it was.
    EXPECT_EQ(h.bytes, (std::deque<std::uint8_t>{1, 2}));
    // 255 is the largest value a byte holds. The new list replaces the old contents and is not
    // appended to them.
    bytes->set(static_cast<Component*>(&h), Value(ValueList{Value(255)}));
    EXPECT_EQ(h.bytes, (std::deque<std::uint8_t>{255}));
}

}  // namespace
