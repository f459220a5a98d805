#pragma once
// GenericDictionary<TKey, TValue>: a dictionary that is stored with its owner. Storage only
// knows lists, so the content is kept twice: `list`, the ordered key/value pairs that are
// stored and edited, and a lookup map rebuilt from it by onAfterRestore(). Every operation
// below updates both, so `list` always mirrors the content.
//
// Loading keeps `list` as authored: a pair with a none key (null pointer, empty reference) or
// a later pair repeating an earlier key stays in `list` but takes no part in lookups; the
// first pair of a key wins. Keys need operator== and a DictionaryHash<TKey>
// (game/utilities/dictionary_hash.h); values need operator==.
//
// Errors: reading an absent key throws std::out_of_range "Key not found: <key>"; Add of a
// present key throws std::invalid_argument "Key already present: <key>"; CopyTo has three
// errors (see there). A failed operation changes nothing.
//
// As a stored field it loads from content like any record: only "list" is stored,
//     "prices": {"list": [{"Key": "apple", "Value": 3}, {"Key": "pear", "Value": 5}]}
// and the map is rebuilt by onAfterRestore() right after the load.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/utilities/dictionary_hash.h"
#include "platform/reflect/type_builder.h"

template <class TKey, class TValue>
class GenericDictionary {
    KESTREL_RECORD(GenericDictionary)
public:
    // One stored entry.
    struct KeyValuePair {
        KESTREL_RECORD(KeyValuePair)
    public:
        static void Reflect(platform::TypeBuilder<KeyValuePair>& t) {
            t.field("Key", &KeyValuePair::Key);
            t.field("Value", &KeyValuePair::Value);
        }

        TKey Key{};
        TValue Value{};

        KeyValuePair() = default;
        KeyValuePair(TKey key, TValue value) : Key(std::move(key)), Value(std::move(value)) {}
        bool operator==(const KeyValuePair&) const = default;
    };
    static void Reflect(platform::TypeBuilder<GenericDictionary>& t) {
        t.template nested<KeyValuePair>();
        t.field("list", &GenericDictionary::list);
    }

    using Pair = std::pair<TKey, TValue>;
    using Map = std::unordered_map<TKey, TValue, DictionaryStdHasher<TKey>>;

    // The stored form, in editor order. Change it directly only to load it, and call
    // onAfterRestore() afterwards; otherwise use the operations below.
    std::vector<KeyValuePair> list;

private:
    std::unordered_map<TKey, std::int32_t, DictionaryStdHasher<TKey>>
        indexByKey;  // key -> position in list
    Map dict;        // the lookup map

public:
    // Read and written by users; no operation checks it.
    bool IsReadOnly = false;

