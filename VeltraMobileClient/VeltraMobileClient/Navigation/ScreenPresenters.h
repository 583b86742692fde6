#pragma once
// The engine's composed screens as far as the native layout needs them: each presents a native
// screen and knows the layout presenter that made it, and leaves its tab when the engine destroys
// it. Their content (case views, lists) is drawn elsewhere; the form screen is Form/.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"

class OrvaneViewController;

class ComposedPresenter final : public OrvaneComposedView, public OrvanePresenter {
  public:
    explicit ComposedPresenter(OrvaneViewId id);
    std::shared_ptr<UIViewController> rootController() override;
    OrvaneViewId presentedId() const override { return id(); }

    void render(const orvane::ComposedState&) override {}
    void apply(const OrvaneComposedEffect&) override {}
    // Takes the screen out of its tab.
    void destroy() override;

  private:
    std::shared_ptr<OrvaneViewController> screen_;
};
