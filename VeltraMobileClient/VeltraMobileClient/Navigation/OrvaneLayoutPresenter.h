#pragma once
// Owns the UI engine's application for the native layout: builds and bootstraps it before any
// layout exists, applies the theme and locale the bootstrap returns, answers the engine's requests
// for screens and places composed screens into the layout's tabs, holding back those that arrive
// before the navigation items. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneEngine.h"

class OrvaneLayout;

class OrvaneLayoutPresenter : public std::enable_shared_from_this<OrvaneLayoutPresenter> {
  public:
    // Makes the engine application for a presenter (the engine's builder, or a fake).
    using ApplicationMaker =
        std::function<std::shared_ptr<OrvaneApplication>(OrvaneLayoutPresenter& presenter)>;

    static constexpr const char* localeNotification =
        "OrvaneNavigationViewPresenterDidUpdateApplicationLocaleIdentifier";
    static constexpr const char* localeKey = "O4ELocaleIdentifierKey";

    // Builds and bootstraps the engine; completes on the main thread with a ready presenter, or
    // with an error when the bootstrap delivered no configuration.
    static void createNewLayoutPresenter(
        ApplicationMaker makeApplication,
        UniqueFunction<void(Result<std::shared_ptr<OrvaneLayoutPresenter>>)> completion);

    const std::shared_ptr<OrvaneApplication>& orvane() const { return orvane_; }
    std::shared_ptr<OrvaneLayout> layout() const { return layout_.lock(); }
    // Stops with "OrvaneLayoutPresenter already initialized." for a second live layout.
    void initialize(const std::shared_ptr<OrvaneLayout>& layout);

    // The engine asks for its shell: it becomes the layout's delegate, and the layout's first
    // navigation places the screens held back.
    void attachApplicationShell(const std::shared_ptr<OrvaneLayoutDelegate>& shell);
    // The engine made a composed screen: placed in its item's tab, or held back until the
    // navigation items are known.
    void placeComposed(const std::shared_ptr<OrvanePresenter>& presenter);
    std::size_t deferredCount() const { return deferedPresenters_.size(); }

  private:
    void placeDeferred();

    std::shared_ptr<OrvaneApplication> orvane_;
    std::weak_ptr<OrvaneLayout> layout_;
    std::vector<std::shared_ptr<OrvanePresenter>> deferedPresenters_;
};
