#pragma once
// Character data and attribute values of XML written by hand: the five characters with
// predefined entities ("&", "<", ">", "\"", "'") become those entities; every other byte stays.

#include <string>
#include <string_view>

void appendXMLEscaped(std::string& out, std::string_view text);
std::string xmlEscaped(std::string_view text);
