#pragma once
// A page plug-in for the bridge tests: a promise method, plain methods, a read-only and a
// writable property, and a method it keeps out of its export table.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class FixturePlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable() {
        static const VKTJSExport table =
            VKTJSExport::of<FixturePlugin>("fixture")
                .protocol("FixtureWebViewPluginExport")
                .method<&FixturePlugin::echo>("echo::promise:")
                .method<&FixturePlugin::hold>("hold:promise:")
                .method<&FixturePlugin::ping>("ping")
                .method<&FixturePlugin::note>("note:")
                .property("version", "T@\"VKTJSValue\",R,N", &FixturePlugin::version)
                .property("title", "T@\"VKTJSValue\",&,N", &FixturePlugin::title,
                          &FixturePlugin::setTitle);
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // Resolves with [a, b].
    void echo(const VKTJSValue& a, const VKTJSValue& b, std::shared_ptr<VKTJSPromise> promise) {
        calls.push_back("echo");
        promise->resolve(VKTJSValue(VKTJSValue::Array{a, b}));
    }
    // Keeps the promise for the test to settle.
    void hold(const VKTJSValue& value, std::shared_ptr<VKTJSPromise> promise) {
        calls.push_back("hold");
        heldValue = value;
        heldPromise = std::move(promise);
    }
    void ping() { calls.push_back("ping"); }
    void note(VKTJSValue value) {
        calls.push_back("note");
        notes.push_back(std::move(value));
    }
    VKTJSValue version() const { return "1.0"; }
    std::optional<VKTJSValue> title() const { return title_; }
    void setTitle(const VKTJSValue& value) {
        title_ = value;
        didChangeValue("title", value);
    }
    // Not exported: the page must never reach it.
    void secret(const VKTJSValue&) { calls.push_back("secret"); }

    std::vector<std::string> calls;
    std::vector<VKTJSValue> notes;
    VKTJSValue heldValue;
    std::shared_ptr<VKTJSPromise> heldPromise;

  private:
    std::optional<VKTJSValue> title_;
};

// Inherits the name, declares no protocols of its own.
class FixtureSubclassPlugin : public FixturePlugin {
  public:
    using FixturePlugin::FixturePlugin;
};

// A plug-in without page object.
class NativeOnlyPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;
    void didStartNavigation() override {
        VKTWebViewPlugin::didStartNavigation();
        ++navigations;
    }
    int navigations = 0;
};
