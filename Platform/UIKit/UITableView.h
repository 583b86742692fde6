#pragma once
// Tables of one section: cells registered by reuse identifier, rows from a data source, heights
// and selection through a delegate. The stand-in makes every row's cell when the table reloads (no
// scrolling window), so tests read the cells of all rows. Main thread only.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIScrollView.h"

class UITableView;

class UITableViewCell : public UIView {
  public:
    enum class Style { defaultStyle = 0 };

    UITableViewCell(Style style, std::string reuseIdentifier);
    std::string kind() const override { return "UITableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

  private:
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    bool selected_ = false;
};

class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual std::size_t numberOfRows(UITableView& tableView) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView,
                                                        std::size_t row) = 0;
};

class UITableViewDelegate {
  public:
    virtual ~UITableViewDelegate() = default;
    virtual CGFloat heightForRow(UITableView& tableView, std::size_t row) {
        (void)tableView, (void)row;
        return 44;
    }
    virtual void didSelectRow(UITableView& tableView, std::size_t row) {
        (void)tableView, (void)row;
    }
};

enum class UITableViewCellSeparatorStyle { none = 0, singleLine = 1 };

class UITableView : public UIScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(std::string identifier)>;

    using UIScrollView::UIScrollView;
    std::string kind() const override { return "UITableView"; }
    static std::shared_ptr<UITableView> make() { return std::make_shared<UITableView>(); }

    void registerCell(CellFactory factory, const std::string& identifier) {
        factories_[identifier] = std::move(factory);
    }
    template <class Cell>
    void registerCell(const std::string& identifier) {
        registerCell(
            [](std::string reuse) {
                return std::make_shared<Cell>(UITableViewCell::Style::defaultStyle,
                                              std::move(reuse));
            },
            identifier);
    }
    // A new cell of the class registered for the identifier; null when none is.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& identifier);

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> source) {
        dataSource_ = std::move(source);
    }
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<UIView>& tableFooterView() const { return footer_; }
    void setTableFooterView(std::shared_ptr<UIView> footer) { footer_ = std::move(footer); }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    const std::optional<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<UIColor> color) { separatorColor_ = std::move(color); }

    // Asks the data source again for every row's cell and the delegate for their heights.
    void reloadData();
    std::size_t reloadCount() const { return reloads_; }
    // The cells of the last reload, by row.
    const std::vector<std::shared_ptr<UITableViewCell>>& visibleCells() const { return cells_; }
    std::shared_ptr<UITableViewCell> cellForRow(std::size_t row) const {
        return row < cells_.size() ? cells_[row] : nullptr;
    }
    CGFloat heightOfRow(std::size_t row) const { return row < heights_.size() ? heights_[row] : 0; }
    // Test driver: the user taps a row of the last reload; it stays selected.
    void tapRow(std::size_t row);

  private:
    std::map<std::string, CellFactory> factories_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    std::shared_ptr<UIView> footer_;
    std::optional<UIColor> separatorColor_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
    std::vector<std::shared_ptr<UITableViewCell>> cells_;
    std::vector<CGFloat> heights_;
    std::size_t reloads_ = 0;
};
