/*
 * Turns C++ declarations into TypeInfo objects at run time. TypeOf<T>() picks a route by the kind
 * of type: classes with a Reflect block go through BuildClassType, enumerations through
 * ReflectEnum, and the rest to their FieldCodec. For a class, Setup first fills in what the
 * compiler can tell (base, factory, abstractness), then Reflect adds or overrides facts through
 * TypeBuilder. Fields and methods are stored as type-erased lambdas that cast back to T when
 * called. The per-type TypeInfo is a shared static, so type identity can be compared by address.
 */
#pragma once
// Registration of a class's facts. A reflected class declares, in its body,
//     KESTREL_CLASS(Self, Base)                     (Object subclasses)
//     KESTREL_RECORD(Self)                          (plain records, payloads, interfaces)
//     KESTREL_GENERIC_CLASS(Template, Self, Base, Arg)   (instances of a class template)
// and one static block next to it:
//     static void Reflect(platform::TypeBuilder<Self>& t) {
//         t.implements<IService>().executionOrder(-1);
//         t.field("speed", &Self::speed);
//         t.method("Restart", &Self::Restart);
//     }
// TypeOf<T>() builds the TypeInfo on first use from that block.
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/reflect/field_codec.h"
#include "platform/reflect/type_info.h"
#include "platform/object/object.h"

