// One field list per component type. The list drives loading from data files, cloning of
// templates (with references remapped) and the state dump; nothing is written per component.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log/Result.h"

namespace zorvi {

using Json = nlohmann::ordered_json;

class Component;
class Engine;
class Object;
struct Collision;

/// A fault in a data file: the file, the place in it (a JSON pointer) and what was expected.
/// Thrown only while a data file is read; the reader hands it on as a Fault.
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string place, std::string expected);
    /// The same fault thrown again (a template's, inside the file that names it).
    explicit DataError(const Fault& fault) : DataError(fault.file, fault.place, fault.expected) {}
    /// As a reader returns it.
    Fault AsFault() const { return Fault::Expected(file, place, expected); }
    const std::string file, place, expected;
};

/// Where a value is being read from, and the work left for after every object exists.
class LoadContext {
public:
    LoadContext(Engine& engine, std::string file) : engine(engine), file(std::move(file)) {}

    /// Throws a DataError at the current place.
    [[noreturn]] void Fail(const std::string& expected) const;

    /// The current place as a JSON pointer ("/objects/0/components/2/speed").
    std::string Place() const;

    /// Runs `resolve` with the object at `path` (null for none) once the whole file has been
    /// built; `resolve` returns what was expected when the object does not fit, else "".
    void ResolveLater(std::string path, std::function<std::string(Object*)> resolve);

    /// Enters one step of the JSON pointer for the lifetime of the guard.
    class Step {
    public:
        Step(LoadContext& ctx, std::string part) : ctx_(ctx) {
            ctx_.places_.push_back(std::move(part));
        }
        ~Step() { ctx_.places_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        LoadContext& ctx_;
    };

    struct Pending {
        std::string path;
        std::string place;
        std::function<std::string(Object*)> resolve;
    };

    Engine& engine;
    const std::string file;
    std::vector<Pending> pending;

private:
    std::vector<std::string> places_;
};

/// Maps the originals of a cloned tree onto their copies, so references inside it follow.
struct CloneContext {
    std::map<const Object*, Object*> objects;
    std::map<const Component*, Component*> components;
    Object* Map(Object* original) const;
    Component* Map(Component* original) const;
};

/// How the state dump names things.
struct DumpContext {
    std::string PathOf(const Object* object) const;
    /// A reference to an object: {"id", "path"}, or null for none. Paths alone repeat.
    Json Reference(const Object* object) const;
};

/// Customization point: how one field type loads, dumps and clones. Specialized per type.
template <class T, class Enable = void>
struct FieldTraits;

/// A kind of asset that a string field names (a mesh, a picture, a clip set). The module that
/// reads the kind defines it; a type's field list says which of its fields name one
/// (`t.Public(ZF(mesh)).Asset(kMeshAsset)`), and a data file whose name names no such asset fails
/// to load at that field, rather than when the asset is first wanted.
struct AssetKind {
    const char* name;
    /// What was expected when `assetName` names no asset of this kind; "" when it does.
    std::string (*check)(Engine& engine, const std::string& assetName);
};

/// One described field, type-erased over the owner (a component or a plain record).
struct FieldInfo {
    std::string name;
    bool isPublic = true;  // public fields come from data; private ones are the component's own
    const AssetKind* asset = nullptr;  // the kind of asset the field names, if it names one
    std::function<void(void* owner, const Json& value, LoadContext& ctx)> load;
    std::function<Json(const void* owner, const DumpContext& ctx)> dump;
    std::function<void(void* copy, const void* original, const CloneContext& ctx)> clone;
};

/// The argument an event hands to the operation it is bound to.
using EventArg = std::variant<std::monostate, float, int, bool, std::string>;

/// An operation that a user-interface event can call by name.
struct MethodInfo {
    std::string name;
    std::function<void(Component&, const EventArg&)> invoke;
    bool takesArgument = false;
};

/// Which of the engine's steps a type has its own code for, so that the frame walks only the
/// components that have something to do.
inline constexpr std::uint8_t kStepUpdate = 1;
inline constexpr std::uint8_t kStepStart = 2;
inline constexpr std::uint8_t kStepContact = 4;  // OnCollisionBegin or OnCollisionEnd
inline constexpr std::uint8_t kStepAll = kStepUpdate | kStepStart | kStepContact;

namespace detail {
// A small number for each type a component is looked up as (GetComponent<T>), handed out on
// first use.
std::uint32_t NextLookupSlot();
template <class T>
std::uint32_t LookupSlot() {
    static const std::uint32_t slot = NextLookupSlot();
    return slot;
}
}  // namespace detail

/// Everything the engine knows about a component type.
struct TypeInfo {
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    std::function<void*(Component&)> self;  // the component as its own most-derived type
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    /// The class described; a component whose own class is another (a subclass that did not
    /// describe itself) is looked up by cast and walked through every step.
    const std::type_info* cppType = nullptr;
    std::uint8_t steps = kStepAll;

