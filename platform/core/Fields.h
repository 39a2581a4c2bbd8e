// How each field type is read from data, written to the state dump and copied by a clone.
// Include it in the source file that describes a component's fields.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/GameContext.h"
#include "platform/core/Object.h"
#include "platform/core/Type.h"
#include "platform/math/Math.h"

namespace zorvi {

/// A reference to a template, named by the template's name in data files and dumps.
struct TemplateRef {
    ObjectRef root;
    Object* Get() const { return root.Get(); }
    // Neither this nor operator* checks for null, so test the reference first where it may be
    // empty.
    Object* operator->() const { return root.Get(); }
    Object& operator*() const { return *root.Get(); }
    explicit operator bool() const { return bool(root); }
};

namespace detail {
inline Json DumpFloat(double v) {
    // JSON has no infinities; spell them out so dumps stay exact and readable.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return v;
}
// Fail must not return, since no value is given after it.
inline float LoadFloat(const Json& v, LoadContext& ctx) {
    if (v.is_number()) {
        const double d = v.get<double>();
        // Up to half a step past the largest float, which still rounds to it: the largest
        // float's own shortest text, 3.4028235e38, is a little above it.
        const double limit = double(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
        // The comparison is strict because a value exactly at the limit lies midway between the
        // largest float and the next power of two, and rounding to even would take it up to
        // infinity.
        if (std::abs(d) < limit) return float(d);
        ctx.Fail("a number within 32 bits (a float of at most 3.4028235e38 either way)");
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // Only these two spellings are accepted as text. "NaN", which DumpFloat can write, and
        // quoted numbers such as "1.5" go on to Fail.
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    ctx.Fail("a number");
}
template <int N>
glm::vec<N, float> LoadVector(const Json& v, LoadContext& ctx, bool alphaOptional = false) {
    const bool sizeOk = v.is_array() && (v.size() == size_t(N) || (alphaOptional && v.size() == 3));
    if (!sizeOk) ctx.Fail("an array of " + std::to_string(N) + " numbers");
    // Filled with ones so that a colour given without alpha is opaque: [0.2, 0.4, 0.6] loads as
    // (0.2, 0.4, 0.6, 1).
    glm::vec<N, float> out(1.0f);
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Step step(ctx, std::to_string(i));
        out[int(i)] = LoadFloat(v[i], ctx);
    }
    return out;
}
template <int N>
Json DumpVector(const glm::vec<N, float>& v) {
    Json out = Json::array();
    for (int i = 0; i < N; ++i) out.push_back(DumpFloat(v[i]));
    return out;
}

template <>
inline float FromArg<float>(const EventArg& a) {
    // Numbers convert between int and float, but nothing else does: a bool or a string asked for
    // as a number gives 0, with no error.
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return float(*i);
    return 0.0f;
}
template <>
inline int FromArg<int>(const EventArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    // The cast drops the fraction, so 2.9 becomes 2 and -2.9 becomes -2. It is defined only for
    // values that fit an int.
    if (auto* f = std::get_if<float>(&a)) return int(*f);
    return 0;
}
template <>
inline bool FromArg<bool>(const EventArg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    return false;
}
template <>
inline std::string FromArg<std::string>(const EventArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    return {};
}

// Picks out structs that offer a static field list; the FieldTraits for records at the end of the
// file applies to them.
template <class T>
concept Record = requires {
    T::StaticRecord();
};
// The base class test needs the full definition of T, so a component class must be defined, not
// just declared, before the traits of a Ref to it are used.
template <class T>
concept ComponentType = std::is_base_of_v<Component, T>;
}  // namespace detail

/// Plain values copy as they are.
template <class T>
struct PlainClone {
    // Ignoring the context suits only types whose copy may share what the original refers to. A
    // type that points at scene objects needs its own Clone that goes through Map. TemplateRef
    // uses this one, so a clone keeps the same template.
    static void Clone(T& copy, const T& original, const CloneContext&) { copy = original; }
};

template <>
struct FieldTraits<float> : PlainClone<float> {
    static void Load(float& f, const Json& v, LoadContext& ctx) { f = detail::LoadFloat(v, ctx); }
    static Json Dump(float f, const DumpContext&) { return detail::DumpFloat(f); }
};

template <>
struct FieldTraits<double> : PlainClone<double> {
    // Goes through LoadFloat on purpose or not, the effect is that a double field has float range
    // and precision when loaded: 0.1 becomes about 0.1000000015. Dump writes the double unrounded.
    static void Load(double& f, const Json& v, LoadContext& ctx) { f = detail::LoadFloat(v, ctx); }
    static Json Dump(double f, const DumpContext&) { return detail::DumpFloat(f); }
};

template <>
struct FieldTraits<int> : PlainClone<int> {
    static void Load(int& i, const Json& v, LoadContext& ctx) {
        // A number written with a fraction part is refused even when it is whole, such as 3.0.
        if (!v.is_number_integer()) ctx.Fail("a whole number");
        // Read as 64 bits first so that the range check sees the real value: 3000000000 is above
        // 2147483647 and fails here, where a direct read as int would have wrapped.
        const auto n = v.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            ctx.Fail("a whole number within 32 bits");
        i = int(n);
    }
    static Json Dump(int i, const DumpContext&) { return i; }
};

template <>
struct FieldTraits<bool> : PlainClone<bool> {
    static void Load(bool& b, const Json& v, LoadContext& ctx) {
        if (!v.is_boolean()) ctx.Fail("true or false");
        b = v.get<bool>();
    }
    static Json Dump(bool b, const DumpContext&) { return b; }
};

template <>
struct FieldTraits<std::string> : PlainClone<std::string> {
    static void Load(std::string& s, const Json& v, LoadContext& ctx) {
        if (!v.is_string()) ctx.Fail("a string");
        s = v.get<std::string>();
    }
    static Json Dump(const std::string& s, const DumpContext&) { return s; }
};

template <>
struct FieldTraits<Vec2> : PlainClone<Vec2> {
    static void Load(Vec2& out, const Json& v, LoadContext& ctx) {
        out = detail::LoadVector<2>(v, ctx);
    }
    static Json Dump(const Vec2& v, const DumpContext&) { return detail::DumpVector<2>(v); }
};

template <>
struct FieldTraits<Vec3> : PlainClone<Vec3> {
    static void Load(Vec3& out, const Json& v, LoadContext& ctx) {
        out = detail::LoadVector<3>(v, ctx);
    }
    static Json Dump(const Vec3& v, const DumpContext&) { return detail::DumpVector<3>(v); }
};

/// Colours: [r, g, b] or [r, g, b, a], each 0 to 1.
template <>
struct FieldTraits<Vec4> : PlainClone<Vec4> {
    static void Load(Vec4& out, const Json& v, LoadContext& ctx) {
        out = detail::LoadVector<4>(v, ctx, true);
    }
    static Json Dump(const Vec4& v, const DumpContext&) { return detail::DumpVector<4>(v); }
};

/// Rotations are Euler angles in degrees in data files and dumps.
template <>
struct FieldTraits<Quat> : PlainClone<Quat> {
    static void Load(Quat& out, const Json& v, LoadContext& ctx) {
        out = math::Euler(detail::LoadVector<3>(v, ctx));
    }
    // The angles are worked out from the rotation alone. Several triples can describe one
    // rotation, so a dump may show other angles than the data file had.
    static Json Dump(const Quat& q, const DumpContext&) {
        return detail::DumpVector<3>(math::ToEuler(q));
    }
};

/// Object references are paths ("/Canvas/Health Bar") in data files and dumps; null for none.
template <>
struct FieldTraits<ObjectRef> {
    static void Load(ObjectRef& ref, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            ref.Reset();
            return;
        }
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>()[0] != '/')
            ctx.Fail("an object path beginning with '/', or null");
        // The callback writes through the captured reference, so the field must stay at its
        // address until it has run. Until then the field keeps its former value.
        ctx.ResolveLater(v.get<std::string>(), [&ref](Object* o) -> std::string {
            ref = o;
            return "";
        });
    }
    static Json Dump(const ObjectRef& ref, const DumpContext& ctx) {
        Object* o = ref.Get();
        return ctx.Reference(o);
    }
    // A plain copy would leave the clone pointing at the original's target; Map decides which
    // object the copy should refer to.
    static void Clone(ObjectRef& copy, const ObjectRef& original, const CloneContext& ctx) {
        copy = ctx.Map(original.Get());
    }
};

