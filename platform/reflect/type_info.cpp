/*
 * Answers queries about reflected classes: names, ancestry, markers, member lookup and creation.
 * Lookups start at the class itself and follow m_base until it is null, so the nearest class wins
 * and a base chain must not form a cycle. Marker tests rest on IsAssignableFrom, which in turn
 * uses IsSubclassOf. Separately, a program-wide list gathers each ClassDeclaration as it is
 * constructed.
 */
#include "platform/reflect/type_info.h"

#include <algorithm>

#include "platform/object/object.h"

namespace platform {

TypeInfo::TypeInfo(std::string name, std::string nameSpace, TypeKind kind)
    : m_name(std::move(name)), m_namespace(std::move(nameSpace)), m_kind(kind) {}

// Recurses through the declaring types, so a nested class takes its prefix from the outermost one
// and its own namespace is not used: Inner inside N.Outer gives "N.Outer+Inner".
std::string TypeInfo::FullName() const {
    std::string prefix;
    if (m_declaringType) prefix = m_declaringType->FullName() + "+";
    else if (!m_namespace.empty()) prefix = m_namespace + ".";
    return prefix + m_name;
}

std::vector<const TypeInfo*> TypeInfo::AllInterfaces() const {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const TypeInfo* i : t->m_interfaces) {
            for (const TypeInfo* j : i->AllInterfaces())  // interfaces of interfaces
                if (std::find(out.begin(), out.end(), j) == out.end()) out.push_back(j);
        }
    return out;
}

int TypeInfo::ExecutionOrder() const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        if (t->m_executionOrder) return *t->m_executionOrder;
    return 0;
}

bool TypeInfo::IsSubclassOf(const TypeInfo& other) const {
    for (const TypeInfo* t = m_base; t; t = t->m_base)
        if (t == &other) return true;
    return false;
}

bool TypeInfo::IsAssignableFrom(const TypeInfo& other) const {
    if (&other == this || other.IsSubclassOf(*this)) return true;
    if (!IsInterface()) return false;
    // Walks the bases of `other` too, since an interface may be declared on an ancestor; the
    // recursive call covers interfaces that extend this one.
    for (const TypeInfo* t = &other; t; t = t->m_base)
        for (const TypeInfo* i : t->m_interfaces)
            if (i == this || IsAssignableFrom(*i)) return true;
    return false;
}

bool TypeInfo::HasMarker(const TypeInfo& marker, bool inherit) const {
    for (const TypeInfo* t = this; t; t = t->m_base) {
        for (const auto& m : t->m_markers) {
            const TypeInfo& mt = m->GetType();
            // A marker found on a base counts only if the marker's own class is inheritable; on
            // the class itself it counts either way.
            if (marker.IsAssignableFrom(mt) && (t == this || mt.inheritableMarker())) return true;
        }
        if (!inherit) break;
    }
    return false;
}

bool MethodInfo::HasMarker(const TypeInfo& marker) const {
    return std::any_of(markers.begin(), markers.end(),
                       [&](const auto& m) { return marker.IsAssignableFrom(m->GetType()); });
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const FieldInfo& f : t->m_fields)
            if (f.name == n && (t == this || !f.isPrivate)) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n, int arity) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const MethodInfo& m : t->m_methods)
            if (m.name == n && (arity < 0 || static_cast<int>(m.parameters.size()) == arity)) return &m;
    return nullptr;
}

std::unique_ptr<Object> TypeInfo::CreateInstance() const {
    if (!m_factory || m_abstract || m_kind != TypeKind::Class) return nullptr;
    return m_factory();
}

// Object's default display name is its class name, which only reflection knows.
std::string Object::DisplayName() const { return GetType().name(); }

}  // namespace platform

namespace platform {
namespace {
std::vector<const ClassDeclaration*>& Declarations() {
    // Being local to the function, the list is built on first use, so declarations constructed
    // before main can append whatever order their source files initialise in.
    static std::vector<const ClassDeclaration*> all;
    return all;
}
}  // namespace

// Stores `this` and does not copy the name or path, so the declaration and both strings must
// outlive every use of the list.
ClassDeclaration::ClassDeclaration(std::string_view n, const char* f, const TypeInfo& (*t)()) : name(n), file(f), type(t) {
    Declarations().push_back(this);
}

const std::vector<const ClassDeclaration*>& ClassDeclaration::All() { return Declarations(); }

}  // namespace platform
