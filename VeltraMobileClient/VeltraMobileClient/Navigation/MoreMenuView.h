#pragma once
// The menu of the tabs that do not fit into the tab bar: a table of rows (icon and name) that
// slides up from behind the tab bar when the "More" item is tapped and back down when it closes.
// Rows come from a data source; the chosen row goes to a delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITableView.h"

class UITabBarController;

struct MoreMenuRow {
    std::string title;
    std::shared_ptr<UIImage> image;
    bool isActive = false;
};

class MoreMenuDataSource {
  public:
    virtual ~MoreMenuDataSource() = default;
    virtual std::size_t numberOfMoreMenuRows() = 0;
    virtual MoreMenuRow moreMenuRow(std::size_t row) = 0;
};

class MoreMenuDelegate {
  public:
    virtual ~MoreMenuDelegate() = default;
    virtual void moreMenuDidChooseRow(std::size_t row) = 0;
    // The controller whose tab bar the menu leaves free.
    virtual std::shared_ptr<UITabBarController> moreMenuTabBarController() = 0;
};

// The row's content: an icon drawn in the tint colour and the tab's name.
class MenuCellContentView : public UIView {
  public:
    std::string kind() const override { return "MenuCellContentView"; }
    // What the row's nib holds.
    static std::shared_ptr<MenuCellContentView> loadFromNib();

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    virtual void configure(const std::string& title, const std::shared_ptr<UIImage>& image);

  private:
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UILabel> nameLabel_;
};

class MenuTableViewCell : public UITableViewCell {
  public:
    MenuTableViewCell(Style style, std::string reuseIdentifier);
    std::string kind() const override { return "MenuTableViewCell"; }
    const std::shared_ptr<MenuCellContentView>& dataView() const { return dataView_; }

  private:
    std::shared_ptr<MenuCellContentView> dataView_;
};

// Two classes so that the skin styles the row of the selected tab apart from the others.
class InactiveMoreMenuTableViewCell : public MenuTableViewCell {
  public:
    using MenuTableViewCell::MenuTableViewCell;
    std::string kind() const override { return "InactiveMoreMenuTableViewCell"; }
};
class ActiveMoreMenuTableViewCell : public MenuTableViewCell {
  public:
    using MenuTableViewCell::MenuTableViewCell;
    std::string kind() const override { return "ActiveMoreMenuTableViewCell"; }
};

class MoreMenuView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* activeCellId = "activeMenuCell";
    static constexpr const char* inactiveCellId = "inactiveMenuCell";
    static constexpr CGFloat cellHeight = 60;
    static constexpr double animationDuration = 0.2;

    static std::shared_ptr<MoreMenuView> make(std::weak_ptr<MoreMenuDataSource> dataSource,
                                              std::weak_ptr<MoreMenuDelegate> delegate);
    std::string kind() const override { return "MoreMenuView"; }

    const std::shared_ptr<UIView>& menuContainer() const { return menuContainer_; }
    const std::shared_ptr<UITableView>& menuTable() const { return menuTable_; }
    const std::shared_ptr<NSLayoutConstraint>& menuTopConstraint() const {
        return menuTopConstraint_;
    }

    // Slides the table in (or out) over 0.2 s, then calls the completion.
    virtual void animate(bool show, std::function<void()> completion);

    std::size_t numberOfRows(UITableView& tableView) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView, std::size_t row) override;
    CGFloat heightForRow(UITableView& tableView, std::size_t row) override;
    void didSelectRow(UITableView& tableView, std::size_t row) override;

    // Use make(); public for make_shared.
    MoreMenuView() = default;

  protected:
    virtual void setupTable();
    virtual void setupContainer();

  private:
    // The table's top offset while the menu is hidden: the screen above the tab bar.
    CGFloat hiddenOffset() const;

    std::shared_ptr<UIView> menuContainer_;
    std::shared_ptr<UITableView> menuTable_;
    std::weak_ptr<MoreMenuDataSource> dataSource_;
    std::weak_ptr<MoreMenuDelegate> delegate_;
    std::shared_ptr<NSLayoutConstraint> menuTopConstraint_;
};
