#pragma once
// A row's detail reference, as the client store's list and search tables keep it: a JSON array of
// objects whose members are all texts, each member one (column, value) pair of the row's key.

#include <optional>
#include <string>
#include <utility>
#include <vector>

using ListDetailKeyPairs = std::vector<std::pair<std::string, std::string>>;

// The pairs, object by object; none for no text, text that is no JSON or of another shape.
ListDetailKeyPairs listDetailKeyPairs(const std::optional<std::string>& reference);
