/*
 * Looks up the cache instance, logging the caller's operation name when none exists.
 */
#include "framework/persistence/local_cache.h"

#include "framework/core/log.h"

LocalCache* LocalCache::Require(const char* operation) {
    LocalCache* cache = Instance();
    if (!cache)
        LogError(std::string("LocalCache.") + operation + " - no LocalCache instance exists yet");
    // May be null; SetValue then stores nothing.
    return cache;
}