/// A reference to a component is the path of its object; the component is found by type there.
template <detail::ComponentType T>
struct FieldTraits<Ref<T>> {
    static void Load(Ref<T>& ref, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            ref.Reset();
            return;
        }
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>()[0] != '/')
            ctx.Fail("the path of an object with a " + T::StaticType().name + ", or null");
        ctx.ResolveLater(v.get<std::string>(), [&ref](Object* o) -> std::string {
            // Unlike a plain object reference, this one also needs the component to be there, and
            // the returned text tells which type was expected.
            T* c = o ? o->GetComponent<T>() : nullptr;
            if (!c) return "an object with a " + T::StaticType().name;
            ref = c;
            return "";
        });
    }
    static Json Dump(const Ref<T>& ref, const DumpContext& ctx) {
        T* c = ref.Get();
        // Only the object's path is written, so the dump does not tell two components of type T on
        // one object apart.
        return ctx.Reference(c ? &c->GetObject() : nullptr);
    }
    static void Clone(Ref<T>& copy, const Ref<T>& original, const CloneContext& ctx) {
        // Map works on Component pointers, and the cast back to T is unchecked. It relies on Map
        // giving null or a component that really is a T.
        copy = static_cast<T*>(ctx.Map(static_cast<Component*>(original.Get())));
    }
};

