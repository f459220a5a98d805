#pragma once
// Services and dependents: a service is a component that registers itself by its class in
// its onCreated; a dependent marks fields with DependencyAttribute and receives the
// registered service of each field's class at its first onEnabled, and again whenever a
// newer service of that exact class registers.
#include <string>

#include "framework/core/engine.h"

// Marker interface of every service.
class IDependencyService {
    KESTREL_RECORD(IDependencyService)
public:
    static void Reflect(TypeBuilder<IDependencyService>& t) { t.interface(); }
    virtual ~IDependencyService() = default;
};

// Callbacks that receive a (newly registered) service.
using ServiceCaller = CallbackList<IDependencyService*>;

// Field marker: fill this field from the registry; run method `hook` (no arguments) after
// each assignment.
class DependencyAttribute : public Marker {
    KESTREL_CLASS(DependencyAttribute, Marker)
public:
    static void Reflect(TypeBuilder<DependencyAttribute>& t) { t.field("hook", &DependencyAttribute::hook); }
    DependencyAttribute() = default;
    explicit DependencyAttribute(std::string h) : hook(std::move(h)) {}
    std::string hook;
};
