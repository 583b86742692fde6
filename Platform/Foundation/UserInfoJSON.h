#pragma once
// JSON objects carried in a notification's user info, as a boost::json::object or a
// boost::json::value holding one.

#include <boost/json/object.hpp>

#include <string_view>

#include "Platform/Foundation/Error.h"

// The object under `key`; null when absent or of another type.
const boost::json::object* jsonObjectInUserInfo(const UserInfo& userInfo, std::string_view key);
