#pragma once
// Small helpers of the list tests: queries by range and phrase, and a page's "userselect" ear.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

inline ListDataQuery listPage(std::size_t lower, std::size_t upper,
                              std::optional<std::string> phrase = std::nullopt) {
    ListDataQuery query;
    query.searchPhrase = std::move(phrase);
    query.itemsRange = {lower, upper};
    return query;
}

inline ListCountQuery listCount(std::optional<std::string> phrase = std::nullopt) {
    ListCountQuery query;
    query.searchPhrase = std::move(phrase);
    return query;
}

// Appends each "userselect" payload the component dispatches (null for none) to `selected`.
inline void listenForUserSelect(VKTViewComponent& component, std::vector<VKTJSValue>& selected) {
    component.addListener(std::make_shared<VKTBlockComponentEventListener>(
                              "qxPage",
                              [&selected](const std::optional<VKTJSValue>& payload) {
                                  selected.push_back(payload.value_or(VKTJSValue::null()));
                              }),
                          "userselect");
}