namespace platform {

// Declared ahead of its definition because ParamType and TypeBuilder below already call it, while
// the definition itself needs both of them.
template <class T>
const TypeInfo& TypeOf();

// Stands in for the parameter of a class template when its definition is described.
struct GenericPlaceholder {
    using ThisType = GenericPlaceholder;
    using BaseType = void;
    // With its own name, a void base and an empty Reflect, the placeholder passes through TypeOf
    // like an ordinary record, so a template can be instantiated with it.
    static constexpr std::string_view kReflectName = "T";
    static void Reflect(TypeBuilder<GenericPlaceholder>&) {}
};

// Describes an enumeration: `inline void ReflectEnum(EnumBuilder<E>& e) { e.name("E").value("A", E::A); }`
// beside the enumeration (found by argument-dependent lookup).
template <class E>
class EnumBuilder {
public:
    // Writes straight into the TypeInfo it is given and keeps only a reference, so that object
    // must outlive the builder. TypeOf creates the builder and passes it to ReflectEnum once per
    // enumeration.
    explicit EnumBuilder(TypeInfo& info) : m_info(info) {}
    EnumBuilder& name(std::string n) {
        m_info.m_name = std::move(n);
        return *this;
    }
    EnumBuilder& nameSpace(std::string n) {
        m_info.m_namespace = std::move(n);
        return *this;
    }
    EnumBuilder& value(std::string n, E v) {
        // Values are kept as int whatever the underlying type, and ConvertArg casts from int back
        // to the enumeration. Declaration order is preserved.
        m_info.m_enumValues.emplace_back(std::move(n), static_cast<int>(v));
        return *this;
    }
private:
    TypeInfo& m_info;
};

namespace detail {
// Lets field() notice a vector member and describe its elements as well as the vector itself.
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
// Reflect has to accept a builder for T itself. One inherited from a base takes TypeBuilder<Base>,
// which is a different type, so it does not satisfy this for the derived class.
template <class T>
concept HasReflect = requires(TypeBuilder<T>& b) { T::Reflect(b); };
template <class T>
concept HasAdlReflect = requires(EnumBuilder<T>& b) { ReflectEnum(b); };
// An instance of a class template names itself as ReflectGenericInstance. A class derived
// from such an instance inherits that alias but is not itself an instance: it names another
// class.
template <class T>
concept IsGenericInstance = requires { typename T::ReflectGenericInstance; } &&
                            std::is_same_v<typename T::ReflectGenericInstance, T>;

// Describes a parameter by the type it refers to: const Door&, Door* and a reference wrapper whose
// Target is Door all report the TypeInfo of Door. Only one pointer level is removed.
template <class P>
struct ParamType {
    using Bare = std::remove_cvref_t<P>;
    static const TypeInfo& Get() {
        if constexpr (std::is_pointer_v<Bare>)
            return TypeOf<std::remove_cv_t<std::remove_pointer_t<Bare>>>();
        else if constexpr (IsRef<Bare>::value)
            return TypeOf<typename IsRef<Bare>::Target>();
        else
            return TypeOf<Bare>();
    }
};

// Turns one stored argument into what a parameter of type P accepts. The branch order matters:
// bool is also an integral type and must be caught before the integral branch, which would look
// for a number instead. Where the variant holds a kind the branch does not expect, std::get throws
// std::bad_variant_access. The decltype(auto) result lets the object branches return a reference
// to the caller's object instead of a copy.
template <class P>
decltype(auto) ConvertArg(const ArgValue& v) {
    using Bare = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<Bare, bool>) {
        return std::get<bool>(v);
    } else if constexpr (std::is_enum_v<Bare>) {
        return static_cast<Bare>(std::get<int>(v));
    } else if constexpr (std::is_integral_v<Bare>) {
        // Numbers cross over between int and float, so a float 2.7 passed to an int parameter
        // arrives as 2, truncated toward zero.
        if (auto* f = std::get_if<float>(&v)) return static_cast<Bare>(*f);
        return static_cast<Bare>(std::get<int>(v));
    } else if constexpr (std::is_floating_point_v<Bare>) {
        if (auto* i = std::get_if<int>(&v)) return static_cast<Bare>(*i);
        return static_cast<Bare>(std::get<float>(v));
    } else if constexpr (std::is_same_v<Bare, std::string> || std::is_same_v<Bare, std::string_view>) {
        // For a string_view parameter the result views the text inside the argument, so the
        // argument list has to stay alive for the length of the call.
        return Bare(std::get<std::string>(v));
    } else if constexpr (std::is_pointer_v<Bare>) {
        using Pointee = std::remove_pointer_t<Bare>;
        if constexpr (std::is_base_of_v<Object, std::remove_cv_t<Pointee>>)
            return dynamic_cast<Bare>(std::get<Object*>(v));
        else
            return static_cast<Bare>(std::get<void*>(v));
    } else if constexpr (IsRef<Bare>::value) {
        // An object of another class becomes an empty reference here, just as it becomes null for
        // a plain pointer parameter. The callee has to expect that.
        return Bare(dynamic_cast<typename IsRef<Bare>::Target*>(std::get<Object*>(v)));
    } else if constexpr (std::is_base_of_v<Object, Bare>) {
        auto* p = dynamic_cast<Bare*>(std::get<Object*>(v));
        // A C++ reference cannot be null, so a missing object or one of the wrong class is
        // reported by an exception before the method runs.
        if (!p) throw MissingReferenceError("argument is not a " + std::string(Bare::kReflectName));
        return static_cast<Bare&>(*p);
    } else {
        // The variant carries no type for these, so the pointer must be non-null and address a
        // real Bare.
        return *static_cast<Bare*>(std::get<void*>(v));
    }
}

template <class T, class R, class... A, std::size_t... I>
void InvokeMember(R (T::*fn)(A...), Object* self, std::span<const ArgValue> args, std::index_sequence<I...>) {
    // A null self fails this cast as well and takes the same exception. args must hold one value
    // for each parameter, since they are picked by index; whatever the method returns is dropped.
    T* obj = dynamic_cast<T*>(self);
    if (!obj) throw MissingReferenceError("method called on an object of another class");
    (void)args;  // unused for methods without parameters
    (obj->*fn)(ConvertArg<A>(args[I])...);
}
template <class R, class... A, std::size_t... I>
void InvokeStatic(R (*fn)(A...), std::span<const ArgValue> args, std::index_sequence<I...>) {
    (void)args;
    fn(ConvertArg<A>(args[I])...);
}
}  // namespace detail

