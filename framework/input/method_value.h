#pragma once
// MethodValue<T>: a value read through a getter assigned later (a lazy "property" whose
// source is chosen at run time). Until a getter is assigned, Get() logs and answers T{}.
#include <functional>
#include <utility>

#include "framework/core/log.h"

template <class T>
class MethodValue {
public:
    using ThisType = MethodValue;
    using BaseType = void;
    using GenericArgument = T;
    using ReflectGenericInstance = ThisType;
    static constexpr std::string_view kReflectName = "MethodValue";
    static const TypeInfo& ReflectGenericDefinition() { return platform::GenericTypeOf<MethodValue>(); }
    static const TypeInfo& StaticType() { return TypeOf<MethodValue>(); }
    static void Reflect(TypeBuilder<MethodValue>&) {}

    // Empty at creation: Get() logs until AssignMethod runs.
    std::function<T()> getMethod;

    // Stores `method` as the getter, replacing any earlier one.
    void AssignMethod(std::function<T()> method) { getMethod = std::move(method); }

    // The getter's result; without a getter, an information line and T{}.
    T Get() const {
        if (!getMethod) {
            Log("Getter method not assigned. Make sure all MethodValue type are assigned.");
            return T{};
        }
        return getMethod();
    }
};
