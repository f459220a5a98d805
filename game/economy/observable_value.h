#pragma once
// ObservableValue<T>: a value holder that calls its change callbacks on every assignment,
// also when the value assigned equals the one held (listeners rely on that to be told the
// current value). Callbacks receive (previous value, new value).
//     money + &OnMoney;            // add a callback (nothing is called)
//     money - &OnMoney;            // remove the last equal callback
//     money * 42;                  // assign and notify, same as UpdateValue(42)
#include <functional>
#include <utility>

#include "platform/scene/callback_list.h"

// A member function bound to its object, for `holder + Listen(obj, &C::M)`.
template <class C, class T>
struct MemberListener {
    C* target;
    void (C::*method)(T, T);
};
template <class C, class T>
MemberListener<C, T> Listen(C* target, void (C::*method)(T, T)) {
    return {target, method};
}

// A callable with an explicit identity (and an optional owner that makes it inert once gone).
template <class T>
struct KeyedListener {
    platform::CallbackKey key;
    std::function<void(T, T)> fn;
    const platform::Object* owner = nullptr;
};

template <class T>
class ObservableValue {
public:
    using Callbacks = platform::CallbackList<T, T>;
    using FreeFunction = typename Callbacks::FreeFunction;

    ObservableValue() = default;
    explicit ObservableValue(T initial) : _value(std::move(initial)) {}

    [[nodiscard]] const T& value() const { return _value; }

    // Stores `newValue`, then calls every callback with (previous, new).
    ObservableValue& UpdateValue(T newValue) {
        T previous = std::exchange(_value, newValue);
        if (!onValueChanged.IsEmpty()) onValueChanged.Invoke(previous, newValue);
        return *this;
    }

    ObservableValue& operator*(T newValue) { return UpdateValue(std::move(newValue)); }

    ObservableValue& operator+(FreeFunction fn) {
        onValueChanged.Add(fn);
        return *this;
    }
    template <class C>
    ObservableValue& operator+(MemberListener<C, T> l) {
        onValueChanged.Add(l.target, l.method);
        return *this;
    }
    ObservableValue& operator+(KeyedListener<T> l) {
        onValueChanged.Add(l.key, std::move(l.fn), l.owner);
        return *this;
    }

    ObservableValue& operator-(FreeFunction fn) {
        onValueChanged.Remove(fn);
        return *this;
    }
    template <class C>
    ObservableValue& operator-(MemberListener<C, T> l) {
        onValueChanged.Remove(l.target, l.method);
        return *this;
    }
    ObservableValue& operator-(platform::CallbackKey key) {
        onValueChanged.Remove(key);
        return *this;
    }

    Callbacks onValueChanged;

private:
    T _value{};
};
