/*
 * Names the JavaScript type of a page value by testing one kind after another, where the first
 * match decides.
 */
#include "VeltraOffline/Sources/Database/VKTJSValueJSType.h"

#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

std::string VKTJSValueJSType(const VKTJSValue& value) {
    // A boolean before a number: the value's number test holds for booleans too.
    if (value.isUndefined())
        return "undefined";
    if (value.isNull())
        return "null";
    if (value.isBoolean())
        return "boolean";
    if (value.isNumber())
        return "number";
    if (value.isString())
        return "string";
    if (value.isDictionary())
        return "object";
    if (value.isArray())
        return "array";
    if (value.isDate())
        return "date";
    // Reached when no test above holds; there is no fallback name that a caller could receive.
    veltra::fatalError("Undefined JS type.");
}
