#pragma once
// Object: the root of every engine object that can be referenced weakly (scene objects,
// components, data assets). Ref<T>: a checked weak handle to one. Once an object is gone,
// every Ref to it compares equal to empty; no dangling pointer is ever reachable through it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class TypeInfo;
class Object;
template <class T>
class TypeBuilder;

namespace detail {
// Shared between an object and the Refs to it. Outlives the object while Refs exist.
struct Anchor {
    Object* target;
    std::uint32_t refs;
};
void ReleaseAnchor(Anchor* a) noexcept;
}  // namespace detail

// Raised when code dereferences a Ref whose object is gone (or that was never set).
class MissingReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Object {
public:
    using ThisType = Object;
    using BaseType = void;
    static constexpr std::string_view kReflectName = "Object";
    static void Reflect(TypeBuilder<Object>&) {}

    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The class identity of the dynamic type (see platform/reflect).
    [[nodiscard]] virtual const TypeInfo& GetType() const = 0;
    // Name used in log lines about this object; by default its class name (defined with
    // the reflection that knows it).
    [[nodiscard]] virtual std::string DisplayName() const;

    // Unique for the run, never reused. 0 is never used.
    [[nodiscard]] std::uint64_t instanceId() const { return m_instanceId; }

    // Set once the object is scheduled for destruction (end of frame) or destroyed.
    [[nodiscard]] bool IsDestroyRequested() const { return m_destroyRequested; }

    detail::Anchor* anchor() const { return m_anchor; }

protected:
    void MarkDestroyRequested() { m_destroyRequested = true; }
    friend class World;

private:
    detail::Anchor* m_anchor;
    std::uint64_t m_instanceId;
    bool m_destroyRequested = false;
};

// Weak handle to an Object subclass (or to an interface that such a class implements).
// Copying is cheap (a counter). Main thread only.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.get());
    }
    Ref(const Ref& o) : m_anchor(o.m_anchor), m_ptr(o.m_ptr) {
        if (m_anchor) ++m_anchor->refs;
    }
    Ref(Ref&& o) noexcept : m_anchor(o.m_anchor), m_ptr(o.m_ptr) {
        o.m_anchor = nullptr;
        o.m_ptr = nullptr;
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            if (o.m_anchor) ++o.m_anchor->refs;
            Drop();
            m_anchor = o.m_anchor;
            m_ptr = o.m_ptr;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Drop();
            m_anchor = o.m_anchor;
            m_ptr = o.m_ptr;
            o.m_anchor = nullptr;
            o.m_ptr = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Drop();
        return *this;
    }
    ~Ref() { Drop(); }

    // The object, or null once it is gone. Do not keep the raw pointer across frames.
    [[nodiscard]] T* get() const { return (m_anchor && m_anchor->target) ? m_ptr : nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) throw MissingReferenceError("reference to a missing or destroyed object");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(AsObject()) == static_cast<const void*>(o.AsObject());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    // The underlying object, or null.
    [[nodiscard]] Object* AsObject() const { return (m_anchor && m_anchor->target) ? m_anchor->target : nullptr; }

private:
    template <class U>
    friend class Ref;

    void Reset(T* p) {
        detail::Anchor* a = nullptr;
        if (p) {
            Object* o;
            if constexpr (std::is_base_of_v<Object, T>) {
                o = static_cast<Object*>(const_cast<std::remove_const_t<T>*>(p));
            } else {
                o = dynamic_cast<Object*>(const_cast<std::remove_const_t<T>*>(p));
            }
            a = o ? o->anchor() : nullptr;
        }
        if (a) ++a->refs;
        Drop();
        m_anchor = a;
        m_ptr = a ? p : nullptr;
    }
    void Drop() {
        if (m_anchor) detail::ReleaseAnchor(m_anchor);
        m_anchor = nullptr;
        m_ptr = nullptr;
    }

    detail::Anchor* m_anchor = nullptr;
    T* m_ptr = nullptr;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// True when `p` is null or its object is gone. Works for raw pointers and Refs.
template <class T>
bool IsMissing(const Ref<T>& r) {
    return r.get() == nullptr;
}

}  // namespace platform
