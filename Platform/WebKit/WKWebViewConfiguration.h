#pragma once
// The settings a web view is made with: user content, URL-scheme handlers, process pool, data
// store, preferences and media behaviour.

#include <map>
#include <memory>
#include <string>

#include "Platform/Foundation/OptionSet.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "Platform/WebKit/WKUserContentController.h"

class WKWebsiteDataStore;

class WKPreferences {
  public:
    bool javaScriptCanOpenWindowsAutomatically() const { return javaScriptCanOpenWindows_; }
    void setJavaScriptCanOpenWindowsAutomatically(bool value) { javaScriptCanOpenWindows_ = value; }
    bool isFraudulentWebsiteWarningEnabled() const { return fraudulentWebsiteWarning_; }
    void setFraudulentWebsiteWarningEnabled(bool value) { fraudulentWebsiteWarning_ = value; }

  private:
    bool javaScriptCanOpenWindows_ = false;
    bool fraudulentWebsiteWarning_ = true;
};

// Web views of one pool share a content process on the platform; here it is identity only, as
// every web view runs in the one browser of the process.
class WKProcessPool {};

enum class WKDataDetectorTypes : unsigned {
    phoneNumber = 1u << 0,
    link = 1u << 1,
    address = 1u << 2,
    calendarEvent = 1u << 3,
    trackingNumber = 1u << 4,
    flightNumber = 1u << 5,
    lookupSuggestion = 1u << 6,
};

enum class WKAudiovisualMediaTypes : unsigned { audio = 1u << 0, video = 1u << 1 };

class WKWebViewConfiguration {
  public:
    WKWebViewConfiguration();
    static std::shared_ptr<WKWebViewConfiguration> make() {
        return std::make_shared<WKWebViewConfiguration>();
    }
    // A new configuration with the same settings, sharing the controller, handlers, pool, store
    // and preferences (as the platform hands one to a new window).
    std::shared_ptr<WKWebViewConfiguration> copy() const;

    const std::shared_ptr<WKUserContentController>& userContentController() const {
        return userContentController_;
    }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller) {
        userContentController_ = std::move(controller);
    }

    // Throws std::invalid_argument for a scheme the web view handles itself
    // (WKWebView::handlesURLScheme) and for a scheme that already has a handler. Schemes compare
    // without regard to letter case.
    void setURLSchemeHandler(std::shared_ptr<WKURLSchemeHandler> handler,
                             const std::string& scheme);
    std::shared_ptr<WKURLSchemeHandler> urlSchemeHandler(const std::string& scheme) const;

    const std::shared_ptr<WKProcessPool>& processPool() const { return processPool_; }
    void setProcessPool(std::shared_ptr<WKProcessPool> pool) { processPool_ = std::move(pool); }
    const std::shared_ptr<WKWebsiteDataStore>& websiteDataStore() const { return dataStore_; }
    void setWebsiteDataStore(std::shared_ptr<WKWebsiteDataStore> store) {
        dataStore_ = std::move(store);
    }
    const std::shared_ptr<WKPreferences>& preferences() const { return preferences_; }
    void setPreferences(std::shared_ptr<WKPreferences> preferences) {
        preferences_ = std::move(preferences);
    }

    // Appended to the browser's user agent unless the web view has a custom one.
    const std::string& applicationNameForUserAgent() const { return applicationName_; }
    void setApplicationNameForUserAgent(std::string name) { applicationName_ = std::move(name); }

    // Media and data-detection settings: stored, as a headless page plays and detects nothing.
    bool allowsAirPlayForMediaPlayback() const { return allowsAirPlay_; }
    void setAllowsAirPlayForMediaPlayback(bool value) { allowsAirPlay_ = value; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMedia_; }
    void setAllowsInlineMediaPlayback(bool value) { allowsInlineMedia_ = value; }
    bool allowsPictureInPictureMediaPlayback() const { return allowsPictureInPicture_; }
    void setAllowsPictureInPictureMediaPlayback(bool value) { allowsPictureInPicture_ = value; }
    OptionSet<WKDataDetectorTypes> dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(OptionSet<WKDataDetectorTypes> types) { dataDetectorTypes_ = types; }
    OptionSet<WKAudiovisualMediaTypes> mediaTypesRequiringUserActionForPlayback() const {
        return mediaTypesRequiringUserAction_;
    }
    void setMediaTypesRequiringUserActionForPlayback(OptionSet<WKAudiovisualMediaTypes> types) {
        mediaTypesRequiringUserAction_ = types;
    }

  private:
    std::shared_ptr<WKUserContentController> userContentController_;
    std::map<std::string, std::shared_ptr<WKURLSchemeHandler>> schemeHandlers_;  // lower case
    std::shared_ptr<WKProcessPool> processPool_;
    std::shared_ptr<WKWebsiteDataStore> dataStore_;
    std::shared_ptr<WKPreferences> preferences_;
    std::string applicationName_;
    bool allowsAirPlay_ = true;
    bool allowsInlineMedia_ = false;
    bool allowsPictureInPicture_ = true;
    OptionSet<WKDataDetectorTypes> dataDetectorTypes_;
    OptionSet<WKAudiovisualMediaTypes> mediaTypesRequiringUserAction_{
        WKAudiovisualMediaTypes::audio, WKAudiovisualMediaTypes::video};
};
