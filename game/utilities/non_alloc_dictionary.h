#pragma once
// NonAllocDictionary<K, V>: a hash map that, once it has room, looks up, inserts, removes and
// enumerates without touching the heap. All entries live in one node array; bucket chains and
// the free list are linked by node indices (0 means "none", so node 0 is never an entry and a
// dictionary of capacity c holds c - 1 entries before it grows). Capacities come from a fixed
// table of primes and only grow. Removed nodes are reused first, most recently freed first.
//
// K needs operator== and a DictionaryHash<K> (game/utilities/dictionary_hash.h); V needs a
// default value and operator==. Errors are raised as std::logic_error subclasses:
//   std::out_of_range    "Key does not exist: <key>"          reading an absent key
//   std::invalid_argument "Duplicate key <key>"                Add of a present key
//   std::length_error    "NonAllocDictionary can't get larger than1610612741"
//   std::invalid_argument / std::out_of_range                  bad CopyTo target
// A failed operation leaves the dictionary unchanged.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/utilities/dictionary_hash.h"

template <class K, class V>
class NonAllocDictionary {
public:
    // One slot of the node array.
    struct Node {
        bool Used = false;
        std::int32_t Next = 0;   // next node of the bucket chain or the free list; 0 ends it
        std::uint32_t Hash = 0;  // the key's hash, kept so growth never rehashes
        K Key{};
        V Val{};
    };

    using Pair = std::pair<K, V>;
    // What pair enumeration yields: references into the node array, valid until the entry is
    // removed or the dictionary grows.
    using PairRef = std::pair<const K&, const V&>;

private:
    enum class Yield { Keys, Values, Pairs };

public:
    // Enumerator over keys, values or pairs: a plain value (a node index and the dictionary),
    // so enumerating allocates nothing. It reads the arrays as they are at each step; changing
    // the dictionary during an enumeration is not detected. Also usable in range-for.
    template <Yield Y>
    class Iterator {
    public:
        using Value = std::conditional_t<Y == Yield::Keys, const K&,
                                         std::conditional_t<Y == Yield::Values, const V&, PairRef>>;

        explicit Iterator(const NonAllocDictionary& dict) : _dict(&dict) {}

        // Steps to the next entry in node order; false (and back before the first entry) after
        // the last, so the next call starts a new pass.
        bool Advance() {
            _index = _dict->NextUsed(_index);
            return _index != 0;
        }
        // The entry at the current step; the default key, value or pair before the first step.
        [[nodiscard]] Value Current() const { return _dict->template At<Y>(_index); }
        void Reset() { _index = 0; }
        void Dispose() {}
        // A copy of this enumerator, so Keys() and Values() can be enumerated directly.
        [[nodiscard]] Iterator GetEnumerator() const { return *this; }

        // Range-for support: the entries after the current step.
        class Cursor {
        public:
            using difference_type = std::ptrdiff_t;
            using value_type = std::remove_cvref_t<Value>;
            Cursor() = default;
            Cursor(const NonAllocDictionary* d, std::int32_t i) : m_dict(d), m_index(i) {}
            Value operator*() const { return m_dict->template At<Y>(m_index); }
            Cursor& operator++() {
                m_index = m_dict->NextUsed(m_index);
                return *this;
            }
            Cursor operator++(int) {
                Cursor c = *this;
                ++*this;
                return c;
            }
            bool operator==(const Cursor& o) const { return m_index == o.m_index; }

        private:
            const NonAllocDictionary* m_dict = nullptr;
            std::int32_t m_index = 0;
        };
        [[nodiscard]] Cursor begin() const { return Cursor(_dict, _dict->NextUsed(_index)); }
        [[nodiscard]] Cursor end() const { return Cursor(_dict, 0); }

    private:
        std::int32_t _index = 0;
        const NonAllocDictionary* _dict;
    };
    using KeyIterator = Iterator<Yield::Keys>;
    using ValueIterator = Iterator<Yield::Values>;
    using PairIterator = Iterator<Yield::Pairs>;

    // A capacity that is not in the prime table is raised to the next table value; above
    // the largest value fails with std::length_error.
    explicit NonAllocDictionary(std::uint32_t capacity = 0) {
        _capacity = IsPrimeFromList(capacity) ? capacity : GetNextPrime(capacity);
        _modMul = ModMultiplier(_capacity);
        _buckets.assign(_capacity, 0);
        _nodes.resize(_capacity);
    }

    [[nodiscard]] std::int32_t Count() const { return _usedCount - _freeCount - 1; }
    [[nodiscard]] std::uint32_t Capacity() const { return _capacity; }
    [[nodiscard]] bool IsReadOnly() const { return isReadOnly; }