/// Templates are named by their name; loading one loads that template (once per run).
template <>
struct FieldTraits<TemplateRef> : PlainClone<TemplateRef> {
    /// Loads the template on first use (SceneBuilder.cpp).
    static void Load(TemplateRef& ref, const Json& v, LoadContext& ctx);
    static Json Dump(const TemplateRef& ref, const DumpContext&) {
        Object* o = ref.Get();
        return o ? Json(o->TemplateName()) : Json(nullptr);
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Load(std::vector<T>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) ctx.Fail("an array");
        // Dropping the old elements makes each one start from its default. Otherwise a record that
        // leaves out a field would keep the value of whatever stood at that index before.
        out.clear();
        out.resize(v.size());  // sized first: pending references point into the elements
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Step step(ctx, std::to_string(i));
            // Needs a real T& from out[i], which std::vector<bool> cannot give, so a list of bools
            // does not compile here.
            FieldTraits<T>::Load(out[i], v[i], ctx);
        }
    }
    static Json Dump(const std::vector<T>& items, const DumpContext& ctx) {
        Json out = Json::array();
        for (const T& item : items) out.push_back(FieldTraits<T>::Dump(item, ctx));
        return out;
    }
    static void Clone(std::vector<T>& copy, const std::vector<T>& original,
                      const CloneContext& ctx) {
        // Elements are cloned one by one, not assigned as a whole list, so that references inside
        // them go through Map. Surplus elements go: a copy of 3 cloned from an original of 2 ends
        // with 2.
        copy.resize(original.size());
        for (size_t i = 0; i < original.size(); ++i)
            FieldTraits<T>::Clone(copy[i], original[i], ctx);
    }
};

/// Plain records (structs with a field list) are JSON objects of their fields.
template <detail::Record R>
struct FieldTraits<R> {
    // Driven by the keys in the data, not by the field list: a field the data leaves out keeps the
    // value that out already had, and an unknown key fails.
    static void Load(R& out, const Json& v, LoadContext& ctx) {
        if (!v.is_object()) ctx.Fail("an object with the fields of " + R::StaticRecord().name);
        for (const auto& [key, value] : v.items()) {
            LoadContext::Step step(ctx, key);
            const FieldInfo* field = nullptr;
            for (const FieldInfo& f : R::StaticRecord().fields)
                if (f.name == key) field = &f;
            if (!field) ctx.Fail("a field of " + R::StaticRecord().name);
            if (!field->isPublic) ctx.Fail("a public field (" + key + " is set at run time)");
            // The field's loader may keep a pointer into out for a pending reference, so the
            // record must not move until references are resolved.
            field->load(&out, value, ctx);
        }
    }
    static Json Dump(const R& r, const DumpContext& ctx) {
        Json out = Json::object();
        // Fields that are not public are dumped too, though Load refuses them, so the dump of such
        // a record cannot be loaded back as it stands.
        for (const FieldInfo& f : R::StaticRecord().fields) out[f.name] = f.dump(&r, ctx);
        return out;
    }
    static void Clone(R& copy, const R& original, const CloneContext& ctx) {
        // Fields that are not public keep what the copy already held, so run-time state does not
        // pass from the original to its clone.
        for (const FieldInfo& f : R::StaticRecord().fields)
            if (f.isPublic) f.clone(&copy, &original, ctx);
    }
};

}  // namespace zorvi