// Builds one TypeInfo; used only inside Reflect blocks.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    // Chained options for the field just added. It remembers the position in m_fields rather than
    // a pointer, because adding another field can move the elements.
    class FieldBuilder {
    public:
        FieldBuilder(TypeInfo& info, std::size_t index) : m_info(info), m_index(index) {}
        FieldBuilder& hidden() { f().hidden = true; return *this; }
        FieldBuilder& notStored() { f().stored = false; return *this; }
        FieldBuilder& saved() { f().saved = true; return *this; }
        FieldBuilder& privateField() { f().isPrivate = true; return *this; }
        template <class M>
        FieldBuilder& marker(M m = {}) {
            // The marker is held as a shared pointer to const, so it cannot be changed through the
            // field after registration.
            f().markers.push_back(std::make_shared<const M>(std::move(m)));
            return *this;
        }
    private:
        FieldInfo& f() { return m_info.m_fields[m_index]; }
        TypeInfo& m_info;
        std::size_t m_index;
    };

    TypeBuilder& nameSpace(std::string ns) { m_info.m_namespace = std::move(ns); return *this; }
    TypeBuilder& name(std::string n) { m_info.m_name = std::move(n); return *this; }
    // Setup runs before Reflect, so a factory may already be set for a class C++ itself could
    // construct. Clearing it here is what stops creation through the TypeInfo.
    TypeBuilder& abstract() { m_info.m_abstract = true; m_info.m_factory = nullptr; return *this; }
    TypeBuilder& interface() { m_info.m_kind = TypeKind::Interface; m_info.m_factory = nullptr; return *this; }
    TypeBuilder& executionOrder(int order) { m_info.m_executionOrder = order; return *this; }
    // For marker classes: the marker counts only on the class or method that declares it.
    TypeBuilder& notInheritable() { m_info.m_inheritableMarker = false; return *this; }

    template <class I>
    TypeBuilder& implements() {
        // Fails at compile time when the class does not really derive from the interface, so the
        // recorded list cannot disagree with the C++ inheritance.
        static_assert(std::is_base_of_v<I, T>, "implements<I>() needs T to derive from I");
        m_info.m_interfaces.push_back(&TypeOf<I>());
        return *this;
    }
    template <class M>
    TypeBuilder& marker(M m = {}) {
        m_info.m_markers.push_back(std::make_shared<const M>(std::move(m)));
        return *this;
    }
    template <class N>
    TypeBuilder& nested() {
        const TypeInfo& n = TypeOf<N>();
        // The link is stored both ways: the nested type learns its declaring type and the outer
        // type lists it. Module::AddType relies on that list to register nested types along with
        // the outer one.
        const_cast<TypeInfo&>(n).m_declaringType = &m_info;
        m_info.m_nested.push_back(&n);
        return *this;
    }

    // A stored field (loaded from content, written by the store); chain options on the result.
    template <class V>
    FieldBuilder field(std::string fieldName, V T::*member) {
        FieldInfo fi;
        fi.name = std::move(fieldName);
        fi.declaringType = &m_info;
        fi.stored = true;
        using Codec = FieldCodec<V>;
        fi.valueType = &Codec::Type();
        // The member pointer is captured and applied to obj later. Casting from void* adjusts
        // nothing, so obj must be the address of the T object itself, not of some other base part
        // of it.
        fi.read = [member](void* obj, const nlohmann::json& j, LoadContext& ctx) {
            Codec::Read(static_cast<T*>(obj)->*member, j, ctx);
        };
        fi.write = [member](const void* obj, nlohmann::json& out, StoreContext& ctx) {
            Codec::Write(static_cast<const T*>(obj)->*member, out, ctx);
        };
        // For a std::vector<int> member, elementType is what FieldCodec<int> reports, while
        // valueType above still describes the whole vector.
        if constexpr (detail::IsVector<V>::value) {
            using Element = typename V::value_type;
            fi.elementType = &FieldCodec<Element>::Type();
            fi.elementIsReference = IsRef<Element>::value;
        }
        if constexpr (IsRef<V>::value) {
            using Target = typename IsRef<V>::Target;
            fi.isReference = true;
            fi.getRef = [member](const void* obj) -> Object* { return (static_cast<const T*>(obj)->*member).AsObject(); };
            // Null clears the reference and succeeds. An object that is not a Target returns false
            // and leaves the field as it was.
            fi.assign = [member](void* obj, Object* value) {
                Target* p = value ? dynamic_cast<Target*>(value) : nullptr;
                if (value && !p) return false;
                static_cast<T*>(obj)->*member = p;
                return true;
            };
        }
        m_info.m_fields.push_back(std::move(fi));
        // The builder gets the index of the element just pushed: the third field added yields
        // index 2.
        return FieldBuilder(m_info, m_info.m_fields.size() - 1);
    }

    // A reflected method: a member function of T, or a static function.
    template <class R, class... A>
    TypeBuilder& method(std::string methodName, R (T::*fn)(A...), bool isPublic = true) {
        // Only non-const member functions match this overload; static functions take the next one.
        // Evaluating ParamType here builds the TypeInfo of parameter classes that were not used
        // before.
        MethodInfo mi = Base(std::move(methodName), isPublic, false);
        mi.parameters = {&detail::ParamType<A>::Get()...};
        mi.invoke = [fn](Object* self, std::span<const ArgValue> args) {
            detail::InvokeMember(fn, self, args, std::index_sequence_for<A...>{});
        };
        m_info.m_methods.push_back(std::move(mi));
        return *this;
    }
    template <class R, class... A>
    TypeBuilder& method(std::string methodName, R (*fn)(A...), bool isPublic = true) {
        MethodInfo mi = Base(std::move(methodName), isPublic, true);
        mi.parameters = {&detail::ParamType<A>::Get()...};
        // The object argument is ignored, so a static method can be invoked with a null self.
        mi.invoke = [fn](Object*, std::span<const ArgValue> args) {
            detail::InvokeStatic(fn, args, std::index_sequence_for<A...>{});
        };
        m_info.m_methods.push_back(std::move(mi));
        return *this;
    }
    // A method with a hand-written invoker (for operations whose C++ form is a template).
    TypeBuilder& rawMethod(std::string methodName, bool isStatic, bool isPublic, std::vector<const TypeInfo*> params,
                           std::function<void(Object*, std::span<const ArgValue>)> invoke) {
        // The caller supplies both the parameter list and the invoker, and nothing here checks
        // that they agree. The invoker has to unpack its arguments itself.
        MethodInfo mi = Base(std::move(methodName), isPublic, isStatic);
        mi.parameters = std::move(params);
        mi.invoke = std::move(invoke);
        m_info.m_methods.push_back(std::move(mi));
        return *this;
    }
    // Adds a marker to the method declared last.
    template <class M>
    TypeBuilder& methodMarker(M m = {}) {
        // Call this directly after the method it is meant for: it takes the last entry of
        // m_methods, so at least one method must have been added.
        m_info.m_methods.back().markers.push_back(std::make_shared<const M>(std::move(m)));
        return *this;
    }

