#pragma once
// The search screens' views that the skin styles by class: the category bar and its cells, the
// section header's background and the result, phrase and empty rows. Each colour property takes
// effect at once on the label it names. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"

// The bar of search categories above the results.
class CategoryBar : public UIBar {
  public:
    static std::shared_ptr<CategoryBar> make() { return std::make_shared<CategoryBar>(); }
    std::string kind() const override { return "CategoryBar"; }
};

// The view that holds the category bar and the pages below it.
class CategoryBarControllerView : public UIView {
  public:
    static std::shared_ptr<CategoryBarControllerView> make() {
        return std::make_shared<CategoryBarControllerView>();
    }
    std::string kind() const override { return "CategoryBarControllerView"; }
};

// One category: its title takes the tint when selected, else the unselected item tint.
class CategoryBarCell : public UIView {
  public:
    static std::shared_ptr<CategoryBarCell> make();
    std::string kind() const override { return "CategoryBarCell"; }

    const std::shared_ptr<UILabel>& label() const { return label_; }
    const UIColor& unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

  private:
    void updateLabel();

    std::shared_ptr<UILabel> label_ = UILabel::make();
    UIColor unselectedItemTintColor_ = UIColor::grayColor();
    bool selected_ = false;
};

// A section header of the results over its own background view.
class SearchHeaderView : public UITableViewHeaderFooterView {
  public:
    class SearchHeaderBackgroundView : public UIView {
      public:
        std::string kind() const override { return "SearchHeaderBackgroundView"; }
    };

    explicit SearchHeaderView(std::string reuseIdentifier)
        : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}
    static std::shared_ptr<SearchHeaderView> make(std::string reuseIdentifier);
    std::string kind() const override { return "SearchHeaderView"; }
};

// A result: title, subtitle and icon.
class SearchResultCell : public UITableViewCell {
  public:
    static constexpr const char* reuseIdentifier = "Result";
    SearchResultCell() : UITableViewCell(Style::defaultStyle, reuseIdentifier) {}
    static std::shared_ptr<SearchResultCell> make();
    std::string kind() const override { return "SearchResultCell"; }
    // The icon on the left, the title over the subtitle beside it.
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::optional<UIColor>& titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<UIColor> color);
    const std::optional<UIColor>& subtitleColor() const { return subtitleColor_; }
    void setSubtitleColor(std::optional<UIColor> color);

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
    std::shared_ptr<UILabel> subtitleLabel_ = UILabel::make();
    std::shared_ptr<UIImageView> iconView_ = UIImageView::make();
    std::optional<UIColor> titleColor_, subtitleColor_;
};

// A row with one label whose colour is the cell's `labelTextColor`.
class SearchLabelCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
    const std::optional<UIColor>& labelTextColor() const { return labelTextColor_; }
    void setLabelTextColor(std::optional<UIColor> color);
    // The label fills the row within the margins.
    void layoutSubviews() override;

  protected:
    virtual UILabel& textLabel() = 0;

  private:
    std::optional<UIColor> labelTextColor_;
};

// A recent search phrase.
class SearchPhraseCell : public SearchLabelCell {
  public:
    static constexpr const char* reuseIdentifier = "Phrase";
    SearchPhraseCell() : SearchLabelCell(Style::defaultStyle, reuseIdentifier) {}
    static std::shared_ptr<SearchPhraseCell> make();
    std::string kind() const override { return "SearchPhraseCell"; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

  protected:
    UILabel& textLabel() override { return *titleLabel_; }

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
};

// The placeholder row when there is nothing to show; it cannot be selected.
class SearchEmptyCell : public SearchLabelCell {
  public:
    static constexpr const char* reuseIdentifier = "Empty";
    SearchEmptyCell() : SearchLabelCell(Style::defaultStyle, reuseIdentifier) {}
    static std::shared_ptr<SearchEmptyCell> make();
    std::string kind() const override { return "SearchEmptyCell"; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    bool isUserInteractionEnabled() const override { return false; }

  protected:
    UILabel& textLabel() override { return *label_; }

  private:
    std::shared_ptr<UILabel> label_ = UILabel::make();
};
