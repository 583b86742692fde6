#pragma once
// What the native layout needs of the UI engine's application: its navigation items, its life
// cycle and its bootstrap, the screen presenters it hands out and the shell that takes tab
// selections. The engine's facade implements these; tests use a recording fake.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/UniqueFunction.h"

class UIViewController;

using OrvaneNavigationItemId = std::string;

struct OrvaneNavigationItem {
    enum class Kind { view, logOff, createCase };
    OrvaneNavigationItemId id;
    std::string label;
    std::optional<std::string> icon;
    Kind kind = Kind::view;
    bool operator==(const OrvaneNavigationItem&) const = default;
};

// What the bootstrap returns: the application's theme and the user's locale.
struct OrvaneBootstrapConfiguration {
    std::optional<std::string> themeDefinition;
    std::optional<std::string> locale;
};

class OrvaneApplication {
  public:
    virtual ~OrvaneApplication() = default;
    // Completes once, on the main thread, with the configuration or none when it failed.
    virtual void bootstrap(
        UniqueFunction<void(std::optional<OrvaneBootstrapConfiguration>)> completion) = 0;
    virtual void onCreate() = 0;
    virtual void onStart() = 0;
    virtual void onStop() = 0;
    virtual void onDestroy() = 0;
};

// A screen presenter of the engine: its native screen and the navigation item it belongs to.
class OrvanePresenter {
  public:
    virtual ~OrvanePresenter() = default;
    virtual std::shared_ptr<UIViewController> rootController() = 0;
    virtual OrvaneNavigationItemId navigationId() = 0;
};

// The engine's application shell: tab selections go to it, and it selects the item in turn.
class OrvaneLayoutDelegate {
  public:
    virtual ~OrvaneLayoutDelegate() = default;
    virtual void selectNavigationId(const OrvaneNavigationItemId& id) = 0;
};
