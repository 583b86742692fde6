#pragma once
// A table of rows and its cells, as far as code walking the view tree tells them apart.

#include <string>

#include "Platform/UIKit/UIScrollView.h"

class UITableView : public UIScrollView {
  public:
    using UIScrollView::UIScrollView;
    std::string kind() const override { return "UITableView"; }
};

class UITableViewCell : public UIView {
  public:
    using UIView::UIView;
    std::string kind() const override { return "UITableViewCell"; }
};
