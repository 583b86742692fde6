#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

namespace fs = std::filesystem;

std::shared_ptr<VKAConfiguration> decoded(const std::string& json) {
    auto result = VKAConfiguration::fromJSON(json);
    if (!result) {
        ADD_FAILURE() << json << ": " << result.error()->localizedDescription();
        return nullptr;
    }
    return result.value();
}

std::vector<std::string> keysOf(const PropertyList& value) {
    return value.dictionaryValue() ? value.dictionaryValue()->keys() : std::vector<std::string>{};
}

struct DecodeCase {
    const char* json;
    std::function<void(const VKAConfiguration&)> check;
};

TEST(ConfigurationDecoding, SnippetsDecodeToExactValues) {
    const DecodeCase cases[] = {
        {R"({})",
         [](const VKAConfiguration& c) {
             EXPECT_FALSE(c.applicationURL());
             EXPECT_FALSE(c.accessGroup());
             EXPECT_FALSE(c.portal());
             EXPECT_FALSE(c.debuggable());
             EXPECT_FALSE(c.orvane());
             EXPECT_EQ(c.layout()->type, VKALayoutType::legacy);
             EXPECT_TRUE(c.layout()->header.hidden);
             EXPECT_TRUE(c.components()->webView.refreshEnabled);
             EXPECT_EQ(c.log()->logLevel, VKTDiagnosticLevel::debug);
             EXPECT_EQ(*c.authentication(), VKAAuthenticationConfiguration{});
             EXPECT_EQ(*c.offline(), VKAOfflineConfiguration{});
             EXPECT_TRUE(c.offline()->missingResourceAlert);
             EXPECT_EQ(*c.skyramp(), VKASkyrampConfiguration{});
         }},
        {R"({"debuggable": "true"})", [](auto& c) { EXPECT_TRUE(c.debuggable()); }},
        {R"({"debuggable": "false", "orvane": true})",
         [](auto& c) {
             EXPECT_FALSE(c.debuggable());
             EXPECT_TRUE(c.orvane());
         }},
        {R"({"Debuggable": true, "unknown": [1, null]})",
         [](auto& c) { EXPECT_FALSE(c.debuggable()); }},
        {R"({"portal": ""})", [](auto& c) { EXPECT_EQ(c.portal(), ""); }},
        {R"({"applicationURL": "https://qx.example/kxweb/"})",
         [](auto& c) {
             ASSERT_TRUE(c.applicationURL());
             EXPECT_EQ(c.applicationURL()->absoluteString(), "https://qx.example/kxweb/");
         }},
        {R"({"layout": null, "components": null, "offline": null, "skyramp": null})",
         [](auto& c) {
             EXPECT_EQ(*c.layout(), VKALayoutConfiguration{});
             EXPECT_EQ(*c.offline(), VKAOfflineConfiguration{});
         }},
        {R"({"layout": {"header": {}, "type": null, "tabBar": {"itemStyle": null}}})",
         [](auto& c) { EXPECT_EQ(*c.layout(), VKALayoutConfiguration{}); }},
        {R"({"layout": {"header": {"hidden": "false"}, "type": "tabBar",
             "tabBar": {"itemStyle": "iconsOnly", "hideBarsOnScroll": "true",
                        "navigationRule": "qxMainNav"}}})",
         [](auto& c) {
             EXPECT_FALSE(c.layout()->header.hidden);
             EXPECT_EQ(c.layout()->type, VKALayoutType::tabBar);
             EXPECT_EQ(c.layout()->tabBar.itemStyle, VKATabBarItemStyle::iconsOnly);
             EXPECT_TRUE(c.layout()->tabBar.hideBarsOnScroll);
             EXPECT_EQ(c.layout()->tabBar.navigationRule, "qxMainNav");
         }},
        {R"({"log": {"logLevel": "VERBOSE"}})",
         [](auto& c) { EXPECT_EQ(c.log()->logLevel, VKTDiagnosticLevel::verbose); }},
        {R"({"log": {"logLevel": "loud"}})",
         [](auto& c) { EXPECT_EQ(c.log()->logLevel, VKTDiagnosticLevel::silent); }},
        {R"({"authentication": {"pinLength": "007"}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 7); }},
        {R"({"authentication": {"pinMode": "app", "pinLength": 1}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 1); }},
        // An application PIN of no digits decodes: its screen takes no digit, and only the
        // log-off key (or biometrics) leaves it.
        {R"({"authentication": {"pinMode": "app"}})",
         [](auto& c) {
             EXPECT_EQ(c.authentication()->pinMode, VKAPINMode::app);
             EXPECT_EQ(c.authentication()->pinLength, 0);
         }},
        {R"({"authentication": {"pinMode": "appWithBiometrics", "pinLength": 0}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 0); }},
        {R"({"authentication": {"pinMode": "app", "pinLength": -4}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, -4); }},
        {R"({"authentication": {"pinLength": "+6"}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 6); }},
        {R"({"authentication": {"pinLength": 6.0}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 6); }},
        {R"({"authentication": {"pinLength": 3e2}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->pinLength, 300); }},
        {R"({"authentication": {"inactivityTimeout": "3e2", "loginTimeout": "0x1p3"}})",
         [](auto& c) {
             EXPECT_EQ(c.authentication()->inactivityTimeout, 300.0);
             EXPECT_EQ(c.authentication()->loginTimeout, 8.0);
         }},
        {R"({"authentication": {"inactivityTimeout": 300.5, "loginTimeout": 300}})",
         [](auto& c) {
             EXPECT_EQ(c.authentication()->inactivityTimeout, 300.5);
             EXPECT_EQ(c.authentication()->loginTimeout, 300.0);
         }},
        {R"({"authentication": {"anonymousAccess": "true", "pinMode": "appWithBiometrics",
                               "pinLength": 4}})",
         [](auto& c) {
             EXPECT_TRUE(c.authentication()->anonymousAccess);
             EXPECT_EQ(c.authentication()->pinMode, VKAPINMode::appWithBiometrics);
         }},
        {R"({"authentication": {"OIDCConfiguration": {"clientId": "qxClient",
             "jwtBearer": {"clientSecret": "qxSecret"}}}})",
         [](auto& c) {
             EXPECT_EQ(c.authentication()->oauth2.clientId, "qxClient");
             EXPECT_EQ(c.authentication()->oauth2.jwtBearer.clientSecret, "qxSecret");
         }},
        {R"({"authentication": {"oauth2": null, "OIDCConfiguration": {"scope": "qx"}}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->oauth2.scope, "qx"); }},
        {R"({"authentication": {"oauth2": {"scope": "new"}, "OIDCConfiguration": {"scope": 5}}})",
         [](auto& c) { EXPECT_EQ(c.authentication()->oauth2.scope, "new"); }},
        {R"({"offline": {"enabled": true, "clientStore": {"enabled": false}}})",
         [](auto& c) {
             EXPECT_TRUE(c.offline()->enabled);
             EXPECT_TRUE(c.offline()->clientStore.enabled);
         }},
        {R"({"offline": {"enabled": "true", "missingResourceAlert": false}})",
         [](auto& c) {
             EXPECT_TRUE(c.offline()->clientStore.enabled);
             EXPECT_FALSE(c.offline()->missingResourceAlert);
         }},
        {R"({"offline": {"clientStore": {"enabled": "true"}}})",
         [](auto& c) {
             EXPECT_FALSE(c.offline()->enabled);
             EXPECT_TRUE(c.offline()->clientStore.enabled);
         }},
        {R"({"skyramp": {"enabled": false}})",
         [](auto& c) {
             EXPECT_FALSE(c.skyramp()->enabled);
             EXPECT_FALSE(c.skyramp()->runtimeURL);
             EXPECT_FALSE(c.skyramp()->ztApiURL);
         }},
        {R"({"skyramp": {"enabled": "true", "ztApiURL": "https://qx.example/zt"}})",
         [](auto& c) {
             EXPECT_TRUE(c.skyramp()->enabled);
             EXPECT_EQ(c.skyramp()->ztApiURL->absoluteString(), "https://qx.example/zt");
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        if (auto configuration = decoded(testCase.json))
            testCase.check(*configuration);
    }
}

struct FailureCase {
    const char* json;
    std::vector<std::string> path;
    DecodingError::Kind kind = DecodingError::Kind::dataCorrupted;
    const char* description = "Value cannot be decoded.";
};

TEST(ConfigurationDecoding, SnippetsFailAtTheKeyPath) {
    using Kind = DecodingError::Kind;
    const FailureCase cases[] = {
        {R"([])",
         {},
         Kind::typeMismatch,
         "Expected to decode an object but found an array instead."},
        {R"({"debuggable": "True"})", {"debuggable"}},
        {R"({"debuggable": 1})", {"debuggable"}},
        {R"({"debuggable": null})", {"debuggable"}},
        {R"({"portal": null})", {"portal"}},
        {R"({"portal": 5})", {"portal"}},
        {R"({"applicationURL": ""})", {"applicationURL"}},
        {R"({"applicationURL": "http://qx example"})", {"applicationURL"}},
        {R"({"layout": "legacy"})",
         {"layout"},
         Kind::typeMismatch,
         "Expected to decode an object but found a string instead."},
        {R"({"layout": {"type": "TabBar"}})",
         {"layout", "type"},
         Kind::dataCorrupted,
         "Cannot initialize VKALayoutType from invalid String value TabBar"},
        {R"({"layout": {"tabBar": {"itemStyle": "bold"}}})",
         {"layout", "tabBar", "itemStyle"},
         Kind::dataCorrupted,
         "Cannot initialize VKATabBarItemStyle from invalid String value bold"},
        {R"({"layout": {"tabBar": {"navigationRule": null}}})",
         {"layout", "tabBar", "navigationRule"}},
        {R"({"components": {"webView": {"refreshEnabled": null}}})",
         {"components", "webView", "refreshEnabled"}},
        {R"({"log": {"logLevel": 5}})", {"log", "logLevel"}},
        {R"({"authentication": {"pinLength": "6.0"}})", {"authentication", "pinLength"}},
        {R"({"authentication": {"pinLength": "6 "}})", {"authentication", "pinLength"}},
        {R"({"authentication": {"pinLength": ""}})", {"authentication", "pinLength"}},
        {R"({"authentication": {"pinLength": "-"}})", {"authentication", "pinLength"}},
        {R"({"authentication": {"pinLength": "99999999999999999999"}})",
         {"authentication", "pinLength"}},
        {R"({"authentication": {"pinLength": 6.5}})", {"authentication", "pinLength"}},
        {R"({"authentication": {"inactivityTimeout": " 300"}})",
         {"authentication", "inactivityTimeout"}},
        {R"({"authentication": {"loginTimeout": "300s"}})", {"authentication", "loginTimeout"}},
        {R"({"authentication": {"pinMode": "App"}})",
         {"authentication", "pinMode"},
         Kind::dataCorrupted,
         "Cannot initialize VKAPINMode from invalid String value App"},
        {R"({"authentication": {"OIDCConfiguration": {"clientId": 5}}})",
         {"authentication", "OIDCConfiguration", "clientId"}},
        {R"({"authentication": {"oauth2": {"jwtBearer": {"tokenEndpoint": ""}}}})",
         {"authentication", "oauth2", "jwtBearer", "tokenEndpoint"}},
        {R"({"offline": {"enabled": "yes"}})", {"offline", "enabled"}},
        {R"({"offline": {"clientStore": {"enabled": null}}})",
         {"offline", "clientStore", "enabled"}},
        {R"({"skyramp": {"runtimeURL": "https://qx.example"}})", {"skyramp", "enabled"}},
        {R"({"skyramp": {"enabled": false, "ztApiURL": null}})", {"skyramp", "ztApiURL"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        const auto result = VKAConfiguration::fromJSON(testCase.json);
        ASSERT_FALSE(result);
        const auto* error = dynamic_cast<const DecodingError*>(result.error().get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->codingPath(), testCase.path);
        EXPECT_EQ(error->debugDescription(), testCase.description);
        EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(error->code(), 4864);
    }
}

TEST(ConfigurationDecoding, TextThatIsNotJSONIsCorruptData) {
    for (const char* text : {"", "{", R"({"pinLength": 007})", "{} {}"}) {
        SCOPED_TRACE(text);
        const auto result = VKAConfiguration::fromJSON(text);
        ASSERT_FALSE(result);
        const auto* error = dynamic_cast<const DecodingError*>(result.error().get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_TRUE(error->codingPath().empty());
    }
}

TEST(ConfigurationDecoding, TheErrorDescriptionNamesTheKeyPath) {
    const auto result = VKAConfiguration::fromJSON(R"({"authentication": {"pinLength": "x"}})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error()->localizedDescription(),
              "Value cannot be decoded. (at \"authentication.pinLength\", expected an integer)");
    // Each kind of value says what it takes; the error's own description stays the same.
    struct Case {
        const char* json;
        const char* words;
    };
    for (const auto& c : {
             Case{R"({"debuggable": 1})", R"((at "debuggable", expected true or false))"},
             Case{R"({"authentication": {"loginTimeout": "soon"}})",
                  R"((at "authentication.loginTimeout", expected a number))"},
             Case{R"({"authentication": {"oauth2": {"clientId": 42}}})",
                  R"((at "authentication.oauth2.clientId", expected a text))"},
             Case{R"({"authentication": {"oauth2": {"tokenEndpoint": "a b"}}})",
                  R"((at "authentication.oauth2.tokenEndpoint", expected a URL))"},
         }) {
        const auto failed = VKAConfiguration::fromJSON(c.json);
        ASSERT_FALSE(failed) << c.json;
        EXPECT_EQ(failed.error()->localizedDescription(),
                  std::string("Value cannot be decoded. ") + c.words);
        const auto* decoding = dynamic_cast<const DecodingError*>(failed.error().get());
        ASSERT_TRUE(decoding);
        EXPECT_EQ(decoding->debugDescription(), "Value cannot be decoded.");
    }
}

TEST(ConfigurationEncoding, DefaultsWriteTheAlwaysWrittenKeysInOrder) {
    const auto configuration = decoded("{}");
    ASSERT_TRUE(configuration);
    const auto encoded = configuration->encode();
    EXPECT_EQ(keysOf(encoded),
              (std::vector<std::string>{"authentication", "components", "debuggable", "layout",
                                        "log", "offline", "orvane", "skyramp"}));
    EXPECT_EQ(keysOf(*encoded.find("layout")),
              (std::vector<std::string>{"actionSheets", "fab", "header", "tabBar", "type"}));
    EXPECT_EQ(keysOf(*encoded.find("skyramp")), (std::vector<std::string>{"enabled"}));
}

TEST(ConfigurationEncoding, EncodedValuesDecodeBackEqual) {
    const auto original = decoded(R"({
        "applicationAlias": "qxApp", "applicationURL": "http://127.0.0.1:9/kx",
        "authentication": {"inactivityTimeout": 12.25, "loginTimeout": "60", "pinLength": 4,
                           "pinMode": "app", "OIDCConfiguration": {"clientId": "qx"}},
        "layout": {"type": "orvane", "tabBar": {"navigationRule": ""}},
        "log": {"logLevel": "warning"}, "offline": {"enabled": true},
        "skyramp": {"enabled": true, "runtimeURL": "https://qx.example/rt"}})");
    ASSERT_TRUE(original);
    const auto again = decoded(original->encodeJSON());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *original);
    EXPECT_EQ(again->authentication()->oauth2.clientId, "qx");
    EXPECT_EQ(again->log()->logLevel, VKTDiagnosticLevel::warning);
}

fs::path demoConfigurationPath() {
    for (auto dir = fs::read_symlink("/proc/self/exe").parent_path();; dir = dir.parent_path()) {
        const auto candidate = dir / "VeltraMobileClient/Resources/Demo/configuration.json";
        if (fs::exists(candidate))
            return candidate;
        if (dir == dir.root_path())
            return {};
    }
}

TEST(ConfigurationEncoding, TheDemoConfigurationDecodesAndEncodesBackInKeyOrder) {
    const auto path = demoConfigurationPath();
    ASSERT_FALSE(path.empty());
    const auto configuration = VKAConfiguration::load(path);
    ASSERT_TRUE(configuration) << configuration.error()->localizedDescription();
    EXPECT_EQ(configuration.value()->applicationURL()->host(), "127.0.0.1");
    EXPECT_TRUE(configuration.value()->authentication()->anonymousAccess);

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(configuration.value()->encodeJSON(),
              boost::json::serialize(boost::json::parse(text.str())));
}

TEST(ConfigurationLoading, AMissingFileIsTheNoSuchFileError) {
    TemporaryDirectory folder;
    const auto result = VKAConfiguration::load(folder.path() / "configuration.json");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error()->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(result.error()->code(), CocoaError::fileReadNoSuchFile);
}

// A person fixes the file: the message names it and the place where it stops being JSON.
TEST(ConfigurationLoading, ABrokenFileIsReportedWithItsPathLineAndColumn) {
    TemporaryDirectory folder;
    const auto path = folder.path() / "configuration.json";
    const struct {
        const char* text;
        const char* place;
    } cases[] = {
        {"{\n  \"applicationURL\": \"http://127.0.0.1:9/kx\",\n  \"layout\": {\"type\" "
         "\"legacy\"}\n}",
         "at line 3, column 21."},
        {"{\"applicationURL\": 7,", "at line 1, column 22."},
    };
    for (const auto& [text, place] : cases) {
        SCOPED_TRACE(text);
        std::ofstream(path) << text;
        const auto result = VKAConfiguration::load(path);
        ASSERT_FALSE(result);
        const auto message = result.error()->localizedDescription();
        EXPECT_TRUE(message.starts_with(path.string() + ": The given data was not valid JSON: "))
            << message;
        EXPECT_TRUE(message.ends_with(place)) << message;
    }
}

}  // namespace
