/*
 * Decodes channel configurations from JSON and checks three things: which fonts URL comes out,
 * which path a failed decoding reports, and whether the workbench store gives back what it saved.
 * The fonts test assembles its JSON with channel and reads the result through fontsURL, so a row
 * of its table needs only a version, a preview URL and the expected address. The other tests spell
 * out their JSON, because there the missing or wrong member is the point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAMobileChannelConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/WorkbenchConfigurationStore.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

namespace fs = std::filesystem;

// Builds a channel whose empty version or previewURL is left out entirely rather than written as
// an empty string. The arguments are spliced in unescaped, so they must not contain quotes or
// backslashes. With "8.5" and "" the text starts at "preview", and the container holds
// applicationURL and then targetServerVersion.
std::string channel(const std::string& version, const std::string& previewURL,
                    const std::string& applicationURL = "http://127.0.0.1:9/kx") {
    std::string json = R"({)";
    // The trailing comma is valid because "preview" always follows.
    if (!previewURL.empty())
        json += R"("previewURL": ")" + previewURL + R"(", )";
    json +=
        R"("preview": {"name": "qxChannel", "channelID": "qxC1"}, "container": {"applicationURL": ")" +
        applicationURL + R"(")";
    // The container is still open here, so the version lands inside it, after applicationURL; the
    // next append closes it.
    if (!version.empty())
        json += R"(, "targetServerVersion": ")" + version + R"(")";
    json += R"(}, "skinJSON": "{}"})";
    return json;
}

// Keeps two outcomes apart: a text that fails to decode fails the test and gives an empty string,
// while a decoded channel without a fonts URL gives "none".
std::string fontsURL(const std::string& json) {
    auto configuration = VKAMobileChannelConfiguration::fromJSON(json);
    if (!configuration) {
        ADD_FAILURE() << configuration.error()->localizedDescription();
        return {};
    }
    const auto url = configuration.value().fontsURL();
    return url ? url->absoluteString() : "none";
}

TEST(MobileChannelConfiguration, FontsComeFromThePreviewFromVersion8Point4On) {
    const std::string preview = "http://127.0.0.1:9/preview/qxC1";
    // Made of the container's applicationURL, the service path and the channelID of the preview,
    // qxC1.
    const std::string fallback =
        "http://127.0.0.1:9/kx/KXRestService/MobilePreview/v1/configuration/qxC1/fonts";
    // A row expects the preview's address only if it has both a version of at least 8.4 and a
    // preview URL. 8.3.9 falls short at its second number, 3 against 4, whatever follows. As plain
    // text, "8.10" and "10.1" would sort before "8.4" and give the wrong address.
    const struct {
        std::string version, previewURL, expected;
    } cases[] = {
        {"8.4", preview, preview + "/fonts"},
        {"8.4.1", preview, preview + "/fonts"},
        {"9", preview, preview + "/fonts"},
        // Compared as versions: 8.10 and 10.1 are later than 8.4, 08.5 is 8.5.
        {"8.10", preview, preview + "/fonts"},
        {"10.1", preview, preview + "/fonts"},
        {"08.5", preview, preview + "/fonts"},
        {"8.3.9", preview, fallback},
        {"", preview, fallback},
        {"8.5", "", fallback},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.version + " " + testCase.previewURL);
        EXPECT_EQ(fontsURL(channel(testCase.version, testCase.previewURL)), testCase.expected);
    }
    // An applicationURL that ends in a slash must not lead to a double slash in the path.
    EXPECT_EQ(fontsURL(channel("8.5", "", "http://127.0.0.1:9/kx/")), fallback);
}

TEST(MobileChannelConfiguration, RequiredMembersAndTheContainerRules) {
    // The least that decodes: channelID and previewURL may be absent, the container may be empty,
    // and a null fonts counts as none.
    EXPECT_TRUE(VKAMobileChannelConfiguration::fromJSON(
        R"({"preview": {"name": "qx"}, "container": {}, "skinJSON": "[]", "fonts": null})"));
    // Each text lacks or spoils one member, and the path must lead to it from the outside in. The
    // last font has an id but no familyName, which gives "fonts", "Index 0", "familyName". A null
    // is refused for debuggable, though fonts accepts one.
    const struct {
        const char* json;
        std::vector<std::string> path;
    } failures[] = {
        {R"({"container": {}, "skinJSON": ""})", {"preview"}},
        {R"({"preview": {}, "container": {}, "skinJSON": ""})", {"preview", "name"}},
        {R"({"preview": {"name": "qx"}, "skinJSON": ""})", {"container"}},
        {R"({"preview": {"name": "qx"}, "container": {}})", {"skinJSON"}},
        {R"({"preview": {"name": "qx"}, "container": {"debuggable": null}, "skinJSON": ""})",
         {"container", "debuggable"}},
        {R"({"preview": {"name": "qx"}, "container": {}, "skinJSON": "", "fonts": [{"id": "a"}]})",
         {"fonts", "Index 0", "familyName"}},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.json);
        const auto result = VKAMobileChannelConfiguration::fromJSON(failure.json);
        ASSERT_FALSE(result);
        // The pointer belongs to result, so it is valid only while result lives.
        const auto* error = dynamic_cast<const DecodingError*>(result.error().get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->codingPath(), failure.path);
    }
}

// The mapping is JSON inside a string. "[1]" parses but is an array, and that costs only the
// mapping, not the whole channel.
TEST(MobileChannelConfiguration, AMappingThatIsNoMappingGivesNone) {
    auto configuration = VKAMobileChannelConfiguration::fromJSON(
        R"({"preview": {"name": "qx"}, "container": {}, "skinJSON": "", "iconsMappingJSON": "[1]"})");
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration.value().iconFontsMapping(), nullptr);
}

class WorkbenchStore : public VeltraTest {};

TEST_F(WorkbenchStore, SavesWholeAndReadsBack) {
    WorkbenchConfigurationStore store;
    EXPECT_EQ(store.configURL().filename(), "workbench-configuration.json");
    // Loading before any save must give the file system's own error, not an empty configuration.
    const auto missing = store.load();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error()->code(), CocoaError::fileReadNoSuchFile);

    auto configuration = VKAMobileChannelConfiguration::fromJSON(
        R"({"previewURL": "http://127.0.0.1:9/p", "preview": {"name": "qx", "channelID": "c"},
            "container": {"portal": "qxPortal", "authentication": {"inactivityTimeout": 1.5}},
            "skinJSON": "{}", "fonts": [{"id": "f1", "familyName": "F", "filename": "f1.ttf", "size": 10}]})");
    ASSERT_TRUE(configuration);
    store.save(configuration.value());
    const auto loaded = store.load();
    ASSERT_TRUE(loaded) << loaded.error()->localizedDescription();
    // Comparing the encoded texts covers the members together; the container and the font size are
    // then also compared as values.
    EXPECT_EQ(loaded.value().encodeJSON(), configuration.value().encodeJSON());
    EXPECT_EQ(*loaded.value().container(), *configuration.value().container());
    EXPECT_EQ(loaded.value().fonts()->at(0).size, 10);

    // Nothing but the file is left in the folder: the write went through a renamed temporary.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(store.configURL().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
