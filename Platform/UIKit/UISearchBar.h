#pragma once
// The search bar: its styles and colours, its background images and its search text field with
// the magnifier and the clear button; the field fills the bar less a margin, as the platform's
// does, and leaves room at the end for the Cancel button while the bar shows it.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITextField.h"

enum class UISearchBarStyle { defaultStyle = 0, prominent = 1, minimal = 2 };

// The platform's search field: the magnifier is its left view, always shown a padding in from
// its left end, and the text starts a gap after it; the clear button, when its mode shows it,
// sits a padding in from the right end. The client's own bar brings a clear button of its own, so
// the field shows none until it is asked to.
class UISearchTextField : public UITextField {
  public:
    using UITextField::UITextField;
    // With the magnifier in place.
    static std::shared_ptr<UISearchTextField> make();
    std::string kind() const override { return "UISearchTextField"; }

    static constexpr CGFloat padding = 8;
    static constexpr CGFloat magnifierSide = 16;
    // The side views and the clear button a padding in from the ends; the text between them,
    // clear of each.
    CGRect leftViewRect(CGRect bounds) override;
    CGRect rightViewRect(CGRect bounds) override;
    CGRect clearButtonRect(CGRect bounds) override;
    CGRect textRect(CGRect bounds) override;
};

class UISearchBar;

// Told what the person does with the bar's own buttons.
class UISearchBarDelegate {
  public:
    virtual ~UISearchBarDelegate() = default;
    virtual void searchBarCancelButtonClicked(UISearchBar& bar) { (void)bar; }
};

class UISearchBar : public UIView {
  public:
    // As tall as the platform's bar under a navigation bar's title, around a 36-point field.
    static constexpr CGFloat barHeight = 52;

    UISearchBar();
    std::string kind() const override { return "UISearchBar"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    // The text field joins the bar once the bar is held by a shared pointer.
    static std::shared_ptr<UISearchBar> make() { return adopt(std::make_shared<UISearchBar>()); }

    const std::shared_ptr<UISearchTextField>& searchTextField() const { return searchTextField_; }
    const std::string& placeholder() const { return searchTextField_->placeholder(); }
    void setPlaceholder(std::string placeholder) {
        searchTextField_->setPlaceholder(std::move(placeholder));
    }
    UISearchBarStyle searchBarStyle() const { return searchBarStyle_; }
    void setSearchBarStyle(UISearchBarStyle style) {
        noteAppearancePropertySet("searchBarStyle");
        searchBarStyle_ = style;
    }
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) {
        noteAppearancePropertySet("barStyle");
        barStyle_ = style;
    }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    virtual void setBarTintColor(std::optional<UIColor> color) {
        noteAppearancePropertySet("barTintColor");
        barTintColor_ = std::move(color);
    }
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundImage_ = std::move(image); }
    // The bar's own Cancel button at the field's end, titled in the bar's tint; a tap tells the
    // delegate, then the search controller that owns the bar (which ends its search).
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated);
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // What the owning search controller does on the Cancel button, after the delegate heard.
    void setCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }
    // The image behind the search field for a control state (raw values as UIControlState).
    std::shared_ptr<UIImage> searchFieldBackgroundImage(unsigned state) const {
        const auto found = searchFieldBackgroundImages_.find(state);
        return found == searchFieldBackgroundImages_.end() ? nullptr : found->second;
    }
    void setSearchFieldBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
        searchFieldBackgroundImages_[state] = std::move(image);
    }
    // The field fills the bar less a margin, the Cancel button's room at its end while shown.
    void layoutSubviews() override;
    static constexpr CGFloat margin = 8;

  protected:
    template <class Bar>
    static std::shared_ptr<Bar> adopt(std::shared_ptr<Bar> bar) {
        bar->addSubview(bar->searchTextField_);
        bar->adoptCancelButton();
        return bar;
    }

  private:
    void adoptCancelButton();
    void cancelButtonTapped();

    std::shared_ptr<UISearchTextField> searchTextField_;
    std::shared_ptr<UIButton> cancelButton_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
    std::function<void()> cancelAction_;
    UISearchBarStyle searchBarStyle_ = UISearchBarStyle::defaultStyle;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    std::optional<UIColor> barTintColor_;
    std::shared_ptr<UIImage> backgroundImage_;
    bool showsCancelButton_ = false;
    std::map<unsigned, std::shared_ptr<UIImage>> searchFieldBackgroundImages_;
};
