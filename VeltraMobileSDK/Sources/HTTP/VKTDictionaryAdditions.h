#pragma once
// A dictionary from a sequence and a key function that may give no key: elements without a key
// are skipped, and a later element replaces an earlier one of the same key.

#include <map>
#include <optional>
#include <utility>

template <class Sequence, class KeyMapper>
auto dictionaryFromSequence(const Sequence& sequence, KeyMapper keyMapper) {
    using Element = std::decay_t<decltype(*std::begin(sequence))>;
    using Key =
        typename std::decay_t<decltype(keyMapper(std::declval<const Element&>()))>::value_type;
    std::map<Key, Element> dictionary;
    for (const auto& element : sequence) {
        if (auto key = keyMapper(element))
            dictionary.insert_or_assign(std::move(*key), element);
    }
    return dictionary;
}
