#pragma once
// The page scripts of the web view's bridge, shipped inside the SDK library.

#include <string>

enum class VKTPageScript {
    // The page side of the plug-in bridge, placed in the assembled plug-in script.
    bridgeRuntime,
    // window.vkt.window and window.vkt.__dispatchComponentEvent.
    window,
    // Forwards the page's console output.
    console,
    // window.vkt.configure and window.vkt.version ("##version##" is replaced).
    veltra,
};

std::string VKTPageScriptSource(VKTPageScript script);
