#pragma once
// A bar of buttons, usually at the bottom of a screen: its items are laid out in a row, each
// button as wide as its title or image and the flexible spaces sharing what is left; a tap on an
// item's button sends the item's action. Its delegate tells where the bar sits. Main thread only.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UINavigationController.h"

class UIButton;

class UIToolbar;

class UIToolbarDelegate {
  public:
    virtual ~UIToolbarDelegate() = default;
    // Where the bar sits; any when not answered.
    virtual UIBarPosition position(UIToolbar& bar) = 0;
};

class UIToolbar : public UIBar {
  public:
    static constexpr CGFloat height = 44;
    static constexpr CGFloat edgeMargin = 16;
    static constexpr CGFloat itemSpacing = 8;

    using UIBar::UIBar;
    std::string kind() const override { return "UIToolbar"; }
    static std::shared_ptr<UIToolbar> make() { return std::make_shared<UIToolbar>(CGRectZero); }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    // Replaces the item buttons.
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    // The button shown for an item; null for a space or an item not on the bar.
    std::shared_ptr<UIButton> buttonFor(const UIBarButtonItem& item) const;

    std::shared_ptr<UIToolbarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
    UIBarPosition barPosition();

    // The bar's own height; as wide as it is placed.
    CGSize intrinsicContentSize() override;
    void layoutSubviews() override;

  private:
    struct Entry {
        std::shared_ptr<UIBarButtonItem> item;
        std::shared_ptr<UIButton> button;  // none for a space
    };
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<Entry> entries_;
    std::weak_ptr<UIToolbarDelegate> delegate_;
};

// Where the items of a bar of `width` go: each entry's width is its fixed width, or nothing for a
// flexible space, which shares what the fixed ones and the margins leave. Answers each item's x
// and width.
std::vector<std::pair<CGFloat, CGFloat>> toolbarItemPositions(
    const std::vector<std::optional<CGFloat>>& widths, CGFloat width);
