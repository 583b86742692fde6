#pragma once
// The small spinning three-quarter circle that the search bar shows inside its clear button while
// results load. Its arc is stroked in the view's tint colour and turns once a second, drawn as far
// as the clock has gone. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIView.h"

class SearchLoadingIndicatorView : public UIView {
  public:
    static constexpr const char* rotationKey = "transform.rotation.z";

    // The arc is computed once, from this frame.
    explicit SearchLoadingIndicatorView(CGRect frame);
    static std::shared_ptr<SearchLoadingIndicatorView> make(CGRect frame) {
        return std::make_shared<SearchLoadingIndicatorView>(frame);
    }
    std::string kind() const override { return "SearchLoadingIndicatorView"; }

    const CAShapeLayer& circleLayer() const { return layer().shapeSublayers.front(); }
    // Recolours the spinning arc at once.
    void setIndicatorTint(std::optional<UIColor> color);
};
