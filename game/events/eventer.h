#pragma once
// Eventer: the local event bus. Listeners are static methods marked OnLocalEventAttribute
// whose one parameter is an event payload (a class nested in LocalEvents); they are found
// once, when the boot creates the Eventer, by scanning the type catalogue.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/persistent_behaviour.h"
#include "game/events/local_events.h"

// Method marker of a local event listener.
class OnLocalEventAttribute : public Marker {
    KESTREL_CLASS(OnLocalEventAttribute, Marker)
public:
    static void Reflect(TypeBuilder<OnLocalEventAttribute>&) {}
};

class Eventer : public PersistentBehaviour<Eventer> {
    KESTREL_CLASS(Eventer, PersistentBehaviour<Eventer>)
public:
    static void Reflect(TypeBuilder<Eventer>&) {}

    // Delivers `data` to the listeners of the event named by T's simple class name.
    template <class T>
    static void Raise(T& data) {
        Deliver(TypeOf<T>().name(), static_cast<void*>(&data));
    }
    template <class T>
    static void Raise(T&& data) {
        T copy = std::move(data);
        Raise(copy);
    }
    // Makes a default T, lets `fill` set its fields (when given), then raises it.
    template <class T>
    static void Raise(const std::function<void(T&)>& fill) {
        T data{};
        if (fill) fill(data);
        Raise(data);
    }

    void onCreated() override { FindEventListeners(); }

    // The listeners of an event, in delivery order (empty when none).
    static std::vector<const MethodInfo*> ListenersOf(const std::string& eventName);

private:
    static void Deliver(const std::string& name, void* payload);
    static void FindEventListeners();

    static std::map<std::string, const TypeInfo*>& localEvents();
    static std::map<std::string, std::vector<const MethodInfo*>>& localEventActions();
};
