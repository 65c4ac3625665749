/*
 * Forwards each read and write to the engine's active store, which is looked up anew on every
 * call, so no pointer to it is kept between calls. With no store, reads return the caller's
 * fallback and writes are dropped.
 */
#include "gamestate/Settings.h"

#include "core/Log.h"
#include "store/Store.h"

namespace settings {

namespace {
eng::Store* store() {
    eng::Store* s = eng::activeStore();
    // Set once and never cleared: if a store opens and goes away again after the first report, no
    // second error is logged.
    static bool reported = false;
    if (!s && !reported) {
        reported = true;
        eng::log().error("settings: no store is open; values are neither read nor kept");
    }
    return s;
}
}  // namespace

std::int32_t getInt(const std::string& key, std::int32_t fallback) {
    eng::Store* s = store();
    return s ? s->getInt(key, fallback) : fallback;
}
float getFloat(const std::string& key, float fallback) {
    eng::Store* s = store();
    return s ? s->getFloat(key, fallback) : fallback;
}
std::string getString(const std::string& key, const std::string& fallback) {
    eng::Store* s = store();
    return s ? s->getString(key, fallback) : fallback;
}
void setInt(const std::string& key, std::int32_t value) {
    if (eng::Store* s = store()) s->setInt(key, value);
}
void setFloat(const std::string& key, float value) {
    if (eng::Store* s = store()) s->setFloat(key, value);
}
void setString(const std::string& key, const std::string& value) {
    if (eng::Store* s = store()) s->setString(key, value);
}

}  // namespace settings
