#pragma once
// Insertion-ordered associative containers for record fields and pages. Iteration follows the
// order of first insertion (the member order of the JSON object they came from); equality is that
// of maps and sets, whatever the order.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

template <class K, class V>
class OrderedMap {
  public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        entries_.reserve(entries.size());
        for (const value_type& e : entries) {
            insertOrAssign(e.first, e.second);
        }
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    void clear() { entries_.clear(); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    template <class Q>
    iterator find(const Q& key) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const value_type& e) { return e.first == key; });
    }
    template <class Q>
    const_iterator find(const Q& key) const {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const value_type& e) { return e.first == key; });
    }
    // The value under key, or null.
    template <class Q>
    const V* get(const Q& key) const {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    template <class Q>
    V* get(const Q& key) {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    template <class Q>
    bool contains(const Q& key) const {
        return find(key) != end();
    }

    // Replacing keeps the key's first place.
    std::pair<iterator, bool> insertOrAssign(K key, V value) {
        auto it = find(key);
        if (it != end()) {
            it->second = std::move(value);
            return {it, false};
        }
        entries_.emplace_back(std::move(key), std::move(value));
        return {entries_.end() - 1, true};
    }
    // Adds without looking for the key; for builders that know the key is new.
    void append(K key, V value) { entries_.emplace_back(std::move(key), std::move(value)); }

    V& operator[](const K& key) {
        auto it = find(key);
        if (it != end()) {
            return it->second;
        }
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }

    template <class Q>
    bool erase(const Q& key) {
        auto it = find(key);
        if (it == end()) {
            return false;
        }
        entries_.erase(it);
        return true;
    }
    iterator erase(iterator it) { return entries_.erase(it); }
    iterator erase(const_iterator it) { return entries_.erase(it); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (const value_type& e : a.entries_) {
            const V* other = b.get(e.first);
            if (other == nullptr || !(*other == e.second)) {
                return false;
            }
        }
        return true;
    }

  private:
    std::vector<value_type> entries_;
};

template <class T>
class OrderedSet {
  public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> elements) {
        for (const T& e : elements) {
            insert(e);
        }
    }

    std::size_t size() const { return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    const_iterator begin() const { return elements_.begin(); }
    const_iterator end() const { return elements_.end(); }
    template <class Q>
    bool contains(const Q& value) const {
        return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
    }
    // A value already present keeps its first place; returns whether it was added.
    bool insert(T value) {
        if (contains(value)) {
            return false;
        }
        elements_.push_back(std::move(value));
        return true;
    }

    friend bool operator==(const OrderedSet& a, const OrderedSet& b) {
        if (a.size() != b.size()) {
            return false;
        }
        return std::all_of(a.begin(), a.end(), [&](const T& e) { return b.contains(e); });
    }

  private:
    std::vector<T> elements_;
};

}  // namespace orvane
