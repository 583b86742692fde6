#pragma once
// A page method that the page finds but that rejects every call at once with "Not implemented!",
// whatever its arguments.

#include <string>

#include "VeltraMobileSDK/Sources/WebView/VKTJSExport.h"

VKTJSExportedMethod notImplementedPageMethod(std::string selector);