    [[nodiscard]] KeyIterator Keys() const { return KeyIterator(*this); }
    [[nodiscard]] ValueIterator Values() const { return ValueIterator(*this); }
    [[nodiscard]] PairIterator GetEnumerator() const { return PairIterator(*this); }
    [[nodiscard]] auto begin() const { return GetEnumerator().begin(); }
    [[nodiscard]] auto end() const { return GetEnumerator().end(); }

    [[nodiscard]] bool ContainsKey(const K& key) const { return FindNode(key) != 0; }
    // The key is present and holds an equal value.
    [[nodiscard]] bool Contains(const Pair& pair) const {
        const std::int32_t i = FindNode(pair.first);
        return i != 0 && _nodes[i].Val == pair.second;
    }
    // Copies the value out; on a miss sets `val` to V's default and answers false.
    bool TryGetValue(const K& key, V& val) const {
        const std::int32_t i = FindNode(key);
        if (i == 0) {
            val = V{};
            return false;
        }
        val = _nodes[i].Val;
        return true;
    }
    // The value of a present key; an absent key fails with std::out_of_range. The reference
    // is valid until the entry is removed or the dictionary grows.
    [[nodiscard]] const V& Get(const K& key) const {
        const std::int32_t i = FindNode(key);
        if (i == 0) throw std::out_of_range("Key does not exist: " + DictionaryKeyText(key));
        return _nodes[i].Val;
    }
    [[nodiscard]] const V& operator[](const K& key) const { return Get(key); }

    // Replaces the value of a present key, inserts an absent one.
    void Set(const K& key, const V& val) {
        const std::int32_t i = FindNode(key);
        if (i != 0) {
            Assert(_nodes[i].Key == key);
            _nodes[i].Val = val;
        } else {
            Insert(key, val);
        }
    }
    // Inserts an absent key; a present key fails with std::invalid_argument.
    void Add(const K& key, const V& val) {
        if (FindNode(key) != 0)
            throw std::invalid_argument("Duplicate key " + DictionaryKeyText(key));
        Insert(key, val);
    }
    void Add(const Pair& pair) { Add(pair.first, pair.second); }

    // Removes the entry of `key`; false when absent.
    bool Remove(const K& key) {
        const std::uint32_t h = DictionaryHash<K>{}(key);
        std::int32_t* link = &_buckets[Bucket(h)];
        for (std::int32_t i = *link; i != 0; i = *link) {
            Node& n = _nodes[i];
            if (n.Hash == h && n.Key == key) {
                *link = n.Next;
                n.Used = false;
                n.Val = V{};
                n.Next = _freeHead;
                _freeHead = i;
                ++_freeCount;
                return true;
            }
            link = &n.Next;
        }
        return false;
    }
    // Removes the key only when it holds an equal value.
    bool Remove(const Pair& pair) { return Contains(pair) && Remove(pair.first); }

    // Empties the dictionary; the capacity stays.
    void Clear() {
        if (_usedCount < 2) return;
        for (std::int32_t i = 1; i < _usedCount; ++i) _nodes[i] = Node{};
        std::fill(_buckets.begin(), _buckets.end(), 0);
        _freeHead = 0;
        _freeCount = 0;
        _usedCount = 1;
    }

    // Writes every entry, in node order, to `array` from `index`. A null span fails with
    // std::invalid_argument, an index outside 0..size with std::out_of_range, too little room
    // with std::invalid_argument.
    void CopyTo(std::span<Pair> array, std::int32_t index) const {
        if (array.data() == nullptr) throw std::invalid_argument("Missing argument: array");
        if (index < 0 || static_cast<std::size_t>(index) > array.size())
            throw std::out_of_range("");
        if (array.size() - static_cast<std::size_t>(index) < static_cast<std::size_t>(Count()))
            throw std::invalid_argument("Array plus offset are too small to fit all items in.");
        std::size_t out = static_cast<std::size_t>(index);
        for (std::int32_t i = 1; i < _usedCount; ++i)
            if (_nodes[i].Used) array[out++] = Pair(_nodes[i].Key, _nodes[i].Val);
    }

private:
    static constexpr std::array<std::uint32_t, 30> _primeTableUInt = {
        3u,        7u,         17u,        29u,        53u,        97u,        193u,      389u,
        769u,      1543u,      3079u,      6151u,      12289u,     24593u,     49157u,    98317u,
        196613u,   393241u,    786433u,    1572869u,   3145739u,   6291469u,   12582917u, 25165843u,
        50331653u, 100663319u, 201326611u, 402653189u, 805306457u, 1610612741u};

