#pragma once
// Platform views that the UIKit stand-in lacks: the search bar (its styles and colours, its
// background images and its search text field with the side views) and the table's header and
// footer view. Nothing is drawn. Kept in their own namespace so that a class of the stand-in
// itself cannot be mixed up with them.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITextField.h"

namespace client_uikit {

enum class UISearchBarStyle { defaultStyle = 0, prominent = 1, minimal = 2 };
enum class UITextFieldViewMode { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };

class UISearchTextField : public UITextField {
  public:
    using UITextField::UITextField;
    std::string kind() const override { return "UISearchTextField"; }

    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color) { textColor_ = std::move(color); }
    // The magnifier on the left and the side view on the right, when there are any.
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view) { leftView_ = std::move(view); }
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view) { rightView_ = std::move(view); }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) { clearButtonMode_ = mode; }

  private:
    std::optional<UIColor> textColor_;
    std::shared_ptr<UIView> leftView_ = std::make_shared<UIImageView>();
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::never;
};

class UISearchBar : public UIView {
  public:
    UISearchBar() : searchTextField_(std::make_shared<UISearchTextField>()) {}
    std::string kind() const override { return "UISearchBar"; }
    // The text field joins the bar once the bar is held by a shared pointer.
    static std::shared_ptr<UISearchBar> make() { return adopt(std::make_shared<UISearchBar>()); }

    const std::shared_ptr<UISearchTextField>& searchTextField() const { return searchTextField_; }
    const std::string& placeholder() const { return searchTextField_->placeholder(); }
    void setPlaceholder(std::string placeholder) {
        searchTextField_->setPlaceholder(std::move(placeholder));
    }
    UISearchBarStyle searchBarStyle() const { return searchBarStyle_; }
    void setSearchBarStyle(UISearchBarStyle style) { searchBarStyle_ = style; }
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) { barStyle_ = style; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    virtual void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = std::move(color); }
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundImage_ = std::move(image); }
    // The image behind the search field for a control state (raw values as UIControlState).
    std::shared_ptr<UIImage> searchFieldBackgroundImage(unsigned state) const {
        const auto found = searchFieldBackgroundImages_.find(state);
        return found == searchFieldBackgroundImages_.end() ? nullptr : found->second;
    }
    void setSearchFieldBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
        searchFieldBackgroundImages_[state] = std::move(image);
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
    std::map<unsigned, std::shared_ptr<UIImage>> searchFieldBackgroundImages_;
};

// A table's section header or footer: a text label over a background view.
class UITableViewHeaderFooterView : public UIView {
  public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier)
        : reuseIdentifier_(std::move(reuseIdentifier)), textLabel_(UILabel::make()) {}
    std::string kind() const override { return "UITableViewHeaderFooterView"; }
    // The label joins the view once the view is held by a shared pointer.
    template <class View>
    static std::shared_ptr<View> adopt(std::shared_ptr<View> view) {
        view->addSubview(view->textLabel_);
        return view;
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view) {
        if (backgroundView_)
            backgroundView_->removeFromSuperview();
        backgroundView_ = std::move(view);
        if (backgroundView_)
            addSubview(backgroundView_);
    }

  private:
    std::string reuseIdentifier_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIView> backgroundView_;
};

}  // namespace client_uikit

using client_uikit::UISearchBar;
using client_uikit::UISearchBarStyle;
using client_uikit::UISearchTextField;
using client_uikit::UITableViewHeaderFooterView;
using client_uikit::UITextFieldViewMode;