private:
    // Fills in what the three ways of declaring a method share; parameters and invoker are left
    // for the caller to set.
    MethodInfo Base(std::string n, bool isPublic, bool isStatic) {
        MethodInfo mi;
        mi.name = std::move(n);
        mi.declaringType = &m_info;
        mi.isPublic = isPublic;
        mi.isStatic = isStatic;
        return mi;
    }
    TypeInfo& m_info;
};

// Gives reflect private access for the parts every class gets without stating them.
struct TypeInfoAccess {
    template <class T>
    static void Setup(TypeInfo& info);
    template <template <class...> class G>
    static const TypeInfo& GenericDefinition();
};

namespace detail {
// Creates the TypeInfo of T once; a second call during the build (a field of T's own class,
// a generic argument naming T) gets the same, partly built object.
template <class T>
struct TypeHolder {
    // The name and kind count only on the first call for T; later calls return the same object
    // whatever they pass. It is never deleted, so references and pointers to it hold until the
    // program ends.
    static TypeInfo& Info(std::string_view name, TypeKind kind) {
        static TypeInfo* info = new TypeInfo(std::string(name), std::string(), kind);
        return *info;
    }
};

template <class T>
const TypeInfo& BuildClassType() {
    // Without its own macro line a class would inherit ThisType and kReflectName and be registered
    // under its base's name.
    static_assert(std::is_same_v<typename T::ThisType, T>,
                  "class lacks its own KESTREL_CLASS/KESTREL_RECORD line (it inherits its base's)");
    TypeInfo& info = TypeHolder<T>::Info(T::kReflectName, TypeKind::Class);
    static bool built = false;
    if (!built) {
        // Set before the work starts, so a class that reaches itself again, say through a field
        // referring to its own type, returns the unfinished TypeInfo instead of recursing forever.
        built = true;
        TypeBuilder<T> b(info);
        // Setup goes first so that statements in the Reflect block, such as abstract() or
        // nameSpace(), have the last word over the automatic values.
        TypeInfoAccess::Setup<T>(info);
        T::Reflect(b);
    }
    return info;
}
}  // namespace detail

