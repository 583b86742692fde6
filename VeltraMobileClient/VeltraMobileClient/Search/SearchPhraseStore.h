#pragma once
// The phrases searched before, most recent first, without repeats, in the standard user
// defaults. Phrases are kept as typed.

#include <string>
#include <vector>

namespace SearchPhraseStore {

inline constexpr const char* defaultsKey = "VKTSearchRecentPhrases";

// A missing key or a value that is no array of texts reads as no phrases.
std::vector<std::string> phrases();
// Moves the phrase to the front.
void add(const std::string& phrase);
void remove(const std::string& phrase);
void clear();

}  // namespace SearchPhraseStore
