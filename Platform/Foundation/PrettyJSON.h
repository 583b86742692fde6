#pragma once
// JSON written for people to read, as the platform's pretty-printing serialiser writes it: one
// member or element a line, two spaces of indentation a level, " : " between a key and its
// value, empty containers as "{}" and "[]", keys in the object's own order, numbers and strings
// as Boost.JSON writes them.

#include <string>

#include <boost/json/fwd.hpp>

std::string prettyJSON(const boost::json::value& value);
