#pragma once
// The folders registered with Bundle::registerBundle, and taking one out again: a test that
// registered a bundle takes it out after itself, so that the next test finds the bundles a new
// process does.

#include <filesystem>
#include <vector>

namespace bundle_registration {

// In the order registered.
std::vector<std::filesystem::path> registeredPaths();
void unregister(const std::filesystem::path& path);

}  // namespace bundle_registration
