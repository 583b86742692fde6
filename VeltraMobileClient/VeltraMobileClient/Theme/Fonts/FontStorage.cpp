/*
 * Maps a font's id to a file in the caches folder and writes downloaded bytes there. save() gets
 * its target from path(), so no id reaches the file system before isSafeFontId() has accepted it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontStorage.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace fs = std::filesystem;

fs::path FontStorage::fontsDirectory() {
    const auto main = Bundle::main();
    // A missing main bundle and one without an identifier both lead to the fixed folder name.
    const auto identifier = main ? main->bundleIdentifier() : std::nullopt;
    return ApplicationHome::cachesDirectory() / identifier.value_or("com.veltra.mobile.client") /
           "fonts";
}

bool FontStorage::isSafeFontId(std::string_view id) {
    const bool allowed = std::all_of(id.begin(), id.end(), [](char c) {
        return isASCIIAlphanumeric(c) || c == '.' || c == '_' || c == '-';
    });
    // all_of is true for an empty id, so that needs its own test. "Sans-Bold_2.1" passes, "a/b"
    // fails on the slash, and "a..b" fails here although each of its characters is allowed.
    return !id.empty() && allowed && id.find("..") == std::string_view::npos;
}

std::optional<fs::path> FontStorage::path(const VKAFontDefinition& font) {
    if (!isSafeFontId(font.id))
        return std::nullopt;
    return fontsDirectory() / (font.id + ".ttf");
}

bool FontStorage::save(std::string_view bytes, const VKAFontDefinition& font) {
    const auto fail = [&](const std::string& why) {
        VKTLogError(
            [&] { return "Failed to save font named: " + font.id + " with error: " + why; });
        return false;
    };
    const auto target = path(font);
    if (!target)
        return fail("the id is no plain file name");
    // The sign is tested first because the cast would turn -1 into a huge unsigned number. An
    // announced 1000 with 900 bytes received is refused; 0 with no bytes passes.
    if (font.size < 0 || static_cast<std::uint64_t>(font.size) != bytes.size())
        return fail("received " + std::to_string(bytes.size()) + " bytes, announced " +
                    std::to_string(font.size));
    std::error_code error;
    fs::create_directories(target->parent_path(), error);
    if (error)
        return fail(error.message());
    if (const int failure = writeFileAtomically(*target, bytes); failure != 0)
        return fail(std::strerror(failure));
    return true;
}
