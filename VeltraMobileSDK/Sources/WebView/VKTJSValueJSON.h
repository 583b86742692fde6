#pragma once
// Page values to and from Boost.JSON, for plug-ins that keep or build JSON documents: objects keep
// their members, numbers their integer or real kind, dates become their ISO-8601 texts.

#include <boost/json/value.hpp>

#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

VKTJSValue VKTJSValueFromJSON(const boost::json::value& json);
// Undefined and null become null.
boost::json::value VKTJSValueToJSON(const VKTJSValue& value);
