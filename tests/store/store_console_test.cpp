// The store's console commands: store get / set / del and expect store, on a real store file.
#include <unistd.h>

#include <filesystem>

#include "ConsoleFixture.h"
#include "store/Store.h"

using namespace eng;
using consoletest::ConsoleFixture;

namespace {

// Gives each test an empty store file of its own and registers that store with the world, which is
// where the console commands find it.
struct StoreFixture : ConsoleFixture {
    StoreFixture() {
        // The process id and test name keep test processes running side by side out of each
        // other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("console-store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        store = std::make_unique<Store>((folder / "store.db").string());
        world.addModule(store.get());
        installStoreConsole(console);
    }
    ~StoreFixture() override {
        // The order matters: the world holds a bare pointer, so the module is taken out before the
        // store is destroyed, and the store closes its file before the folder is deleted.
        world.removeModule(store.get());
        store.reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::unique_ptr<Store> store;
};

TEST_F(StoreFixture, StoreCommandsWriteTypedValues) {
    ok("store set coins int 5\n"
       "store set best float 95.5\n"
       "store set who string \"荷 花\"\n"
       "store set gone int 1\n"
       "store del gone\n"
       "expect store coins == 5\n"
       "expect store best ~= 95.5\n"
       "expect store who == \"荷 花\"\n"
       "expect store gone == none\n"
       "expect store never == none\n"
       "store get best\n"
       "store get who\n"
       "store get coins\n"
       "store get never\n");
    // Only the store get lines print, in script order; a key never written prints none instead of
    // failing.
    EXPECT_EQ(out, (std::vector<std::string>{"best: float 95.5", "who: string \"荷 花\"", "coins: int 5", "never: none"}));
    ASSERT_TRUE(store->get("coins"));
    // std::get throws when the variant holds another type, so these lines check the stored type as
    // well as the value.
    EXPECT_EQ(std::get<std::int32_t>(*store->get("coins")), 5);
    EXPECT_EQ(std::get<float>(*store->get("best")), 95.5f);
    EXPECT_EQ(std::get<std::string>(*store->get("who")), "荷 花");
    EXPECT_FALSE(store->has("gone"));
}

TEST_F(StoreFixture, StoreExpectationsAndBadStoreLines) {
    store->setFloat("time", 12.25f);
    store->setInt("tries", 3);
    // The stored 12.25 is 0.05 away from 12.2, inside the tolerance of 0.1.
    ok("expect store time ~= 12.2 within 0.1\nexpect store tries >= 3");
    struct Case {
        const char* line;
        const char* error;
    };
    // A failed expect repeats the line as written, then what it found: with tries at 3, a plain 4
    // gives "found 3", while 1 + 1 is worked out and gives "found 3 == 2". 3000000000 is refused
    // because it exceeds the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {"expect store tries == 4", "expected store tries == 4; found 3"},
        {"expect store missing == 0", "expected store missing == 0; found none"},
        {"expect store tries == 1 + 1", "expected store tries == 1 + 1; found 3 == 2"},
        {"store set k int 2.5", "store set k int needs a 32-bit integer; found 2.5"},
        {"store set k int 3000000000", "store set k int needs a 32-bit integer; found 3000000000"},
        {"store set k string hello", "unknown name \"hello\""},
        {"store set k bool true", "store set needs a type (int, float or string); found \"bool\""},
        {"store put k", "store needs get, set or del; found \"put\""},
        {"store get", "store needs a store key; found the end of the line"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.line), std::string("t.script:1: ") + c.error) << c.line;
    EXPECT_FALSE(store->has("k"));
    // The Store object is still alive here; taking it out of the world is enough to make the
    // command report that none is open.
    world.removeModule(store.get());
    EXPECT_EQ(failure("store get tries"), "t.script:1: no store is open");
}

}  // namespace
