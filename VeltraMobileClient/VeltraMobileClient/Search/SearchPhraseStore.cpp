#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"

#include <algorithm>

#include "Platform/Foundation/UserDefaults.h"

namespace {

void write(const std::vector<std::string>& phrases) {
    PropertyList::Array array(phrases.begin(), phrases.end());
    UserDefaults::standard()->setObject(std::move(array), SearchPhraseStore::defaultsKey);
}

}  // namespace

std::vector<std::string> SearchPhraseStore::phrases() {
    const auto array = UserDefaults::standard()->arrayForKey(defaultsKey);
    std::vector<std::string> phrases;
    if (!array)
        return phrases;
    for (const auto& value : *array) {
        const auto* text = value.stringValue();
        if (!text)
            return {};
        phrases.push_back(*text);
    }
    return phrases;
}

void SearchPhraseStore::add(const std::string& phrase) {
    auto stored = phrases();
    std::erase(stored, phrase);
    stored.insert(stored.begin(), phrase);
    write(stored);
}

void SearchPhraseStore::remove(const std::string& phrase) {
    auto stored = phrases();
    std::erase(stored, phrase);
    write(stored);
}

void SearchPhraseStore::clear() {
    write({});
}
