/*
 * Calls component operations that the data names as text, and carries such bindings to and from
 * JSON and into clones. Loading checks the component and method names at once but leaves the
 * object path to a later callback, which fills in the reference. Invoke looks the names up again
 * through the target's engine at every call, so a binding holds no pointer to a component or
 * method. Dumping writes the same three keys that loading accepts, and cloning redirects the
 * object references through the clone context.
 */
#include "platform/core/Event.h"
#include "platform/core/Engine.h"

namespace zorvi {

void Event::Invoke(const EventArg& arg) const {
    // Copy first: an operation may change the bindings of the event that called it.
    const std::vector<EventCall> calls = calls_;
    for (const EventCall& call : calls) {
        Object* target = call.object.Get();
        // A binding with no object behind it is passed over silently, while a missing component or
        // method is logged. Either way the later bindings still run.
        if (!target) continue;
        const TypeInfo* type = target->GetEngine().Types().Find(call.component);
        Component* component = type ? target->GetComponent(*type) : nullptr;
        const MethodInfo* method = type ? type->FindMethod(call.method) : nullptr;
        if (!component || !method) {
            target->GetEngine().Log().Write(
                LogKind::Error, "core",
                "event: " + target->Path() + " has no " + call.component + "." + call.method);
            continue;
        }
        Engine& engine = target->GetEngine();
        // Pointers, drags and choices never reach a component that has not started yet.
        if (engine.InUiEventsPhase() && !component->HasStarted()) continue;
        engine.Guard(*component, call.method.c_str(), [&] { method->invoke(*component, arg); });
    }
}

void FieldTraits<Event>::Load(Event& event, const Json& v, LoadContext& ctx) {
    // Fail is relied on not to return, here and below: the code after each check uses the value
    // that was checked.
    if (!v.is_array()) ctx.Fail("an array of {object, component, method} bindings");
    event.Calls().clear();
    // Sized once, before the loop, as each callback below keeps a reference to its element.
    // Growing the list before the callbacks have run would leave those references dangling.
    event.Calls().resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Step step(ctx, std::to_string(i));
        const Json& b = v[i];
        if (!b.is_object()) ctx.Fail("an object {object, component, method}");
        // Unknown keys are refused before the required ones are read, so a misspelt "metod" is
        // reported itself and not as a missing method.
        for (const auto& [key, value] : b.items())
            if (key != "object" && key != "component" && key != "method") {
                LoadContext::Step inner(ctx, key);
                ctx.Fail("only the keys object, component and method");
            }
        auto text = [&](const char* key) {
            LoadContext::Step inner(ctx, key);
            if (!b.contains(key) || !b[key].is_string()) ctx.Fail("a string");
            return b[key].get<std::string>();
        };
        EventCall& call = event.Calls()[i];
        call.component = text("component");
        call.method = text("method");
        const TypeInfo* type = ctx.engine.Types().Find(call.component);
        {
            LoadContext::Step inner(ctx, "component");
            if (!type) ctx.Fail("a known component type");
        }
        {
            LoadContext::Step inner(ctx, "method");
            if (!type->FindMethod(call.method)) ctx.Fail("an operation of " + call.component);
        }
        LoadContext::Step inner(ctx, "object");
        const std::string path = text("object");
        if (path.empty() || path[0] != '/') ctx.Fail("an object path beginning with '/'");
        // An empty result accepts the object; any other text says what was needed.
        ctx.ResolveLater(path, [&call, type](Object* o) -> std::string {
            if (!o || !o->GetComponent(*type)) return "an object with a " + type->name;
            call.object = o;
            return "";
        });
    }
}

Json FieldTraits<Event>::Dump(const Event& event, const DumpContext& ctx) {
    Json out = Json::array();
    for (const EventCall& call : event.Calls()) {
        Object* o = call.object.Get();
        out.push_back(
            {{"object", ctx.Reference(o)}, {"component", call.component}, {"method", call.method}});
    }
    return out;
}

void FieldTraits<Event>::Clone(Event& copy, const Event& original, const CloneContext& ctx) {
    copy = original;
    // After the assignment each reference still names the original's target, which is what Map
    // needs as its input.
    for (EventCall& call : copy.Calls()) call.object = ctx.Map(call.object.Get());
}

}  // namespace zorvi
