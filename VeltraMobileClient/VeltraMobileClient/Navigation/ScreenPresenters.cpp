/*
 * Wraps a native screen for a composed view of the engine and, on destroy(), removes it from the
 * layout that its layout presenter leads to.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScreenPresenters.h"

#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"

ComposedPresenter::ComposedPresenter(OrvaneViewId id)
    : OrvaneComposedView(std::move(id)), screen_(OrvaneViewController::make()) {}

std::shared_ptr<UIViewController> ComposedPresenter::rootController() {
    return screen_;
}

void ComposedPresenter::destroy() {
    auto presenter = layoutPresenter();
    // Either link may already be gone; then there is no tab to leave.
    auto layout = presenter ? presenter->layout() : nullptr;
    if (layout)
        layout->remove(screen_, navigationId());
}
