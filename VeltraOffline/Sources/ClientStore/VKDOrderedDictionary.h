#pragma once
// The synchronisation request's body writes its top-level members in a fixed order. A Boost.JSON
// object keeps the order in which keys were added (setting a present key keeps its place) and is
// written in that order; these helpers add the two changes of order it lacks, a keyed insertion at
// a position and a removal that keeps the others' order.

#include <boost/json/object.hpp>

#include <cstddef>
#include <string_view>

using VKDMutableOrderedDictionary = boost::json::object;

// Removes `key` when present, then puts it with `value` at `index` (at most the size).
void VKDOrderedInsert(VKDMutableOrderedDictionary& dictionary, std::string_view key,
                      boost::json::value value, std::size_t index);
// Removes `key`; nothing happens when it is absent.
void VKDOrderedRemove(VKDMutableOrderedDictionary& dictionary, std::string_view key);
