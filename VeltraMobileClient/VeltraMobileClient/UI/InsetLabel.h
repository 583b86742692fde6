#pragma once
// A label whose text keeps inner margins (5 points on every side unless set): it is drawn inside
// them, and its intrinsic height is the text's height for the width inside them plus the top and
// bottom margins. The width stays the label's own. Main thread only.

#include "Platform/UIKit/UIControl.h"

class InsetLabel : public UILabel {
  public:
    using UILabel::UILabel;
    std::string kind() const override { return "InsetLabel"; }

    CGFloat topInset = 5;
    CGFloat bottomInset = 5;
    CGFloat leftInset = 5;
    CGFloat rightInset = 5;

    // Where the text of a label drawn in `rect` goes.
    CGRect textRect(CGRect rect) const override;
    CGSize intrinsicContentSize() override;
    // Its height wraps at its own width, even on one line.
    bool intrinsicContentSizeFollowsFrame() const override { return true; }
    // The width the text is measured for: the frame's less the side insets (never negative).
    CGFloat measuringWidth() const;
};