    const FieldInfo* FindField(const std::string& fieldName) const;
    const MethodInfo* FindMethod(const std::string& methodName) const;

    /// Whether `c` (whose Type() this is) is exactly the class described.
    bool Describes(const Component& c) const;
    /// The steps `c` (whose Type() this is) may have code for.
    std::uint8_t StepsOf(const Component& c) const { return Describes(c) ? steps : kStepAll; }

    /// `c` (whose Type() this is) as a T, or null: a dynamic_cast once per type and T, then the
    /// offset it found. The cast compares type names, which cost 40 % of a busy tick.
    template <class T>
    T* Cast(Component& c) const {
        const std::uint32_t slot = detail::LookupSlot<T>();
        // What was learnt holds for the described class only, not for a subclass of it.
        // Component as a type that depends on T, so that typeid waits for it to be complete.
        using Base = std::conditional_t<sizeof(T*) != 0, Component, T>;
        const Base* self = &c;
        const bool described = cppType && typeid(*self) == *cppType;
        if (described && slot < casts_.size() && casts_[slot] != kUnknown)
            return casts_[slot] == kNotA
                       ? nullptr
                       : reinterpret_cast<T*>(reinterpret_cast<char*>(&c) + casts_[slot]);
        T* t = dynamic_cast<T*>(&c);
        if (described) {
            if (casts_.size() <= slot) casts_.resize(slot + 1, kUnknown);
            casts_[slot] = t ? std::ptrdiff_t(reinterpret_cast<const char*>(t) -
                                              reinterpret_cast<const char*>(&c))
                             : kNotA;
        }
        return t;
    }

private:
    static constexpr std::ptrdiff_t kUnknown = PTRDIFF_MIN;
    static constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN + 1;
    // By lookup slot: where a T sits from the component's start, kNotA, or kUnknown. The same
    // for every component of one class, so it is learnt once.
    mutable std::vector<std::ptrdiff_t> casts_;
};

namespace detail {
template <class Owner, class M>
FieldInfo MakeField(const char* name, M Owner::*member, bool isPublic) {
    FieldInfo f;
    f.name = name;
    f.isPublic = isPublic;
    f.load = [member](void* owner, const Json& value, LoadContext& ctx) {
        FieldTraits<M>::Load(static_cast<Owner*>(owner)->*member, value, ctx);
    };
    f.dump = [member](const void* owner, const DumpContext& ctx) {
        return FieldTraits<M>::Dump(static_cast<const Owner*>(owner)->*member, ctx);
    };
    f.clone = [member](void* copy, const void* original, const CloneContext& ctx) {
        FieldTraits<M>::Clone(static_cast<Owner*>(copy)->*member,
                              static_cast<const Owner*>(original)->*member, ctx);
    };
    return f;
}

template <class T>
T FromArg(const EventArg& arg);
}  // namespace detail

/// Builds the field list of a component type; used inside `Describe`.
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A public tuning field, set from the data file (it may be declared in a base class).
    template <class B, class M>
    TypeBuilder& Public(const char* name, M B::*member) {
        static_assert(std::is_base_of_v<B, C>, "a field of this type or of a base of it");
        M C::*own = member;
        Add(detail::MakeField<C>(name, own, true));
        return *this;
    }
    /// A private working field: dumped, never read from data, not copied by a clone.
    template <class B, class M>
    TypeBuilder& Private(const char* name, M B::*member) {
        static_assert(std::is_base_of_v<B, C>, "a field of this type or of a base of it");
        M C::*own = member;
        Add(detail::MakeField<C>(name, own, false));
        return *this;
    }
    /// The field just listed names an asset of `kind` (a public string field).
    TypeBuilder& Asset(const AssetKind& kind) {
        if (info_.fields.empty() || !info_.fields.back().isPublic)
            throw std::logic_error(std::string("an asset kind (") + kind.name +
                                   ") follows the public field that names one");
        info_.fields.back().asset = &kind;
        return *this;
    }
    /// An operation that user-interface events may call by name.
    TypeBuilder& Method(const char* name, void (C::*method)()) {
        info_.methods.push_back(
            {name, [method](Component& c, const EventArg&) { (static_cast<C&>(c).*method)(); },
             false});
        return *this;
    }
    template <class A>
    TypeBuilder& Method(const char* name, void (C::*method)(A)) {
        using Arg = std::decay_t<A>;
        info_.methods.push_back({name,
                                 [method](Component& c, const EventArg& arg) {
                                     (static_cast<C&>(c).*method)(detail::FromArg<Arg>(arg));
                                 },
                                 true});
        return *this;
    }
    /// Takes over the fields and operations of a base component type, so that a base's fields
    /// are listed once, in the base's own Describe.
    template <class Base>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<Base, C> && !std::is_same_v<Base, C>,
                      "a base of this type");
        const TypeInfo& base = Base::StaticType();
        for (const FieldInfo& f : base.fields) {
            FieldInfo copy = f;
            // The base's accessors expect a Base*; convert from C* first.
            copy.load = [inner = f.load](void* o, const Json& v, LoadContext& ctx) {
                inner(static_cast<Base*>(static_cast<C*>(o)), v, ctx);
            };
            copy.dump = [inner = f.dump](const void* o, const DumpContext& ctx) {
                return inner(static_cast<const Base*>(static_cast<const C*>(o)), ctx);
            };
            copy.clone = [inner = f.clone](void* c, const void* o, const CloneContext& ctx) {
                inner(static_cast<Base*>(static_cast<C*>(c)),
                      static_cast<const Base*>(static_cast<const C*>(o)), ctx);
            };
            Add(std::move(copy));
        }
        for (const MethodInfo& m : base.methods) info_.methods.push_back(m);
        return *this;
    }

    static TypeInfo Build(const char* name) {
        TypeInfo info;
        info.name = name;
        // A shared base (one with pure operations) lists fields for Inherit but makes no objects.
        if constexpr (!std::is_abstract_v<C>) info.create = [] { return std::make_shared<C>(); };
        info.self = [](Component& c) -> void* { return static_cast<C*>(&c); };
        info.cppType = &typeid(C);
        info.steps = StepsOfClass();
        TypeBuilder builder(info);
        C::Describe(builder);
        return info;
    }

