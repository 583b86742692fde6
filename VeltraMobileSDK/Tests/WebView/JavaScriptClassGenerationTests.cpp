#include <gtest/gtest.h>

#include "FixturePlugin.h"
#include "VeltraMobileSDK/Sources/WebView/JavaScriptAssembler.h"
#include "VeltraMobileSDK/Sources/WebView/JavaScriptParser.h"

#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/Bundle.h"
#include "TestSupport/VeltraTest.h"

namespace {

JavaScriptParser countingParser() {
    return JavaScriptParser([next = 0]() mutable { return "ID-" + std::to_string(++next); });
}

// Plug-ins report to the diagnostics store, which lives in the application home.
class JavaScriptParserTest : public VeltraTest {};
class JavaScriptAssemblerTest : public VeltraTest {};

std::shared_ptr<VKTWebViewPluginContext> noContext() {
    return std::make_shared<WebViewPluginContext>(std::weak_ptr<VKTWebView>());
}

// A plug-in with two protocols, custom accessors, a name-clash and accessors listed as methods.
class ScannerPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;
    static const VKTJSExport& exportTable() {
        static const VKTJSExport table =
            VKTJSExport::of<ScannerPlugin>("Scanner")
                .protocol("ScannerExport")
                .method<&ScannerPlugin::scan>("scan:")
                .method<&ScannerPlugin::onLine>("onLine")
                .method<&ScannerPlugin::setOnLine>("setOnLine:")
                .property("onLine", "T@\"VKTJSValue\",&,N,V_onLine", &ScannerPlugin::onLineValue,
                          &ScannerPlugin::setOnLine)
                .property("busy", "T@\"VKTJSValue\",R,N,GisBusy", &ScannerPlugin::isBusy)
                .property("mode", "T@\"VKTJSValue\",C,N,SchangeMode:", &ScannerPlugin::mode,
                          &ScannerPlugin::setOnLine)
                .protocol("ScannerPromiseExport")
                .method<&ScannerPlugin::scanWithPromise>("scan:promise:")
                .method<&ScannerPlugin::status>("getStatusWithPromise:")
                .property("onLine", "T@\"VKTJSValue\",R", &ScannerPlugin::onLineValue);
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override {
        return {
            VKTWebViewPluginScript::withSource("window.vkt.scanner = window.vkt.plugins.scanner;")};
    }

    void scan(const VKTJSValue&) {}
    void scanWithPromise(const VKTJSValue&, std::shared_ptr<VKTJSPromise>) {}
    void status(std::shared_ptr<VKTJSPromise>) {}
    void onLine() {}
    void setOnLine(const VKTJSValue&) {}
    VKTJSValue onLineValue() const { return true; }
    std::optional<VKTJSValue> isBusy() const { return std::nullopt; }
    VKTJSValue mode() const { return "it's"; }
};

TEST(JavaScriptMethodTest, SelectorsBecomeJavaScriptNames) {
    const struct {
        const char* selector;
        const char* name;
        bool acceptsPromise;
    } cases[] = {
        {"scan:promise:", "scan", true},
        {"fetchEvents:::promise:", "fetchEvents", true},
        {"send::::promise:", "send", true},
        {"getBatteryLevelWithPromise:", "getBatteryLevel", true},
        {"IsDevConnectedWithPromise:", "IsDevConnected", true},
        {"CardAuthorize:promise:", "CardAuthorize", true},
        {"startActivityUpdates:", "startActivityUpdates", false},
        {"stopActivityUpdates", "stopActivityUpdates", false},
        {"unescapeAndParseJSONFrom:", "unescapeAndParseJSONFrom", false},
        {"add:toList:", "addToList", false},
        {"WithPromise:", "", true},
        {"promise:", "promise", false},
        {"scan:Promise:", "scan", true},
    };
    for (const auto& c : cases) {
        bool acceptsPromise = !c.acceptsPromise;
        EXPECT_EQ(JavaScriptMethod::jsName(c.selector, &acceptsPromise), c.name) << c.selector;
        EXPECT_EQ(acceptsPromise, c.acceptsPromise) << c.selector;
    }
}

TEST(JavaScriptPropertyTest, AttributeListsKeepTheSevenCodes) {
    using Key = JavaScriptProperty::AttributeKey;
    EXPECT_EQ(JavaScriptProperty::parseAttributes("T@\"VKTJSValue\",&,C,N,GisOn,SsetOn:,D,W,R,V_x"),
              (JavaScriptProperty::Attributes{{Key::typeEncoding, "@\"VKTJSValue\""},
                                              {Key::nonatomic, ""},
                                              {Key::customGetter, "isOn"},
                                              {Key::customSetter, "setOn:"},
                                              {Key::dynamic, ""},
                                              {Key::weak, ""},
                                              {Key::readonly, ""}}));
    EXPECT_TRUE(JavaScriptProperty::parseAttributes("").empty());
}

TEST_F(JavaScriptParserTest, APluginIsDescribedFromItsOwnProtocols) {
    ScannerPlugin plugin(noContext());
    auto described = countingParser().parseClass(plugin);
    EXPECT_EQ(described->name(), "Scanner");
    EXPECT_EQ(described->className(), "Scanner");
    EXPECT_EQ(described->instanceName(), "scanner");

    ASSERT_EQ(described->instanceProperties().size(), 3u);
    const auto* onLine = described->propertyNamed("onLine");
    ASSERT_TRUE(onLine);
    EXPECT_EQ(onLine->nativeGetter(), "onLine");
    EXPECT_EQ(onLine->nativeSetter(), "setOnLine:");
    EXPECT_EQ(onLine->initialValue(), VKTJSValue(true));
    EXPECT_EQ(onLine->parent(), described);
    const auto* busy = described->propertyNamed("busy");
    EXPECT_EQ(busy->nativeGetter(), "isBusy");
    EXPECT_EQ(busy->nativeSetter(), std::nullopt);
    EXPECT_TRUE(busy->initialValue().isUndefined());
    EXPECT_EQ(described->propertyNamed("mode")->nativeSetter(), "changeMode:");

    // The accessors and the later "scan" are gone.
    std::vector<std::string> methods;
    for (const auto& method : described->instanceMethods())
        methods.push_back(method->nativeSelector());
    EXPECT_EQ(methods, (std::vector<std::string>{"scan:", "getStatusWithPromise:"}));
    EXPECT_EQ(described->instanceMethods()[1]->name(), "getStatus");
    EXPECT_TRUE(described->instanceMethods()[1]->acceptsPromise());
    EXPECT_EQ(described->instanceMethods()[0]->nativeTypeEncoding(), "v24@0:8@16");
    EXPECT_EQ(described->customScripts().size(), 1u);
}

TEST_F(JavaScriptParserTest, ASubclassWithoutProtocolsOfItsOwnExportsNoMembers) {
    FixtureSubclassPlugin plugin(noContext());
    auto described = countingParser().parseClass(plugin);
    EXPECT_EQ(described->name(), "fixture");
    EXPECT_TRUE(described->instanceMethods().empty());
    EXPECT_TRUE(described->instanceProperties().empty());
}

TEST_F(JavaScriptParserTest, EachPropertyGetsAFreshUpperCaseUUID) {
    FixturePlugin plugin(noContext());
    auto first = JavaScriptParser().parseClass(plugin);
    auto second = JavaScriptParser().parseClass(plugin);
    const auto& id = first->propertyNamed("title")->id();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(id, second->propertyNamed("title")->id());
}

TEST_F(JavaScriptAssemblerTest, NoPluginsGiveTheRuntimeAndThePrompt) {
    EXPECT_EQ(
        JavaScriptAssembler::script({}),
        "(function () {\n\n" + JavaScriptAssembler::bridgeRuntimeSource() +
            "\n    eval(prompt(JSON.stringify({\"operation\":\"releasePendingPropertyChanges\"})))"
            "})();\n\n");
}

TEST_F(JavaScriptAssemblerTest, TheAssembledScriptIsTheGoldenText) {
    FixturePlugin fixture(noContext());
    fixture.setTitle("it's");
    ScannerPlugin scanner(noContext());
    auto parser = countingParser();
    const auto classes = std::vector{parser.parseClass(fixture), parser.parseClass(scanner)};

    const std::string expected = "(function () {\n\n" + JavaScriptAssembler::bridgeRuntimeSource() +
                                 "\n" +
                                 R"JS(class Fixture {
    constructor () {
        this.__df = document.createDocumentFragment();
        __propValsById.set('ID-1', '1.0');
        __propValsById.set('ID-2', 'it\'s');
    }
    addEventListener (type, ...rest) {
        this.__df.addEventListener(type, ...rest);
        window.vkt.plugins.__call('fixture', 'didAddEventListener:', [type]);
    }
    removeEventListener (type, ...rest) {
        this.__df.removeEventListener(type, ...rest);
        window.vkt.plugins.__call('fixture', 'didRemoveEventListener:', [type]);
    }
    dispatchEvent (...args) {
        return this.__df.dispatchEvent(...args);
    }
    get version () {
        return __propValsById.get('ID-1');
    }
    get title () {
        return __propValsById.get('ID-2');
    }
    set title (newValue) {
        __propValsById.set('ID-2', newValue);
        window.vkt.plugins.__call('fixture', 'setTitle:', [newValue]);
    }
    echo () {
        return window.vkt.plugins.__callP('fixture', 'echo::promise:', [...arguments]);
    }
    hold () {
        return window.vkt.plugins.__callP('fixture', 'hold:promise:', [...arguments]);
    }
    ping () {
        window.vkt.plugins.__call('fixture', 'ping', [...arguments]);
    }
    note () {
        window.vkt.plugins.__call('fixture', 'note:', [...arguments]);
    }
}

window.vkt.plugins.fixture = new Fixture();

class Scanner {
    constructor () {
        this.__df = document.createDocumentFragment();
        __propValsById.set('ID-7', true);
        __propValsById.set('ID-8', undefined);
        __propValsById.set('ID-9', 'it\'s');
    }
    addEventListener (type, ...rest) {
        this.__df.addEventListener(type, ...rest);
        window.vkt.plugins.__call('Scanner', 'didAddEventListener:', [type]);
    }
    removeEventListener (type, ...rest) {
        this.__df.removeEventListener(type, ...rest);
        window.vkt.plugins.__call('Scanner', 'didRemoveEventListener:', [type]);
    }
    dispatchEvent (...args) {
        return this.__df.dispatchEvent(...args);
    }
    get onLine () {
        return __propValsById.get('ID-7');
    }
    set onLine (newValue) {
        __propValsById.set('ID-7', newValue);
        window.vkt.plugins.__call('Scanner', 'setOnLine:', [newValue]);
    }
    get busy () {
        return __propValsById.get('ID-8');
    }
    get mode () {
        return __propValsById.get('ID-9');
    }
    set mode (newValue) {
        __propValsById.set('ID-9', newValue);
        window.vkt.plugins.__call('Scanner', 'changeMode:', [newValue]);
    }
    scan () {
        window.vkt.plugins.__call('Scanner', 'scan:', [...arguments]);
    }
    getStatus () {
        return window.vkt.plugins.__callP('Scanner', 'getStatusWithPromise:', [...arguments]);
    }
}

window.vkt.plugins.scanner = new Scanner();

window.vkt.scanner = window.vkt.plugins.scanner;

