#pragma once
// Free-form JSON that typed records carry (the user information of list actions) decoded into
// untyped values: an object into a dictionary of any values, an array into a list of them.

#include <boost/json/fwd.hpp>

#include "Platform/Foundation/PropertyList.h"

// Each member tried as a Boolean, a text, an integer, a floating-point number, an object and an
// array, in that order; a null member gives no entry.
PropertyList::Dictionary decodeAnyDictionary(const boost::json::object& object);

// Each element tried as a Boolean, a floating-point number (every number, integral or not), a
// text, an object and an array, in that order; a null element gives no entry, so the list can be
// shorter than the array.
PropertyList::Array decodeAnyArray(const boost::json::array& array);

// The element as a dictionary of any values; a DecodingError (type mismatch) when it is no
// object.
PropertyList::Dictionary decodeNestedAnyDictionary(const boost::json::value& element);
