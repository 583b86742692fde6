#pragma once
// The constraints the navigation views make again and again.

#include <memory>

#include "Platform/UIKit/UIView.h"

// Activates `view`'s four edges on `to`'s.
void pinEdges(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& to);
// A width or height of a fixed number of points (not yet active).
std::shared_ptr<NSLayoutConstraint> fixedDimension(const NSLayoutAnchor& anchor, CGFloat points);
