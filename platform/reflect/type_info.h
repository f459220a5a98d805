#pragma once
// Class identity and the facts every mechanism above needs about a class: base chain,
// interfaces, markers, stored fields, callable methods, nested classes, execution order.
// Each class states these once, in a static `Reflect(TypeBuilder<T>&)` block next to it
// (see type_builder.h); modules list their classes in declaration order (module.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Object;
class TypeInfo;
class LoadContext;
class StoreContext;

// Base of class-level and method-level markers. A marker class reflects like any class;
// `TypeBuilder::notInheritable()` in its block makes it count on the declaring class only.
template <class T>
class TypeBuilder;
template <class E>
class EnumBuilder;
class Marker {
public:
    using ThisType = Marker;
    using BaseType = void;
    static constexpr std::string_view kReflectName = "Attribute";
    static void Reflect(TypeBuilder<Marker>&) {}
    virtual ~Marker() = default;
    [[nodiscard]] virtual const TypeInfo& GetType() const = 0;
};

// A value passed to a reflected method call (editor call lists, listener calls, hooks).
using ArgValue = std::variant<std::monostate, bool, int, float, std::string, Object*, void*>;

struct FieldInfo {
    std::string name;
    const TypeInfo* declaringType = nullptr;
    // Value class: a reflected class for records and references, a builtin for scalars.
    const TypeInfo* valueType = nullptr;
    bool isPrivate = false;   // private to the declaring class: not seen from subclasses
    bool stored = false;      // loaded from and written to content
    bool saved = false;       // part of the save document
    bool hidden = false;      // not shown in editors/inspectors
    bool isReference = false; // a Ref<T> to an Object; valueType is T
    // Lists: the element's class (as valueType would be for one element), else null.
    const TypeInfo* elementType = nullptr;
    bool elementIsReference = false;
    std::vector<std::shared_ptr<const Marker>> markers;

    // Content codec. `read` throws ContentError with a message naming the field path.
    std::function<void(void* obj, const nlohmann::json& value, LoadContext& ctx)> read;
    std::function<void(const void* obj, nlohmann::json& out, StoreContext& ctx)> write;
    // References only: the object the field points at (or null), and assignment by object.
    // `assign` answers false when `value` is not of the field's class.
    std::function<Object*(const void* obj)> getRef;
    std::function<bool(void* obj, Object* value)> assign;

    template <class M>
    [[nodiscard]] const M* FindMarker() const;
};

struct MethodInfo {
    std::string name;
    const TypeInfo* declaringType = nullptr;
    bool isStatic = false;
    bool isPublic = true;
    std::vector<const TypeInfo*> parameters;
    std::vector<std::shared_ptr<const Marker>> markers;
    // `self` is the object for instance methods (ignored for static ones). Arguments must
    // match `parameters`: scalars by value, classes as Object* or void* to the record.
    std::function<void(Object* self, std::span<const ArgValue> args)> invoke;

    template <class M>
    [[nodiscard]] const M* FindMarker() const;
    [[nodiscard]] bool HasMarker(const TypeInfo& marker) const;
};

enum class TypeKind { Class, Interface, Builtin, Enum, GenericDefinition };

class TypeInfo {
public:
    TypeInfo(std::string name, std::string nameSpace, TypeKind kind);
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // Simple name ("DependencyManager") and full name with namespace ("Kestrel.DependencyManager").
    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const std::string& nameSpace() const { return m_namespace; }
    [[nodiscard]] std::string FullName() const;
    [[nodiscard]] TypeKind kind() const { return m_kind; }
    [[nodiscard]] bool IsInterface() const { return m_kind == TypeKind::Interface; }
    [[nodiscard]] bool IsAbstract() const { return m_abstract; }

    // Null for a root class.
    [[nodiscard]] const TypeInfo* base() const { return m_base; }
    // For an instance of a generic class, its definition; otherwise the class itself.
    [[nodiscard]] const TypeInfo& GenericDefinition() const { return m_genericDefinition ? *m_genericDefinition : *this; }
    [[nodiscard]] bool IsGenericInstance() const { return m_genericDefinition != nullptr; }
    [[nodiscard]] const std::vector<const TypeInfo*>& genericArguments() const { return m_genericArgs; }
    // Interfaces declared by this class itself (see AllInterfaces for inherited ones).
    [[nodiscard]] const std::vector<const TypeInfo*>& interfaces() const { return m_interfaces; }
    [[nodiscard]] std::vector<const TypeInfo*> AllInterfaces() const;
    [[nodiscard]] const std::vector<std::shared_ptr<const Marker>>& markers() const { return m_markers; }
    [[nodiscard]] const std::vector<FieldInfo>& fields() const { return m_fields; }
    [[nodiscard]] const std::vector<MethodInfo>& methods() const { return m_methods; }
    [[nodiscard]] const std::vector<const TypeInfo*>& nestedTypes() const { return m_nested; }
    [[nodiscard]] const TypeInfo* declaringType() const { return m_declaringType; }
    // Name of the module that lists this class, empty when none does.
    [[nodiscard]] const std::string& moduleName() const { return m_module; }

