#pragma once
// The engine's form and composed screens as far as the native layout needs them: each presents
// a native screen and knows the layout presenter that made it. A composed screen leaves its tab
// when the engine destroys it. Their content (fields, case views, lists) is drawn elsewhere.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"

class OrvaneViewController;

class FormViewPresenter final : public OrvaneFormView, public OrvanePresenter {
  public:
    FormViewPresenter();
    std::shared_ptr<UIViewController> rootController() override;
    OrvaneViewId presentedId() const override { return id(); }

    void render(const orvane::FormState&) override {}
    void apply(const OrvaneFormEffect&) override {}

  private:
    std::shared_ptr<OrvaneViewController> screen_;
};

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
