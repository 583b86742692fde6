#pragma once
// The dictionary whose keys keep the order they were added in, for the synchronisation request's
// body, whose top-level members go out in a fixed order. A Boost.JSON object is one already: it
// keeps the order of insertion (setting a present key keeps its place) and is written in that
// order. What it lacks are the keyed insertion at a position, by which the request puts its
// content ahead of the members added before it, and a removal that keeps the others' order (its
// own erase moves the last member into the gap).

#include <boost/json/object.hpp>

#include <cstddef>
#include <string_view>

using VKDMutableOrderedDictionary = boost::json::object;

// Removes `key` when present, then puts it with `value` at `index` (at most the size).
void VKDOrderedInsert(VKDMutableOrderedDictionary& dictionary, std::string_view key,
                      boost::json::value value, std::size_t index);
// Removes `key`; nothing happens when it is absent.
void VKDOrderedRemove(VKDMutableOrderedDictionary& dictionary, std::string_view key);
