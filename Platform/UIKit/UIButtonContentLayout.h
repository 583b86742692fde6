#pragma once
// Where a button's image and title go: side by side, the image leading, together in the bounds
// less the content insets, centred or at the edge that the button's content alignment names. The
// title label's frame and the drawn image both follow it, so that a button with an image and a
// title shows both.

#include "Platform/UIKit/CGGeometry.h"

class UIButton;

struct UIButtonContentLayout {
    CGRect image;
    CGRect title;
};

// `titleSize` is the title's measured size; an absent image or title takes no room.
UIButtonContentLayout buttonContentLayout(const UIButton& button, CGRect bounds, CGSize titleSize);
