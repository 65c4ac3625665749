/*
 * Reaches components and their fields by name through reflection, so a caller needs no header of
 * the class it uses. Both instance and read start from a static field, and read then steps down
 * one member at a time. callOn finds its component on an object and hands over to call, which logs
 * a failure, while the field lookups fail silently.
 */
#include "common/ByName.h"


#include "core/Component.h"
#include "core/Log.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"

namespace byname {

void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Warning, line); }

namespace {
std::optional<eng::Value> staticValue(const std::string& cls, const std::string& field) {
    const eng::ClassInfo* ci = eng::reflection::findClass(cls);
    const eng::FieldInfo* f = ci ? ci->findField(field) : nullptr;
    // get is given a null object below, which only a static field can do without.
    if (!f || !f->isStatic) return std::nullopt;
    return f->get(nullptr);
}

std::optional<eng::Value> member(const eng::Value& v, const std::string& name) {
    if (v.type() == eng::Value::Type::Component) {
        eng::Component* c = v.asComponent().get();
        const eng::FieldInfo* f = c && c->classInfo() ? c->classInfo()->findField(name) : nullptr;
        if (f) return f->get(c);
    } else if (v.type() == eng::Value::Type::Record) {
        const eng::RecordPtr r = v.asRecord();
        const eng::FieldInfo* f = r.info ? r.info->findField(name) : nullptr;
        if (f) return f->get(r.address);
    }
    // A null component, an unknown name or a value of another type ends here.
    return std::nullopt;
}
}  // namespace

eng::Component* instance(const std::string& cls, const std::string& field) {
    auto v = staticValue(cls, field);
    return v && v->type() == eng::Value::Type::Component ? v->asComponent().get() : nullptr;
}

std::optional<eng::Value> read(const std::string& cls, const std::string& field, const std::vector<std::string>& path) {
    auto v = staticValue(cls, field);
    // With the path {"a", "b"}, v becomes the static value's a, then that value's b; an empty path
    // returns the static value itself.
    for (const std::string& name : path) {
        if (!v) return std::nullopt;
        v = member(*v, name);
    }
    return v;
}

std::optional<eng::Value> call(eng::Component* target, const std::string& who, const std::string& method,
                               const eng::ValueList& args) {
    if (!target) {
        reportOnce(who + " is not there: " + method + " reaches nothing");
        return std::nullopt;
    }
    try {
        // Only a ReflectionError becomes a log line; other exception types pass on to the caller.
        return eng::reflection::call(*target->classInfo(), target, method, args);
    } catch (const eng::ReflectionError& e) {
        reportOnce(who + "." + method + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<eng::Value> callOn(eng::SceneObject* object, const std::string& kind, const std::string& who,
                                 const std::string& method, const eng::ValueList& args) {
    const eng::ClassInfo* ci = eng::reflection::findClass(kind);
    // A null object and an unknown kind both give a null c, which call reports under who.
    eng::Component* c = object && ci ? object->getComponent(*ci) : nullptr;
    return call(c, who, method, args);
}

}  // namespace byname