    // Bucket of a hash: h mod capacity, computed with a precomputed multiplier instead of a
    // division (exact for all 32-bit h and capacities).
    __extension__ using U128 = unsigned __int128;
    static std::uint64_t ModMultiplier(std::uint32_t d) { return UINT64_MAX / d + 1; }
    static std::uint32_t BucketOf(std::uint32_t h, std::uint32_t capacity, std::uint64_t mul) {
        return static_cast<std::uint32_t>((static_cast<U128>(mul * h) * capacity) >> 64);
    }
    [[nodiscard]] std::uint32_t Bucket(std::uint32_t h) const {
        return BucketOf(h, _capacity, _modMul);
    }

    [[nodiscard]] std::int32_t FindNode(const K& key) const {
        const std::uint32_t h = DictionaryHash<K>{}(key);
        for (std::int32_t i = _buckets[Bucket(h)]; i != 0;) {
            const Node& n = _nodes[i];
            if (n.Hash == h && n.Key == key) return i;
            i = n.Next;
        }
        return 0;
    }

    // The caller has made sure the key is absent.
    void Insert(const K& key, const V& val) {
        const bool fromFreeList = _freeCount > 0;
        if (!fromFreeList && static_cast<std::uint32_t>(_usedCount) == _capacity) Expand();
        const std::int32_t i = fromFreeList ? _freeHead : _usedCount;
        Node& n = _nodes[i];
        // Copy first: if a copy throws, the node is still unused and nothing else has changed.
        n.Key = key;
        n.Val = val;
        if (fromFreeList) {
            _freeHead = n.Next;
            --_freeCount;
        } else {
            ++_usedCount;
        }
        const std::uint32_t h = DictionaryHash<K>{}(key);
        std::int32_t& head = _buckets[Bucket(h)];
        n.Used = true;
        n.Hash = h;
        n.Next = head;
        head = i;
    }

    // Moves to the next table capacity; node indices (and so enumeration order) are kept.
    void Expand() {
        Assert(static_cast<std::size_t>(_usedCount) == _buckets.size());
        const std::uint32_t grown = GetNextPrime(_capacity);
        Assert(_capacity < grown);
        std::vector<std::int32_t> buckets(grown, 0);
        std::vector<Node> nodes(grown);
        for (std::uint32_t i = 0; i < _capacity; ++i) nodes[i] = std::move_if_noexcept(_nodes[i]);
        const std::uint64_t mul = ModMultiplier(grown);
        for (std::uint32_t i = 1; i < _capacity; ++i) {
            Assert(nodes[i].Used);
            const std::uint32_t b = BucketOf(nodes[i].Hash, grown, mul);
            nodes[i].Next = buckets[b];
            buckets[b] = static_cast<std::int32_t>(i);
        }
        _buckets = std::move(buckets);
        _nodes = std::move(nodes);
        _capacity = grown;
        _modMul = mul;
    }

    // The next used node after `i`, or 0 when there is none.
    [[nodiscard]] std::int32_t NextUsed(std::int32_t i) const {
        for (++i; i < _usedCount; ++i)
            if (_nodes[i].Used) return i;
        return 0;
    }

    template <Yield Y>
    [[nodiscard]] typename Iterator<Y>::Value At(std::int32_t i) const {
        static const Node kEmpty{};
        const Node& n = i == 0 ? kEmpty : _nodes[i];
        if constexpr (Y == Yield::Keys)
            return n.Key;
        else if constexpr (Y == Yield::Values)
            return n.Val;
        else
            return PairRef(n.Key, n.Val);
    }

    static bool IsPrimeFromList(std::uint32_t value) {
        for (std::uint32_t p : _primeTableUInt)
            if (p == value) return true;
        return false;
    }
    static std::uint32_t GetNextPrime(std::uint32_t value) {
        for (std::uint32_t p : _primeTableUInt)
            if (p > value) return p;
        throw std::length_error("NonAllocDictionary can't get larger than" +
                                std::to_string(_primeTableUInt.back()));
    }
    static void Assert(bool condition) {
        if (!condition) throw std::logic_error("Assert Failed");
    }

    std::int32_t _freeHead = 0;
    std::int32_t _freeCount = 0;
    std::int32_t _usedCount = 1;
    std::uint32_t _capacity = 0;
    std::uint64_t _modMul = 0;
    std::vector<std::int32_t> _buckets;
    std::vector<Node> _nodes;
    bool isReadOnly = false;
};
