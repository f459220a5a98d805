#pragma once
// CallbackList<Args...>: an ordered list of callbacks that compare equal, used for every
// event of the system. Adding appends; removing drops the last equal entry; invoking calls
// the entries in order (a snapshot: callbacks added or removed during an invoke take effect
// from the next one); invoking an empty list does nothing. Entries bound to an Object that
// has been destroyed are skipped. A callback that throws stops the invoke and propagates.
// Invoking never allocates; adding and removing copy the list (lists are short).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/object/object.h"

namespace platform {

// Identity of a keyed callback (a lambda cannot be compared; its key can).
struct CallbackKey {
    const void* owner = nullptr;
    std::uintptr_t id = 0;
    friend bool operator==(const CallbackKey&, const CallbackKey&) = default;
};

template <class... Args>
class CallbackList {
public:
    using FreeFunction = void (*)(Args...);

    CallbackList() = default;
    CallbackList(const CallbackList&) = default;
    CallbackList& operator=(const CallbackList&) = default;

    void Add(FreeFunction fn) {
        Entry e;
        e.kind = Kind::Free;
        e.free = fn;
        e.call = [fn](Args... a) { fn(std::forward<Args>(a)...); };
        Append(std::move(e));
    }
    void Remove(FreeFunction fn) {
        RemoveLast([&](const Entry& e) { return e.kind == Kind::Free && e.free == fn; });
    }

    // A member function bound to an object. Objects that derive from Object are held weakly.
    template <class T>
    void Add(T* target, void (T::*method)(Args...)) {
        Entry e = Member(target, method);
        if constexpr (std::is_base_of_v<Object, T>) {
            Ref<T> weak(target);
            e.call = [weak, method](Args... a) {
                if (T* t = weak.get()) (t->*method)(std::forward<Args>(a)...);
            };
            e.weak = Ref<Object>(static_cast<Object*>(target));
            e.hasWeak = true;
        } else {
            e.call = [target, method](Args... a) { (target->*method)(std::forward<Args>(a)...); };
        }
        Append(std::move(e));
    }
    template <class T>
    void Remove(T* target, void (T::*method)(Args...)) {
        const Entry probe = Member(target, method);
        RemoveLast([&](const Entry& e) {
            return e.kind == Kind::Member && e.target == probe.target &&
                   std::memcmp(e.method, probe.method, sizeof(e.method)) == 0;
        });
    }

    // A callable with an explicit identity, e.g. {this, fieldIndex}; `weakOwner` (optional)
    // makes the entry inert once that object is gone.
    void Add(CallbackKey key, std::function<void(Args...)> fn, const Object* weakOwner = nullptr) {
        Entry e;
        e.kind = Kind::Keyed;
        e.key = key;
        e.call = std::move(fn);
        if (weakOwner) {
            e.weak = Ref<Object>(const_cast<Object*>(weakOwner));
            e.hasWeak = true;
        }
        Append(std::move(e));
    }
    void Remove(CallbackKey key) {
        RemoveLast([&](const Entry& e) { return e.kind == Kind::Keyed && e.key == key; });
    }
    // An anonymous callable; the returned key removes it. (A lambda without captures is
    // taken as a free function and compares by its function pointer.)
    template <class F>
        requires(!std::is_convertible_v<F, FreeFunction> && std::is_invocable_v<F&, Args...>)
    CallbackKey Add(F&& fn) {
        const CallbackKey key{this, ++m_nextAnonymous};
        Add(key, std::function<void(Args...)>(std::forward<F>(fn)));
        return key;
    }

    // Appends every entry of `other`, in order (combining two lists).
    void AddAll(const CallbackList& other) {
        if (!other.m_entries) return;
        auto next = m_entries ? std::make_shared<std::vector<Entry>>(*m_entries) : std::make_shared<std::vector<Entry>>();
        next->insert(next->end(), other.m_entries->begin(), other.m_entries->end());
        m_entries = std::move(next);
    }

    void Invoke(Args... args) const {
        if (!m_entries) return;
        const std::shared_ptr<const std::vector<Entry>> snapshot = m_entries;  // no allocation
        for (const Entry& e : *snapshot) {
            if (e.hasWeak && !e.weak) continue;
            e.call(args...);
        }
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    void Clear() { m_entries.reset(); }
    [[nodiscard]] int Count() const { return m_entries ? static_cast<int>(m_entries->size()) : 0; }
    [[nodiscard]] bool IsEmpty() const { return Count() == 0; }

private:
    enum class Kind : std::uint8_t { Free, Member, Keyed };
    struct Entry {
        Kind kind = Kind::Free;
        FreeFunction free = nullptr;
        const void* target = nullptr;
        alignas(std::max_align_t) unsigned char method[2 * sizeof(void*)] = {};
        CallbackKey key;
        Ref<Object> weak;
        bool hasWeak = false;
        std::function<void(Args...)> call;
    };

    template <class T>
    static Entry Member(T* target, void (T::*method)(Args...)) {
        static_assert(sizeof(method) <= sizeof(Entry::method), "member function pointer too large");
        Entry e;
        e.kind = Kind::Member;
        e.target = static_cast<const void*>(target);
        std::memcpy(e.method, &method, sizeof(method));
        return e;
    }
    void Append(Entry e) {
        auto next = m_entries ? std::make_shared<std::vector<Entry>>(*m_entries) : std::make_shared<std::vector<Entry>>();
        next->push_back(std::move(e));
        m_entries = std::move(next);
    }
    template <class Pred>
    void RemoveLast(Pred pred) {
        if (!m_entries) return;
        for (std::size_t i = m_entries->size(); i-- > 0;) {
            if (!pred((*m_entries)[i])) continue;
            auto next = std::make_shared<std::vector<Entry>>(*m_entries);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            if (next->empty()) m_entries.reset();
            else m_entries = std::move(next);
            return;
        }
    }

    std::shared_ptr<const std::vector<Entry>> m_entries;
    std::uintptr_t m_nextAnonymous = 0;
};

}  // namespace platform
