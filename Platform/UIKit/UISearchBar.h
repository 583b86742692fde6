#pragma once
// The search bar: its styles and colours, its background images and its search text field with
// the magnifier and the clear button; the field fills the bar less a margin, as the platform's
// does.

#include <algorithm>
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

class UISearchBar : public UIView {
  public:
    // As tall as the platform's bar under a navigation bar's title, around a 36-point field.
    static constexpr CGFloat barHeight = 52;

    UISearchBar() : searchTextField_(UISearchTextField::make()) {
        // The platform's field: a light grey rounded fill until a tint replaces it.
        searchTextField_->setBackgroundColor(UIColor::white(0.46, 0.12));
        searchTextField_->layer().cornerRadius = 10;
    }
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
    // The bar's own cancel button beside the field; the owner answers its tap.
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated) {
        (void)animated;
        showsCancelButton_ = shows;
    }
    // The image behind the search field for a control state (raw values as UIControlState).
    std::shared_ptr<UIImage> searchFieldBackgroundImage(unsigned state) const {
        const auto found = searchFieldBackgroundImages_.find(state);
        return found == searchFieldBackgroundImages_.end() ? nullptr : found->second;
    }
    void setSearchFieldBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
        searchFieldBackgroundImages_[state] = std::move(image);
    }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGRect bounds = this->bounds();
        if (searchTextField_->superview().get() == this &&
            searchTextField_->translatesAutoresizingMaskIntoConstraints())
            searchTextField_->setFrame(CGRect::make(8, 8,
                                                    std::max<CGFloat>(bounds.size.width - 16, 0),
                                                    std::max<CGFloat>(bounds.size.height - 16, 0)));
    }

  protected:
    template <class Bar>
    static std::shared_ptr<Bar> adopt(std::shared_ptr<Bar> bar) {
        bar->addSubview(bar->searchTextField_);
        return bar;
    }

  private:
    std::shared_ptr<UISearchTextField> searchTextField_;
    UISearchBarStyle searchBarStyle_ = UISearchBarStyle::defaultStyle;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    std::optional<UIColor> barTintColor_;
    std::shared_ptr<UIImage> backgroundImage_;
    bool showsCancelButton_ = false;
    std::map<unsigned, std::shared_ptr<UIImage>> searchFieldBackgroundImages_;
};