private:
    // A step is the class's own when it (or a base between it and Component) declares it.
    static constexpr std::uint8_t StepsOfClass() {
        std::uint8_t steps = 0;
        if (!std::is_same_v<decltype(&C::Update), void (Component::*)()>) steps |= kStepUpdate;
        if (!std::is_same_v<decltype(&C::Start), void (Component::*)()>) steps |= kStepStart;
        using Contact = void (Component::*)(const Collision&);
        if (!std::is_same_v<decltype(&C::OnCollisionBegin), Contact> ||
            !std::is_same_v<decltype(&C::OnCollisionEnd), Contact>)
            steps |= kStepContact;
        return steps;
    }

    void Add(FieldInfo f) {
        for (const FieldInfo& existing : info_.fields)
            if (existing.name == f.name) throw std::logic_error("field declared twice: " + f.name);
        info_.fields.push_back(std::move(f));
    }
    TypeInfo& info_;
};

/// The field list of a plain record type (a struct held inside a component's field).
struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
};

/// Builds the field list of a plain record; used inside its static `Describe`.
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}
    RecordBuilder& Public(const char* name, auto R::*member) {
        info_.fields.push_back(detail::MakeField<R>(name, member, true));
        return *this;
    }
    RecordBuilder& Private(const char* name, auto R::*member) {
        info_.fields.push_back(detail::MakeField<R>(name, member, false));
        return *this;
    }

private:
    RecordInfo& info_;
};

/// Maps the type names used in data files to component types.
class TypeRegistry {
public:
    /// Makes the component type `C` known by its name.
    template <class C>
    void Register() {
        Add(C::StaticType());
    }
    void Add(const TypeInfo& type);

    /// The type of that name, or null.
    const TypeInfo* Find(const std::string& name) const;

    /// Every registered type, by name.
    const std::map<std::string, const TypeInfo*>& All() const { return types_; }

private:
    std::map<std::string, const TypeInfo*> types_;
};

}  // namespace zorvi

/// In a component's class body: declares its type information.
#define ZORVI_COMPONENT(Cls)                         \
    friend class ::zorvi::TypeBuilder<Cls>;          \
                                                     \
public:                                              \
    using Self = Cls;                                \
    static const ::zorvi::TypeInfo& StaticType();    \
    const ::zorvi::TypeInfo& Type() const override { \
        return StaticType();                         \
    }                                                \
    static void Describe(::zorvi::TypeBuilder<Cls>& t);

/// In a component's source file: defines its type information from its `Describe`.
#define ZORVI_DEFINE_COMPONENT(Cls)                                                   \
    const ::zorvi::TypeInfo& Cls::StaticType() {                                      \
        static const ::zorvi::TypeInfo info = ::zorvi::TypeBuilder<Cls>::Build(#Cls); \
        return info;                                                                  \
    }

/// In a plain record's body: declares its field list.
#define ZORVI_RECORD(Rec)                              \
    using Self = Rec;                                  \
    static const ::zorvi::RecordInfo& StaticRecord() { \
        static const ::zorvi::RecordInfo info = [] {   \
            ::zorvi::RecordInfo i;                     \
            i.name = #Rec;                             \
            ::zorvi::RecordBuilder<Rec> b(i);          \
            Rec::Describe(b);                          \
            return i;                                  \
        }();                                           \
        return info;                                   \
    }

/// A field's name and member, for Public / Private: t.Public(ZF(walkSpeed)).
#define ZF(member) #member, &Self::member

/// An operation's name and member, for Method: t.Method(ZM(ShootButtonOnPointerDown)).
#define ZM(method) #method, &Self::method