    // Execution order of the class or of the nearest base that sets one; 0 by default.
    [[nodiscard]] int ExecutionOrder() const;
    // Facts a base class states about each of its subclasses at compile time (a static
    // `template <class T> static constexpr std::uint32_t ReflectTraits()` on the base);
    // their meaning is the base's (components: which frame hooks the class overrides).
    [[nodiscard]] std::uint32_t traits() const { return m_traits; }
    // Markers cannot be inherited when their class says so.
    [[nodiscard]] bool inheritableMarker() const { return m_inheritableMarker; }

    // `other` is this class, derives from it or implements it.
    [[nodiscard]] bool IsAssignableFrom(const TypeInfo& other) const;
    [[nodiscard]] bool IsSubclassOf(const TypeInfo& other) const;
    // Carries the marker itself, or through a base class when the marker is inheritable.
    [[nodiscard]] bool HasMarker(const TypeInfo& marker, bool inherit = true) const;
    template <class M>
    [[nodiscard]] const M* FindMarker(bool inherit = true) const;

    // Fields of this class only, then lookups walking the base chain.
    [[nodiscard]] const FieldInfo* FindField(std::string_view name) const;
    // Instance or static method by name, declared here or inherited, optionally by arity.
    [[nodiscard]] const MethodInfo* FindMethod(std::string_view name, int arity = -1) const;

    // Creates a default instance; null for abstract classes, interfaces and builtins.
    [[nodiscard]] std::unique_ptr<Object> CreateInstance() const;
    [[nodiscard]] bool CanCreate() const { return static_cast<bool>(m_factory); }

    // Records (reflected classes that are not Objects): writes the stored fields of a
    // default-made value into `out`; false for other classes.
    bool WriteRecordDefaults(nlohmann::json& out, StoreContext& ctx) const {
        if (!m_recordDefaults) return false;
        m_recordDefaults(out, ctx);
        return true;
    }

    // Enumerations: value names in declaration order.
    [[nodiscard]] const std::vector<std::pair<std::string, int>>& enumValues() const { return m_enumValues; }

private:
    template <class T>
    friend class TypeBuilder;
    template <class E>
    friend class EnumBuilder;
    friend class Module;
    friend struct TypeInfoAccess;

    std::string m_name;
    std::string m_namespace;
    std::string m_module;
    TypeKind m_kind;
    bool m_abstract = false;
    bool m_inheritableMarker = true;
    const TypeInfo* m_base = nullptr;
    const TypeInfo* m_genericDefinition = nullptr;
    const TypeInfo* m_declaringType = nullptr;
    std::vector<const TypeInfo*> m_genericArgs;
    std::vector<const TypeInfo*> m_interfaces;
    std::vector<std::shared_ptr<const Marker>> m_markers;
    std::vector<FieldInfo> m_fields;
    std::vector<MethodInfo> m_methods;
    std::vector<const TypeInfo*> m_nested;
    std::vector<std::pair<std::string, int>> m_enumValues;
    std::optional<int> m_executionOrder;
    std::uint32_t m_traits = 0;
    std::function<std::unique_ptr<Object>()> m_factory;
    std::function<void(nlohmann::json&, StoreContext&)> m_recordDefaults;
};

// A class declared with KESTREL_CLASS, recorded before main runs whether or not a module
// lists it, so a load can tell "declared but not registered" from "unknown".
struct ClassDeclaration {
    ClassDeclaration(std::string_view name, const char* file, const TypeInfo& (*type)());
    std::string_view name;
    const char* file;  // the header or source that declares it
    const TypeInfo& (*type)();
    // Every declaration of the program (those of linked object files), in start-up order.
    static const std::vector<const ClassDeclaration*>& All();
};

template <class M>
const M* FieldInfo::FindMarker() const {
    for (const auto& m : markers)
        if (auto* p = dynamic_cast<const M*>(m.get())) return p;
    return nullptr;
}

template <class M>
const M* MethodInfo::FindMarker() const {
    for (const auto& m : markers)
        if (auto* p = dynamic_cast<const M*>(m.get())) return p;
    return nullptr;
}

template <class M>
const M* TypeInfo::FindMarker(bool inherit) const {
    for (const TypeInfo* t = this; t; t = t->m_base) {
        for (const auto& m : t->m_markers)
            if (auto* p = dynamic_cast<const M*>(m.get())) {
                if (t == this || p->GetType().inheritableMarker()) return p;
            }
        if (!inherit) break;
    }
    return nullptr;
}

}  // namespace platform