    // Storage hooks of the owning object.
    void onBeforeStore() {}
    // Rebuilds the lookup map from `list` (the list itself is not changed).
    void onAfterRestore() {
        dict.clear();
        indexByKey.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const KeyValuePair& p = list[i];
            if (DictionaryKeyIsNone(p.Key)) continue;
            if (dict.emplace(p.Key, p.Value).second)
                indexByKey.emplace(p.Key, static_cast<std::int32_t>(i));
        }
    }

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(dict.size()); }
    [[nodiscard]] bool ContainsKey(const TKey& key) const { return dict.find(key) != dict.end(); }
    // The key is present and holds an equal value.
    [[nodiscard]] bool Contains(const Pair& pair) const {
        auto it = dict.find(pair.first);
        return it != dict.end() && it->second == pair.second;
    }
    // Copies the value out; on a miss sets `value` to TValue's default and answers false.
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = dict.find(key);
        if (it == dict.end()) {
            value = TValue{};
            return false;
        }
        value = it->second;
        return true;
    }
    // The value of a present key; an absent key throws std::out_of_range.
    [[nodiscard]] const TValue& Get(const TKey& key) const {
        auto it = dict.find(key);
        if (it == dict.end()) throw std::out_of_range("Key not found: " + DictionaryKeyText(key));
        return it->second;
    }
    [[nodiscard]] const TValue& operator[](const TKey& key) const { return Get(key); }

    // Assigns the value of a key: rewrites its pair in `list`, or appends a new pair.
    void Set(const TKey& key, const TValue& value) {
        if (auto ix = indexByKey.find(key); ix != indexByKey.end()) {
            dict.find(key)->second = value;
            list[static_cast<std::size_t>(ix->second)] = KeyValuePair(key, value);
            return;
        }
        Append(key, value);
    }
    // Adds an absent key, appending its pair; a present key throws std::invalid_argument.
    void Add(const TKey& key, const TValue& value) {
        if (dict.find(key) != dict.end())
            throw std::invalid_argument("Key already present: " + DictionaryKeyText(key));
        Append(key, value);
    }
    void Add(const Pair& pair) { Add(pair.first, pair.second); }

    // Removes the key and its pair from `list` (later pairs move down by one); false when
    // absent. Costs O(list length).
    bool Remove(const TKey& key) {
        auto it = dict.find(key);
        if (it == dict.end()) return false;
        auto ix = indexByKey.find(key);
        const std::int32_t p = ix->second;
        dict.erase(it);
        indexByKey.erase(ix);
        list.erase(list.begin() + p);
        for (auto& entry : indexByKey)
            if (entry.second > p) --entry.second;
        return true;
    }
    // Removes the key only when it holds an equal value.
    bool Remove(const Pair& pair) { return Contains(pair) && Remove(pair.first); }

    // Empties the map and `list`.
    void Clear() {
        dict.clear();
        list.clear();
        indexByKey.clear();
    }

    // A live view of the map's keys (kKeys) or values, in the map's order. Written out
    // rather than std::views::keys/values, which clang 14 cannot compile over the node
    // containers of libstdc++ 12 (the sanitizer and fuzz build uses clang).
    template <bool kKeys>
    class MapView {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::conditional_t<kKeys, TKey, TValue>;
            using difference_type = std::ptrdiff_t;
            using pointer = const value_type*;
            using reference = const value_type&;

            iterator() = default;
            explicit iterator(typename Map::const_iterator it) : m_it(it) {}
            reference operator*() const {
                if constexpr (kKeys)
                    return m_it->first;
                else
                    return m_it->second;
            }
            pointer operator->() const { return &**this; }
            iterator& operator++() {
                ++m_it;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++m_it;
                return old;
            }
            bool operator==(const iterator&) const = default;

        private:
            typename Map::const_iterator m_it{};
        };

        explicit MapView(const Map& map) : m_map(&map) {}
        [[nodiscard]] iterator begin() const { return iterator(m_map->cbegin()); }
        [[nodiscard]] iterator end() const { return iterator(m_map->cend()); }
        [[nodiscard]] std::size_t size() const { return m_map->size(); }

    private:
        const Map* m_map;
    };

    // Live views of the map's keys and values, in the map's order.
    [[nodiscard]] MapView<true> Keys() const { return MapView<true>(dict); }
    [[nodiscard]] MapView<false> Values() const { return MapView<false>(dict); }
    // Enumerates the (key, value) pairs of the map, in the map's order.
    [[nodiscard]] auto begin() const { return dict.cbegin(); }
    [[nodiscard]] auto end() const { return dict.cend(); }

    // Writes the map's pairs, in its order, to `array` from `arrayIndex`. A null span throws
    // std::invalid_argument, a negative index std::out_of_range, too little room
    // std::invalid_argument.
    void CopyTo(std::span<Pair> array, std::int32_t arrayIndex) const {
        if (array.data() == nullptr) throw std::invalid_argument("The array cannot be null.");
        if (arrayIndex < 0) throw std::out_of_range("The starting array index cannot be negative.");
        if (static_cast<std::int64_t>(array.size()) - arrayIndex < Count())
            throw std::invalid_argument(
                "The destination array has fewer elements than the collection.");
        std::size_t out = static_cast<std::size_t>(arrayIndex);
        for (const auto& [k, v] : dict) array[out++] = Pair(k, v);
    }

private:
    // Appends (key, value) for a key absent from the map; on failure nothing has changed.
    void Append(const TKey& key, const TValue& value) {
        list.emplace_back(key, value);
        try {
            dict.emplace(key, value);
            try {
                indexByKey.emplace(key, static_cast<std::int32_t>(list.size() - 1));
            } catch (...) {
                dict.erase(key);
                throw;
            }
        } catch (...) {
            list.pop_back();
            throw;
        }
    }
};
