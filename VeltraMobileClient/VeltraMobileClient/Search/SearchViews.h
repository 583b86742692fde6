#pragma once
// The search screens' views that the skin styles by class: the category bar and its cells, the
// section header's background and the result, phrase and empty rows. Each colour property takes
// effect at once on the label it names. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"

// The view that holds the category bar and the pages below it.
class CategoryBarControllerView : public UIView {
  public:
    static std::shared_ptr<CategoryBarControllerView> make() {
        return std::make_shared<CategoryBarControllerView>();
    }
    std::string kind() const override { return "CategoryBarControllerView"; }
};

// One category: its title takes the tint when selected, else the unselected item tint.
class CategoryBarCell : public UIControl {
  public:
    static constexpr const char* reuseIdentifier = "Cell";
    static std::shared_ptr<CategoryBarCell> make();
    std::string kind() const override { return "CategoryBarCell"; }

    const std::shared_ptr<UILabel>& label() const { return label_; }
    const UIColor& unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color);
    // The title fills the cell, centred.
    void layoutSubviews() override;

  protected:
    void stateDidChange() override { updateLabel(); }

  private:
    void updateLabel();

    std::shared_ptr<UILabel> label_ = UILabel::make();
    UIColor unselectedItemTintColor_ = UIColor::grayColor();
};

// One title of the category bar.
class CategoryBarItem {
  public:
    explicit CategoryBarItem(std::string title) : title(std::move(title)) {}
    std::optional<std::string> title;
};

class CategoryBar;

class CategoryBarDelegate {
  public:
    virtual ~CategoryBarDelegate() = default;
    virtual void categoryBarDidSelect(CategoryBar& bar,
                                      const std::shared_ptr<CategoryBarItem>& item) {
        (void)bar, (void)item;
    }
};

// The strip of category titles above the results: a coloured bar slides under the selected one.
// Titles that fit are spread over the whole width; others keep their width and the strip scrolls.
// Under a right-to-left language the first title sits at the right.
class CategoryBar : public UIBar {
  public:
    static constexpr CGFloat selectedBarHeight = 4;
    static constexpr CGFloat minimumLineSpacing = 10;

    static std::shared_ptr<CategoryBar> make();
    std::string kind() const override { return "CategoryBar"; }

    const std::vector<std::shared_ptr<CategoryBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<CategoryBarItem>> items);
    std::size_t selectedIndex() const { return selectedIndex_; }
    std::shared_ptr<CategoryBarItem> selectedItem() const { return selectedItem_.lock(); }
    // Moves the selection bar to the item, without telling the delegate.
    void setSelectedItem(const std::shared_ptr<CategoryBarItem>& item);
    std::shared_ptr<CategoryBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CategoryBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // One width per item, for the bar's current width.
    std::vector<CGFloat> computeCellWidths() const;
    const std::vector<std::shared_ptr<CategoryBarCell>>& cells() const { return cells_; }
    const std::shared_ptr<UIView>& selectedBar() const { return selectedBar_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    void layoutSubviews() override;

  private:
    void didTap(std::size_t index);
    // Left to right, or from the right end under a right-to-left language.
    void placeCells();
    void scrollToCentre(CGRect cell);

    std::size_t selectedIndex_ = 0;
    std::shared_ptr<UIView> selectedBar_ = std::make_shared<UIView>();
    std::optional<std::vector<CGFloat>> cachedCellWidths_;
    std::shared_ptr<UIScrollView> scrollView_ = UIScrollView::make();
    std::weak_ptr<CategoryBarDelegate> delegate_;
    std::vector<std::shared_ptr<CategoryBarItem>> items_;
    std::weak_ptr<CategoryBarItem> selectedItem_;
    std::vector<std::shared_ptr<CategoryBarCell>> cells_;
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

// A result: its category's icon when it has one, and beside it the title over a smaller
// subtitle (grey unless the skin gives it a colour).
class SearchResultCell : public UITableViewCell {
  public:
    static constexpr const char* reuseIdentifier = "Result";
    SearchResultCell() : UITableViewCell(Style::defaultStyle, reuseIdentifier) {}
    static std::shared_ptr<SearchResultCell> make();
    std::string kind() const override { return "SearchResultCell"; }
    // The icon on the left, the title over the subtitle beside it; the texts start at the
    // margin while there is no icon.
    void layoutSubviews() override;
    // Shows the category's icon, which moves the texts aside.
    void setIcon(std::shared_ptr<UIImage> icon);
    static UIColor defaultSubtitleColor();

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
