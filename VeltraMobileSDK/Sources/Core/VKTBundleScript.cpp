/*
 * Finds a script in a bundle, reads it whole and optionally transforms it; lookup and read each
 * pass a required-value check that is given the caller's source location.
 */
#include "VeltraMobileSDK/Sources/Core/VKTBundleScript.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file sets failbit on `text`, which is not tested, so it yields an empty string
    // rather than no value.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

}  // namespace

std::string VKTBundleScriptSource(std::string_view name, const Bundle& bundle,
                                  const std::function<std::string(std::string)>& transform,
                                  std::source_location where) {
    auto path = VKTRequireNotNull(bundle.pathForResource(name, "js"), nullptr, where);
    auto source = VKTRequireNotNull(readText(path), nullptr, where);
    return transform ? transform(std::move(source)) : source;
}
