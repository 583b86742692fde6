#pragma once
// How the page wants the chrome around a web-view component: the navigation bar ("header") and
// the tab bar ("portalNavigation") visible, hidden (the header only) or dimmed by an overlay. The
// state the page asked for is kept across the component's life: restored when it leaves the
// screen, re-applied when it comes back, reset by a new page. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/UIKit/UIView.h"

class VKTWebViewComponent;

class ComponentsAppearance {
  public:
    enum class Component { header, portalNavigation };
    enum class Appearance { visible, hidden, dimmed };
    using Components = std::optional<std::set<Component>>;  // nothing: both

    // The component owns this object and outlives it.
    explicit ComponentsAppearance(VKTWebViewComponent& component) : webViewComponent_(component) {}

    const std::map<Component, std::shared_ptr<UIView>>& dimView() const { return dimView_; }
    const std::map<Component, Appearance>& currentState() const { return currentState_; }

    // Component name to appearance name; unsupported names are logged and skipped.
    void configure(const std::map<std::string, std::string>& appearance);
    // Draws the recorded state again.
    void reapply();
    // Undoes what is drawn and keeps the recorded state.
    void restore(const Components& components = std::nullopt);
    // Restores, then records visible.
    void reset(const Components& components = std::nullopt);

    static constexpr double headerAnimationDuration = 0.3;

  private:
    void setDimmed(bool dimmed, Component component);
    void setHeaderHidden(bool hidden);
    std::shared_ptr<UIView> targetBar(Component component) const;
    std::optional<UIColor> headerColor() const;

    VKTWebViewComponent& webViewComponent_;
    std::map<Component, std::shared_ptr<UIView>> dimView_;
    std::map<Component, Appearance> currentState_{
        {Component::header, Appearance::visible},
        {Component::portalNavigation, Appearance::visible}};
};
