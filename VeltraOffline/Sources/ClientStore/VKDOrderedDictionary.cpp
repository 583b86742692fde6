/*
 * Changes a JSON object by building a second one in the wanted order and moving it over the first.
 * Values are moved, not copied, but each change still walks all members.
 */
#include "VeltraOffline/Sources/ClientStore/VKDOrderedDictionary.h"

#include "Platform/Foundation/Precondition.h"

void VKDOrderedInsert(VKDMutableOrderedDictionary& dictionary, std::string_view key,
                      boost::json::value value, std::size_t index) {
    // Removing first makes the index count the other members only. With {a, b, c}, putting c at 0
    // leaves {a, b} and gives {c, a, b}; index 2 then equals the size and appends c.
    VKDOrderedRemove(dictionary, key);
    veltra::precondition(index <= dictionary.size(), "Index out of range");
    VKDMutableOrderedDictionary rebuilt;
    rebuilt.reserve(dictionary.size() + 1);
    std::size_t position = 0;
    for (auto& member : dictionary) {
        if (position++ == index)
            rebuilt.emplace(key, std::move(value));
        rebuilt.emplace(member.key(), std::move(member.value()));
    }
    if (index == dictionary.size())
        rebuilt.emplace(key, std::move(value));
    dictionary = std::move(rebuilt);
}

void VKDOrderedRemove(VKDMutableOrderedDictionary& dictionary, std::string_view key) {
    if (!dictionary.contains(key))
        return;
    VKDMutableOrderedDictionary rebuilt;
    rebuilt.reserve(dictionary.size());
    for (auto& member : dictionary) {
        if (member.key() != key)
            rebuilt.emplace(member.key(), std::move(member.value()));
    }
    dictionary = std::move(rebuilt);
}