template <template <class...> class G>
const TypeInfo& GenericTypeOf() {
    return TypeInfoAccess::GenericDefinition<G>();
}

template <class T>
const TypeInfo& TypeOf() {
    using Bare = std::remove_cv_t<T>;
    // const and volatile are stripped first, so TypeOf<const T>() and TypeOf<T>() answer the same
    // object. Reflect is tested before the enumeration case, and a type with neither falls to its
    // field codec.
    if constexpr (detail::HasReflect<Bare>) {
        return detail::BuildClassType<Bare>();
    } else if constexpr (std::is_enum_v<Bare>) {
        static_assert(detail::HasAdlReflect<Bare>, "enumeration needs a ReflectEnum(EnumBuilder<E>&) function");
        TypeInfo& info = detail::TypeHolder<Bare>::Info("", TypeKind::Enum);
        static bool built = false;
        if (!built) {
            // Same guard as for classes: the flag goes up first, so ReflectEnum runs once and its
            // values are not added twice.
            built = true;
            EnumBuilder<Bare> b(info);
            ReflectEnum(b);
        }
        return info;
    } else {
        return FieldCodec<Bare>::Type();
    }
}

}  // namespace platform

// ---- declaration macros ----------------------------------------------------------------
// Each leaves the class in public access, so a struct stays a struct after the macro.

