#pragma once
// Conversions between property lists and JSON values, kept apart so that PropertyList.h does not
// pull in Boost.JSON.

#include <boost/json/value.hpp>

#include "Platform/Foundation/PropertyList.h"

// Data becomes a base64 string and a date an ISO-8601 text in UTC; objects keep their key order.
boost::json::value propertyListToJSON(const PropertyList& value);

// Integers beyond the signed 64-bit range become reals.
PropertyList propertyListFromJSON(const boost::json::value& value);
