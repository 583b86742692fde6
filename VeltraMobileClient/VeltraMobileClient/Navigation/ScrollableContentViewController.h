#pragma once
// A screen whose scroll view drives the collapsing bars; its content can be given room at the
// bottom, so that the last rows scroll clear of the floating action button.

#include "Platform/UIKit/CGGeometry.h"

class ScrollableContentViewController {
  public:
    virtual ~ScrollableContentViewController() = default;
    // Extra bottom inset of the screen's scrolling content, in points.
    virtual CGFloat bottomInset() const = 0;
    virtual void setBottomInset(CGFloat inset) = 0;
};
