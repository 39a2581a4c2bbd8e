/*
 * Turns a running engine into one JSON document. BuildStateDump writes clock, scene, objects and
 * log, taking each object's entry from DumpObject, which reads component fields through the
 * accessors in their TypeInfo. Subsystems add their parts last, and StateDumpText only formats the
 * result. Json keeps keys in insertion order, so the order of the assignments is the order in the
 * text.
 */
#include "platform/core/StateDump.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace zorvi {

Json DumpObject(const Object& object) {
    DumpContext ctx;
    Json o = Json::object();
    o["id"] = object.Id();
    o["path"] = object.Path();
    o["name"] = object.Name();
    o["tag"] = object.Tag();
    o["active"] = object.ActiveSelf();
    o["position"] = detail::DumpVector<3>(object.Position());
    o["rotation"] = detail::DumpVector<3>(object.EulerAngles());
    o["localPosition"] = detail::DumpVector<3>(object.LocalPosition());
    o["localScale"] = detail::DumpVector<3>(object.LocalScale());
    Json components = Json::array();
    for (const auto& c : object.Components()) {
        const TypeInfo& type = c->Type();
        Json fields = Json::object();
        // Private fields are written too. type.self first yields a pointer to the component's own
        // class, since the accessors cast the void pointer back to exactly that type.
        for (const FieldInfo& f : type.fields) fields[f.name] = f.dump(type.self(*c), ctx);
        components.push_back({{"type", type.name}, {"enabled", c->Enabled()}, {"fields", fields}});
    }
    o["components"] = components;
    return o;
}

Json BuildStateDump(Engine& engine) {
    const Clock& clock = engine.Clock();
    Json dump = Json::object();
    dump["tick"] = clock.tick;
    dump["time"] = float(clock.gameTime);
    dump["realTime"] = float(clock.realTime);
    dump["timeScale"] = clock.timeScale;
    dump["scene"] = engine.ActiveSceneName();

    // Tree order, roots in creation order, so a parent always comes before its children.
    Json objects = Json::array();
    // Depth-first walk on an explicit stack; pushing in reverse makes the first one come off
    // first. With roots A and B and a child A1 of A, the stack goes [B, A], [B, A1], [B], which
    // writes A, A1, B.
    std::vector<const Object*> stack;
    for (auto it = engine.Objects().rbegin(); it != engine.Objects().rend(); ++it)
        if (!(*it)->Parent()) stack.push_back(it->get());
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        objects.push_back(DumpObject(*o));
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            stack.push_back(*it);
    }
    dump["objects"] = objects;
    dump["prefs"] = Json::object();

    Json log = Json::array();
    for (const LogMessage& m : engine.Log().History())
        log.push_back({{"kind", ToString(m.kind)}, {"source", m.source}, {"message", m.message}});
    dump["log"] = log;
    dump["logDropped"] = engine.Log().Dropped();
    dump["sounds"] = Json::array();  // the audio service's part, when there is one

    // Comes after the empty prefs and sounds entries, so a subsystem can fill them without
    // changing their place among the keys.
    for (Subsystem* s : engine.Subsystems()) s->AddToDump(engine, dump);
    return dump;
}

std::string StateDumpText(Engine& engine) {
    return BuildStateDump(engine).dump(2) + "\n";
}

}  // namespace zorvi
