/*
 * Finds the entry and tries both accepted types in turn; the result points into userInfo, so it is
 * valid only while that entry exists unchanged.
 */
#include "Platform/Foundation/UserInfoJSON.h"

#include <boost/json/value.hpp>

const boost::json::object* jsonObjectInUserInfo(const UserInfo& userInfo, std::string_view key) {
    const auto found = userInfo.find(std::string(key));
    if (found == userInfo.end())
        return nullptr;
    if (const auto* object = std::any_cast<boost::json::object>(&found->second))
        return object;
    if (const auto* value = std::any_cast<boost::json::value>(&found->second))
        return value->if_object();
    return nullptr;
}
