/*
 * Draws one random index per pick and returns a reference into the caller's collection, except for
 * the key-value pick, which copies. Shuffle sorts random keys paired with indexes and leaves its
 * input unchanged. IterateOver wraps a getter and a count in an IndexSequence that stores no
 * elements: its iterators call the getter at each dereference, so they see the source as it is at
 * that moment.
 */
#pragma once
// Random picks from arrays, lists and dictionaries, a shuffle, and lazy index sequences.
// Picks need a non-empty collection; an empty one raises std::out_of_range.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/math/random.h"

class ArrayExtensions {
public:
    template <class T, std::size_t N>
    static const T& GetRandomElement(const std::array<T, N>& a) {
        static_assert(N > 0, "empty array");
        // Relies on Range leaving out its upper bound: for N = 3 the index is 0, 1 or 2.
        return a[platform::Random::Range(0, static_cast<int>(N))];
    }
    template <class T>
    static const T& GetRandomElement(const T* data, int length) {
        if (length <= 0) throw std::out_of_range("GetRandomElement of an empty array");
        return data[platform::Random::Range(0, length)];
    }
};

class ListExtensions {
public:
    template <class T>
    static const T& GetRandomElement(const std::vector<T>& list) {
        if (list.empty()) throw std::out_of_range("GetRandomElement of an empty list");
        return list[platform::Random::Range(0, static_cast<int>(list.size()))];
    }
    // A new list with the elements in random order (stable sort by fresh 128-bit keys).
    template <class T>
    static std::vector<T> Shuffle(const std::vector<T>& list) {
        // Each key carries the element's original index, so only these small pairs move during the
        // sort and each element is copied once.
        std::vector<std::pair<std::array<std::uint64_t, 2>, std::size_t>> keys;
        keys.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(platform::Random::Guid128(), i);
        // Compares keys only; equal keys keep their input order. Keys ranking 7, 2, 5 for a, b, c
        // sort to indexes 1, 2, 0 and give b, c, a.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T> out;
        out.reserve(list.size());
        for (const auto& k : keys) out.push_back(list[k.second]);
        return out;
    }
    template <class Map>
    static const typename Map::mapped_type& GetRandomValue(const Map& map) {
        // Walks from begin(), so on a map without random-access iterators the cost grows with the
        // drawn index. The reference is valid only while the entry stays in the map.
        return std::next(map.begin(), Draw(map.size()))->second;
    }
    template <class Map>
    static const typename Map::key_type& GetRandomKey(const Map& map) {
        return std::next(map.begin(), Draw(map.size()))->first;
    }
    template <class Map>
    static std::pair<typename Map::key_type, typename Map::mapped_type> GetRandomKeyValuePair(const Map& map) {
        // One draw serves both halves; separate calls for key and value could land on different
        // entries.
        const auto it = std::next(map.begin(), Draw(map.size()));
        return {it->first, it->second};
    }

private:
    static int Draw(std::size_t count) {
        if (count == 0) throw std::out_of_range("random pick from an empty dictionary");
        return platform::Random::Range(0, static_cast<int>(count));
    }
};

// A lazy sequence getter(0) .. getter(count - 1). With a count function, the count is read
// once at the first step of each enumeration.
template <class T>
class IndexSequence {
public:
    IndexSequence(std::function<T(int)> getter, std::function<int()> count) : m_getter(std::move(getter)), m_count(std::move(count)) {}

    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const IndexSequence* s) : m_seq(s) {
            m_end = m_seq->m_count();
            // A null m_seq marks the end, so a zero or negative count equals end() at once and the
            // getter is never called.
            if (m_end <= 0) m_seq = nullptr;
        }
        T operator*() const { return m_seq->m_getter(m_index); }
        iterator& operator++() {
            // With a count of 2, the index goes 0, 1, and the step to 2 clears m_seq, which ends
            // the loop.
            if (++m_index >= m_end) m_seq = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& o) const { return m_seq == o.m_seq && (m_seq == nullptr || m_index == o.m_index); }

    private:
        const IndexSequence* m_seq = nullptr;
        int m_index = 0;
        int m_end = 0;
    };
    // The iterator keeps a pointer to this sequence, so the sequence must outlive it.
    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

private:
    std::function<T(int)> m_getter;
    std::function<int()> m_count;
};

class IteratorExtensions {
public:
    template <class T>
    static IndexSequence<T> IterateOver(std::function<T(int)> getter, int count) {
        // Wraps the fixed number as a count function, so both overloads share one iterator; later
        // changes in the source's size are not seen.
        return IndexSequence<T>(std::move(getter), [count] { return count; });
    }
    template <class T>
    static IndexSequence<T> IterateOver(std::function<T(int)> getter, std::function<int()> count) {
        return IndexSequence<T>(std::move(getter), std::move(count));
    }
};
