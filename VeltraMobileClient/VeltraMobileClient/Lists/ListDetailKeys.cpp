#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDetailKeys.h"

#include <boost/json.hpp>

ListDetailKeyPairs listDetailKeyPairs(const std::optional<std::string>& reference) {
    boost::system::error_code failure;
    const auto parsed = boost::json::parse(reference.value_or(""), failure);
    if (failure || !parsed.is_array())
        return {};
    ListDetailKeyPairs pairs;
    for (const auto& element : parsed.as_array()) {
        if (!element.is_object())
            return {};
        for (const auto& [name, value] : element.as_object()) {
            if (!value.is_string())
                return {};
            pairs.emplace_back(std::string(name), std::string(value.as_string()));
        }
    }
    return pairs;
}
