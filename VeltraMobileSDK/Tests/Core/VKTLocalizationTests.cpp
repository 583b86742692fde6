/*
 * Covers text lookup, placeholder formatting, JSON values in user defaults and scripts loaded from
 * a bundle. The fixture writes a small bundle to disk and makes it the one used for lookups, so
 * translations come from real files. The formatting tests need no bundle and call the formatter
 * directly.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTBundleScript.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTUserDefaultsCoding.h"

namespace fs = std::filesystem;

namespace {

class VKTLocalizationTest : public VeltraTest {
  protected:
    VKTLocalizationTest() {
        // Clears the standard defaults, so values stored by another test cannot show up here.
        UserDefaults::resetStandardUserDefaults();
        fs::create_directories(folder / "en.lproj");
        // The second entry swaps its arguments by position, so "cases" and 3 come out as "3:
        // cases".
        std::ofstream(folder / "en.lproj" / "Localizable.strings")
            << "\"Cancel\" = \"Abort\";\n\"%@ of %d\" = \"%2$d: %1$@\";\n";
        std::ofstream(folder / "page.js") << "window.page = 1;";
        bundle = Bundle::make(folder);
        VKTSetLocalizationBundle(bundle);
    }

    // Member initializers run before the constructor body, so the path is ready when the folders
    // are created.
    fs::path folder = home().root() / "App.bundle";
    std::shared_ptr<Bundle> bundle;
};

// The span only points at the list's array, which lives until the call expression ends.
std::string format(std::string_view text, std::initializer_list<VKTFormatArgument> arguments) {
    return VKTStringWithFormat(
        text, std::span<const VKTFormatArgument>(arguments.begin(), arguments.size()));
}

}  // namespace

TEST_F(VKTLocalizationTest, LooksUpTextsAndFallsBackToTheKey) {
    EXPECT_EQ(VKTLocalizedString("Cancel"), "Abort");
    EXPECT_EQ(VKTLocalizedString("Open Settings"), "Open Settings");
    EXPECT_EQ(VKTLocalizedString("Open Settings", std::nullopt, nullptr, "Fallback"), "Fallback");
    EXPECT_EQ(VKTLocalizedOptionalString(std::nullopt), std::nullopt);
    EXPECT_EQ(VKTLocalizedOptionalString(std::string("Cancel")), "Abort");
    // Without a bundle, even a key that was translated above comes back unchanged.
    VKTSetLocalizationBundle(nullptr);
    EXPECT_EQ(VKTLocalizedString("Cancel"), "Cancel");
}

TEST_F(VKTLocalizationTest, FormatsTranslatedAndMissingKeys) {
    EXPECT_EQ(VKTLocalizedFormat("%@ of %d", {"cases", 3}), "3: cases");
    EXPECT_EQ(VKTLocalizedFormat("Cannot create temporary file at %@.", {"/tmp/x"}),
              "Cannot create temporary file at /tmp/x.");
}

TEST(VKTStringWithFormatTest, Placeholders) {
    EXPECT_EQ(format("%@ %.6fs.", {"Loaded", 0.012345}), "Loaded 0.012345s.");
    EXPECT_EQ(format("status %d, %ld, %lld, %u, %zu", {-1, 2, 3, 4u, std::size_t{5}}),
              "status -1, 2, 3, 4, 5");
    // Covers zero padding, left alignment, both hex cases, octal (8 gives 10) and a character
    // given by its code (65 gives A).
    EXPECT_EQ(format("%05d|%-4d|%x|%X|%o|%c", {42, 7, 255, 255, 8, 65}), "00042|7   |ff|FF|10|A");
    EXPECT_EQ(format("100%% %s", {"done"}), "100% done");
    EXPECT_EQ(format("%2$@ %1$@", {"a", "b"}), "b a");
    EXPECT_EQ(format("%@", {2.5}), "2.5");
    EXPECT_EQ(format("%5.1f|%e", {3.14159, 1000.0}), "  3.1|1.000000e+03");
}

TEST(VKTStringWithFormatTest, NeverReadsPastItsArguments) {
    // A placeholder without an argument becomes empty, while the text around it stays.
    EXPECT_EQ(format("%@ and %@ and %d", {"one"}), "one and  and ");
    EXPECT_EQ(format("%9$@", {"x"}), "");
    // A position too large to read is no position 0 that falls back to the next argument.
    EXPECT_EQ(format("%99999999999999999999999$@", {"x"}), "");
    EXPECT_EQ(format("trailing %", {}), "trailing %");
    // An unknown conversion is kept as written, and a text given for %d is printed as a text.
    EXPECT_EQ(format("%k unknown", {1}), "%k unknown");
    EXPECT_EQ(format("%d", {"text"}), "text");
    // A field width this large yields an empty text instead of a huge padded one.
    EXPECT_EQ(format("%999999999d", {1}), "");
}

TEST_F(VKTLocalizationTest, UserDefaultsHoldJSONData) {
    auto defaults = UserDefaults::standard();
    VKTUserDefaultsEncodeValue(
        *defaults, std::optional<boost::json::value>(boost::json::parse(R"({"a":[1,2]})")), "k");
    EXPECT_EQ(VKTUserDefaultsDecodeValue(*defaults, "k"), boost::json::parse(R"({"a":[1,2]})"));

    auto encodeInt = [](int value) { return boost::json::value(value); };
    auto decodeInt = [](const boost::json::value& json) {
        return static_cast<int>(json.as_int64());
    };
    VKTUserDefaultsEncodeValue(*defaults, std::optional<int>(5), "n", encodeInt);
    EXPECT_EQ(VKTUserDefaultsDecodeValue<int>(*defaults, "n", decodeInt), 5);
    // The value under "k" is an object, so as_int64 throws in the decoder, and the caller gets
    // nullopt instead of the exception.
    EXPECT_EQ(VKTUserDefaultsDecodeValue<int>(*defaults, "k", decodeInt), std::nullopt);

    // A failing encoding removes what was stored before.
    VKTUserDefaultsEncodeValue(
        *defaults, std::optional<int>(6), "n",
        [](int) -> boost::json::value { throw std::runtime_error("cannot"); });
    EXPECT_EQ(defaults->objectForKey("n"), std::nullopt);

    // Encoding an empty optional removes the stored value.
    VKTUserDefaultsEncodeValue(*defaults, std::optional<boost::json::value>(), "k");
    EXPECT_EQ(VKTUserDefaultsDecodeValue(*defaults, "k"), std::nullopt);

    // Stored as a text rather than as data, so decoding gives nullopt.
    defaults->setObject(PropertyList("text, not data"), "t");
    EXPECT_EQ(VKTUserDefaultsDecodeValue(*defaults, "t"), std::nullopt);
}

TEST_F(VKTLocalizationTest, BundleScriptsAsStoredOrTransformed) {
    EXPECT_EQ(VKTBundleScriptSource("page", *bundle), "window.page = 1;");
    EXPECT_EQ(
        VKTBundleScriptSource("page", *bundle, [](std::string text) { return "(" + text + ")"; }),
        "(window.page = 1;)");
}

TEST_F(VKTLocalizationTest, AMissingBundleScriptStopsTheProcess) {
    // This style starts the test program afresh for the dying statement instead of only forking,
    // which matters when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message names this test file, so the place reported is that of the caller.
    EXPECT_DEATH(VKTBundleScriptSource("missing", *bundle),
                 "Required value was nil in .*VKTLocalizationTests\\.cpp, at line");
}