    eval(prompt(JSON.stringify({"operation":"releasePendingPropertyChanges"})))})();

)JS";
    EXPECT_EQ(JavaScriptAssembler::script(classes), expected);
}

TEST(VKTWebViewPluginScriptTest, ScriptsComeFromSourceOrFile) {
    TemporaryDirectory folder;
    {
        std::ofstream file(folder.path() / "alias.js");
        file << "window.a = 1;";
    }
    EXPECT_EQ(VKTWebViewPluginScript::withSource("x();").code(), "x();");
    auto fromFile = VKTWebViewPluginScript::withFileURL(URL::fileURL(folder.path() / "alias.js"));
    EXPECT_FALSE(fromFile.source().has_value());
    EXPECT_EQ(fromFile.code(), "window.a = 1;");
    auto bundle = Bundle::make(folder.path());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(VKTWebViewPluginScript::withFilePath("alias.js", *bundle).code(), "window.a = 1;");
}

TEST(VKTWebViewPluginScriptDeathTest, AnUnreadableScriptStopsWhenAssembled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryDirectory folder;
    auto bundle = Bundle::make(folder.path());
    auto missing = VKTWebViewPluginScript::withFilePath("missing.js", *bundle);
    EXPECT_DEATH(missing.code(), "Reading JavaScript code from file failed: ");
}

}  // namespace
