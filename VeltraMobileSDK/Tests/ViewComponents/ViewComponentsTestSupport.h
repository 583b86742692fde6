#pragma once
// Helpers of the view-component tests: the SDK's resources as its bundle, JSON fixtures as
// dictionaries, and a web view that records loads and scripts instead of starting a browser.

#include <boost/json/parse.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/BundleRegistration.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileSDK/Tests/WebView/WebViewTestSupport.h"

// The source tree's SDK resources, registered as the SDK bundle while this lives: a later test
// finds the bundles a new process does (an SDK bundle without a version would answer for the one
// that test makes). The build names sources relative to its top folder, and tests run in a folder
// below it.
class SDKResources {
  public:
    // A registration that was there before (the client's tests keep one) stays.
    SDKResources() {
        const auto registered = bundle_registration::registeredPaths();
        ownsRegistration_ =
            std::find(registered.begin(), registered.end(), path()) == registered.end();
        Bundle::registerBundle(Bundle::make(path()));
    }
    ~SDKResources() {
        if (ownsRegistration_)
            bundle_registration::unregister(path());
    }
    SDKResources(const SDKResources&) = delete;
    SDKResources& operator=(const SDKResources&) = delete;

    static const std::filesystem::path& path() {
        static const std::filesystem::path found = [] {
            const auto resources =
                std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "Resources";
            auto folder = resources;
            for (auto dir = std::filesystem::current_path(); resources.is_relative();
                 dir = dir.parent_path()) {
                if (std::filesystem::exists(dir / resources / "Info.plist")) {
                    folder = dir / resources;
                    break;
                }
                if (dir == dir.root_path())
                    break;
            }
            return std::filesystem::weakly_canonical(folder);
        }();
        return found;
    }

  private:
    bool ownsRegistration_ = false;
};

inline PropertyList::Dictionary jsonObject(std::string_view text) {
    auto value = propertyListFromJSON(boost::json::parse(text));
    auto* object = value.dictionaryValue();
    return object ? *object : PropertyList::Dictionary{};
}

inline VKTJSValue::Dictionary pageObject(std::string_view text) {
    return VKTJSValue::fromPage(propertyListFromJSON(boost::json::parse(text))).dictionaryValue();
}

// Loads nothing and evaluates nothing: keeps the requests and the scripts, in order.
class RecordingPageWebView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;

    static std::shared_ptr<RecordingPageWebView> make() {
        return makeAs<RecordingPageWebView>(CGRectZero, WKWebViewConfiguration::make(),
                                            VKTWebView::PluginClasses{});
    }

    std::shared_ptr<WKNavigation> load(const URLRequest& request) override {
        loads.push_back(request);
        return nullptr;
    }
    void evaluateJavaScript(const std::string& script, EvaluationHandler handler = {}) override {
        scripts.push_back(script);
        if (handler)
            handler(Result<JavaScriptResult>(std::optional<PropertyList>()));
    }
    void evaluateJavaScript(const std::string& script, const WKFrameInfo&,
                            EvaluationHandler handler = {}) override {
        evaluateJavaScript(script, std::move(handler));
    }

    std::vector<URLRequest> loads;
    std::vector<std::string> scripts;
};
