#pragma once
// Read-only values of forms and case pages that the skin and the theme style by class: a text
// value and the tag of a status value. Main thread only.

#include "Platform/UIKit/UIControl.h"

// A read-only text value.
class TextValueView : public UILabel {
  public:
    std::string kind() const override { return "TextValueView"; }
};

// The tag that shows a status value.
class TagView : public UILabel {
  public:
    std::string kind() const override { return "TagView"; }
};
