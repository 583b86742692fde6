#pragma once
// Client action markers: query items whose names begin with "__vlxa-action__" steer the client
// and never leave it.

#include "Platform/Foundation/URL.h"

inline constexpr const char* VKTActionQueryItemPrefix = "__vlxa-action__";

// The URL without its action query items; the rest of the text, fragment included, unchanged.
URL removingActionQueryItems(const URL& url);
