#pragma once
// Page scripts shipped in a bundle: the web-view container makes its user scripts (injected at
// document start) from these texts.

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

class Bundle;

// The text of "<name>.js" in the bundle, passed once through `transform` when one is given. A
// script missing from the bundle, or unreadable, is a packaging error that stops the process.
std::string VKTBundleScriptSource(
    std::string_view name, const Bundle& bundle,
    const std::function<std::string(std::string)>& transform = nullptr,
    std::source_location where = std::source_location::current());
