/*
 * Keeps recently opened items in memory as search results, behind a mutex that guards each access
 * to the list. Items come in through append or replace, their JSON user info is stored in a
 * category made for each one, and userInfo hands it back for a result the list knows.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"

#include <boost/json.hpp>

#include <algorithm>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

Result<void> RecentsSearchIndex::append(const SearchWorkItem& item) {
    boost::system::error_code parseError;
    const auto json = boost::json::parse(item.userInfo, parseError);
    if (parseError)
        return makeError("com.veltra.RecentsSearchIndex", 1, parseError.message());
    // Valid JSON that is no object, such as [1], is skipped without an error, so replace carries
    // on with the next item.
    if (!json.is_object())
        return {};
    auto userInfo = propertyListFromJSON(json);
    auto category =
        std::make_shared<SearchCategory>(std::string(), std::string(), item.iconID.value_or(""),
                                         std::move(*userInfo.dictionaryValue()));
    veltra::MutexLock lock(mutex_);
    recentlyOpened_.push_back(
        std::make_shared<SearchResult>(item.id, std::move(category), item.title, item.subtitle));
    return {};
}

void RecentsSearchIndex::replace(const std::vector<SearchWorkItem>& items) {
    {
        // The lock ends with this block because append takes it again for each item.
        veltra::MutexLock lock(mutex_);
        recentlyOpened_.clear();
    }
    for (const auto& item : items) {
        if (auto appended = append(item); !appended) {
            VKTLogError([&] {
                return "Cannot load recents, error: " + appended.error()->localizedDescription();
            });
            // The first failure ends the load: if the second of three items is bad, only the first
            // remains.
            return;
        }
    }
}

std::vector<std::shared_ptr<SearchResult>> RecentsSearchIndex::recentlyOpened() const {
    veltra::MutexLock lock(mutex_);
    return recentlyOpened_;
}

void RecentsSearchIndex::find(const std::string&,
                              const std::vector<std::shared_ptr<SearchCategory>>&,
                              Completion completion) {
    // Answers within the call, whatever the phrase, and does not consult the list.
    completion(std::nullopt, nullptr);
}

std::optional<PropertyList> RecentsSearchIndex::userInfo(const SearchResult& result) {
    veltra::MutexLock lock(mutex_);
    // Matches by SearchResult's own equality, not by address, so an equal copy is recognised too.
    const bool known = std::any_of(recentlyOpened_.begin(), recentlyOpened_.end(),
                                   [&](const auto& recent) { return *recent == result; });
    if (!known)
        return std::nullopt;
    return PropertyList(result.category->userInfo);
}