#define KESTREL_CLASS(Self, Base)                                                           \
public:                                                                                     \
    using ThisType = Self;                                                                  \
    using BaseType = Base;                                                                  \
    static constexpr std::string_view kReflectName = #Self;                                 \
    static const ::platform::TypeInfo& StaticType() { return ::platform::TypeOf<Self>(); }  \
    const ::platform::TypeInfo& GetType() const override { return StaticType(); }           \
    static inline const ::platform::ClassDeclaration kReflectDeclaration{#Self, __FILE__, &Self::StaticType}; \
                                                                                            \
public:

// For types outside the Object hierarchy: with a void base, Setup records no base type, and there
// is no GetType override. No ClassDeclaration is made either, so DescribeUnregistered cannot find
// a record by name.
#define KESTREL_RECORD(Self)                                                                \
public:                                                                                     \
    using ThisType = Self;                                                                  \
    using BaseType = void;                                                                  \
    static constexpr std::string_view kReflectName = #Self;                                 \
    static const ::platform::TypeInfo& StaticType() { return ::platform::TypeOf<Self>(); }  \
                                                                                            \
public:

// A record that derives from another reflected record (no virtual GetType).
#define KESTREL_DERIVED_RECORD(Self, Base)                                                  \
public:                                                                                     \
    using ThisType = Self;                                                                  \
    using BaseType = Base;                                                                  \
    static constexpr std::string_view kReflectName = #Self;                                 \
    static const ::platform::TypeInfo& StaticType() { return ::platform::TypeOf<Self>(); }  \
                                                                                            \
public:

// Inside a class template: `KESTREL_GENERIC_CLASS(PersistentBehaviour, PersistentBehaviour<T>, GameComponent, T)`.
#define KESTREL_GENERIC_CLASS(Template, Self, Base, Arg)                                    \
public:                                                                                     \
    using ThisType = Self;                                                                  \
    using BaseType = Base;                                                                  \
    using GenericArgument = Arg;                                                            \
    using ReflectGenericInstance = Self;                                                    \
    static constexpr std::string_view kReflectName = #Template;                             \
    static const ::platform::TypeInfo& ReflectGenericDefinition() {                         \
        return ::platform::GenericTypeOf<Template>();                                       \
    }                                                                                       \
    static const ::platform::TypeInfo& StaticType() { return ::platform::TypeOf<Self>(); }  \
    const ::platform::TypeInfo& GetType() const override { return StaticType(); }           \
                                                                                            \
public:

namespace platform {

template <class T>
void TypeInfoAccess::Setup(TypeInfo& info) {
    // Asking for the base's TypeInfo builds the whole base chain before this class's own Reflect
    // block runs.
    if constexpr (!std::is_void_v<typename T::BaseType>) info.m_base = &TypeOf<typename T::BaseType>();
    if constexpr (std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        // Only concrete Object classes with an accessible default constructor get a factory; the
        // caller owns the new object.
        info.m_factory = [] { return std::unique_ptr<Object>(new T()); };
    }
    info.m_abstract = std::is_abstract_v<T>;
    if constexpr (!std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        // Writes the stored fields of a freshly value-initialised T, so the output shows its
        // default member values. The body runs only when called, not while the type is being
        // built.
        info.m_recordDefaults = [](nlohmann::json& out, StoreContext& ctx) {
            const T value{};
            WriteStoredFields(TypeOf<T>(), &value, out, ctx);
        };
    }
    // Optional hook: classes without a ReflectTraits template skip this and leave m_traits
    // untouched.
    if constexpr (requires { T::template ReflectTraits<T>(); }) info.m_traits = T::template ReflectTraits<T>();
    if constexpr (detail::IsGenericInstance<T>) {
        // Instances of one template share its bare name, so PersistentBehaviour<A> and
        // PersistentBehaviour<B> are told apart by the argument stored here. The namespace comes
        // from the definition unless Reflect sets another.
        info.m_genericDefinition = &T::ReflectGenericDefinition();
        info.m_genericArgs = {&TypeOf<typename T::GenericArgument>()};
        info.m_namespace = info.m_genericDefinition->nameSpace();
    }
}

template <template <class...> class G>
const TypeInfo& TypeInfoAccess::GenericDefinition() {
    using Probe = G<GenericPlaceholder>;
    // Describes the template itself by instantiating it with the placeholder. The lambda runs
    // once, on first use, and reads only the name, base and namespace constant; the template's
    // Reflect block is not run, so fields and methods appear on instances alone.
    static TypeInfo* info = [] {
        auto* i = new TypeInfo(std::string(Probe::kReflectName), std::string(), TypeKind::GenericDefinition);
        if constexpr (!std::is_void_v<typename Probe::BaseType>) i->m_base = &TypeOf<typename Probe::BaseType>();
        // A template without an argument cannot be created, so the definition is marked abstract
        // and gets no factory.
        i->m_abstract = true;
        if constexpr (requires { Probe::kReflectNamespace; }) i->m_namespace = std::string(Probe::kReflectNamespace);
        return i;
    }();
    return *info;
}

}  // namespace platform
