#pragma once
// The JavaScript type name of a page value, for the client store's argument-type errors:
// "undefined", "null", "boolean", "number", "string", "object", "array" or "date".

#include <string>

class VKTJSValue;

std::string VKTJSValueJSType(const VKTJSValue& value);
