#pragma once
// The SDK's own page plug-ins and the geolocation script, for every web view made afterwards.

// Registers the plug-ins not yet registered, in their fixed order, and the script. Main thread.
void registerBuiltInPagePlugins();
