#pragma once
// A map whose text keys ignore letter case: every key is stored lower-cased, so header names
// match however a server or a caller spells them.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Orvane/Model/OrderedMap.h"

namespace orvane {

// Locale-independent lower-casing of a key (full Unicode case mapping).
std::string caseInsensitiveKey(std::string_view key);

template <class V>
class CaseInsensitiveDictionary {
  public:
    using Map = OrderedMap<std::string, V>;
    using const_iterator = typename Map::const_iterator;

    std::size_t size() const { return delegate_.size(); }
    bool isEmpty() const { return delegate_.empty(); }
    const_iterator begin() const { return delegate_.begin(); }
    const_iterator end() const { return delegate_.end(); }

    // Returns the value stored before under the lower-cased key.
    std::optional<V> put(std::string_view key, V value) {
        std::string lowered = caseInsensitiveKey(key);
        std::optional<V> previous;
        if (V* old = delegate_.get(lowered)) {
            previous = std::move(*old);
        }
        delegate_.insertOrAssign(std::move(lowered), std::move(value));
        return previous;
    }
    const V* get(std::string_view key) const { return delegate_.get(caseInsensitiveKey(key)); }
    V* get(std::string_view key) { return delegate_.get(caseInsensitiveKey(key)); }
    bool containsKey(std::string_view key) const { return get(key) != nullptr; }
    bool containsValue(const V& value) const {
        return std::any_of(begin(), end(),
                           [&value](const auto& entry) { return entry.second == value; });
    }
    std::optional<V> remove(std::string_view key) {
        auto it = delegate_.find(caseInsensitiveKey(key));
        if (it == delegate_.end()) {
            return std::nullopt;
        }
        std::optional<V> old = std::move(it->second);
        delegate_.erase(it);
        return old;
    }
    void clear() { delegate_.clear(); }
    std::vector<std::string> keys() const {
        std::vector<std::string> result;
        for (const auto& entry : delegate_) {
            result.push_back(entry.first);
        }
        return result;
    }

    // Stores every entry, replacing values already held. Keys of the argument that differ only
    // in letter case are merged, the first one winning: servers may repeat a header in another
    // spelling, and that must not fail a call.
    template <class Map>
    void putAll(const Map& map) {
        Map merged;
        for (const auto& [key, value] : map) {
            std::string lowered = caseInsensitiveKey(key);
            if (!merged.contains(lowered)) {
                merged.append(std::move(lowered), value);
            }
        }
        for (auto& [key, value] : merged) {
            delegate_.insertOrAssign(key, std::move(value));
        }
    }

    const Map& delegate() const { return delegate_; }

    friend bool operator==(const CaseInsensitiveDictionary& a, const CaseInsensitiveDictionary& b) {
        return a.delegate_ == b.delegate_;
    }
    // Equal to any map holding the same lower-case keys and values.
    friend bool operator==(const CaseInsensitiveDictionary& a, const Map& b) {
        return a.delegate_ == b;
    }

  private:
    Map delegate_;
};

}  // namespace orvane
