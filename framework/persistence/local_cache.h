#pragma once
// LocalCache: a run-time-only map from text keys to values of any type, held by the
// persistent LocalCache instance and never written to disk (empty at every start).
#include <any>
#include <map>
#include <string>
#include <type_traits>

#include "framework/core/persistent_behaviour.h"

class LocalCache : public PersistentBehaviour<LocalCache> {
    KESTREL_CLASS(LocalCache, PersistentBehaviour<LocalCache>)
public:
    static void Reflect(TypeBuilder<LocalCache>&) {}

    // Stores `newValue` under `key`, replacing any earlier value. Does nothing (with one
    // error line) before the boot created the instance.
    template <class T>
    static void SetValue(const std::string& key, T newValue) {
        LocalCache* cache = Require("SetValue");
        if (!cache) return;
        if constexpr (IsObjectPointer<T>) {
            // Objects are held weakly, so a destroyed object reads as empty.
            cache->_valueCache[key] =
                ObjectEntry{Ref<Object>(const_cast<Object*>(static_cast<const Object*>(newValue)))};
        } else {
            cache->_valueCache[key] = std::move(newValue);
        }
    }

    // True, with the value in `cachedValue`, when `key` holds a non-empty value of type T
    // (for object pointers: of class T or a subclass); otherwise false and T's default.
    template <class T>
    static bool TryGetValue(const std::string& key, T& cachedValue) {
        cachedValue = T{};
        LocalCache* cache = Instance();
        if (!cache) return false;
        auto it = cache->_valueCache.find(key);
        if (it == cache->_valueCache.end() || !it->second.has_value()) return false;
        if constexpr (IsObjectPointer<T>) {
            const auto* entry = std::any_cast<ObjectEntry>(&it->second);
            if (!entry) return false;
            T p = dynamic_cast<T>(entry->object.get());
            if (!p) return false;
            cachedValue = p;
            return true;
        } else {
            const T* p = std::any_cast<T>(&it->second);
            if (!p) return false;
            cachedValue = *p;
            return true;
        }
    }

private:
    template <class T>
    static constexpr bool IsObjectPointer = std::is_pointer_v<T>&&
        std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;
    struct ObjectEntry {
        Ref<Object> object;
    };
    static LocalCache* Require(const char* operation);

    std::map<std::string, std::any> _valueCache;
};
