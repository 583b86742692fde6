#pragma once
// Tables of sections: cells registered by reuse identifier, rows and section headers from a data
// source, heights (fixed, or measured from the cells' constraints) and selection through a
// delegate. Only the rows the table's bounds show have cells: a row that scrolls out gives its
// cell back to a reuse queue, from which the next row to show dequeues it. Rows up to a screen
// beyond the visible ones are announced once to the prefetching data source. Headers and rows lie
// one under the other (rows without a cell at their last or estimated height) and the content
// size follows. A table with an estimated row height asks the delegate the height of a row only
// when it comes into view. Main thread only.

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIScrollView.h"

class UITableView;

// A row height or header height measured from the view's constraints.
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

class UIImage;

// A button a swiped row reveals. The handler gets the action, the row's cell and a completion
// that says whether the action was performed.
class UIContextualAction {
  public:
    enum class Style { normal, destructive };
    using Handler = std::function<void(UIContextualAction& action, UIView& sourceView,
                                       std::function<void(bool performed)> completion)>;

    UIContextualAction(Style style, std::optional<std::string> title, Handler handler)
        : style_(style), title_(std::move(title)), handler_(std::move(handler)) {}
    static std::shared_ptr<UIContextualAction> make(Style style, std::optional<std::string> title,
                                                    Handler handler) {
        return std::make_shared<UIContextualAction>(style, std::move(title), std::move(handler));
    }

    Style style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    const Handler& handler() const { return handler_; }
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = std::move(color); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

  private:
    Style style_;
    std::optional<std::string> title_;
    Handler handler_;
    std::optional<UIColor> backgroundColor_;
    std::shared_ptr<UIImage> image_;
};

struct UISwipeActionsConfiguration {
    std::vector<std::shared_ptr<UIContextualAction>> actions;
    bool performsFirstActionWithFullSwipe = true;
};

// One revealed button of a swiped row: the action's image on its background colour, named by the
// action's title; a tap runs the action.
class UISwipeActionButton : public UIControl {
  public:
    static constexpr CGFloat width = 60;

    explicit UISwipeActionButton(std::shared_ptr<UIContextualAction> action);
    static std::shared_ptr<UISwipeActionButton> make(std::shared_ptr<UIContextualAction> action);
    std::string kind() const override { return "UISwipeActionButton"; }
    const std::shared_ptr<UIContextualAction>& action() const { return action_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<UIContextualAction> action_;
    std::shared_ptr<UIImageView> imageView_;
};

class UITableViewCell : public UIView {
  public:
    enum class Style { defaultStyle = 0 };

    UITableViewCell(Style style, std::string reuseIdentifier);
    std::string kind() const override { return "UITableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    // While a finger presses the row: the platform's grey behind the content view.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Before the table hands a queued cell out again.
    virtual void prepareForReuse() {
        selected_ = false;
        setHighlighted(false);
    }
    // The content view fills the cell.
    void layoutSubviews() override;

  private:
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> highlightView_;  // made on the first press
    bool selected_ = false;
    bool highlighted_ = false;
};

// A table of one section implements numberOfRows and cellForRow; one of several sections the
// ...InSection and ...At forms, which default to the first.
class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual std::size_t numberOfRows(UITableView& tableView) {
        (void)tableView;
        return 0;
    }
    virtual std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView, std::size_t row) {
        (void)tableView, (void)row;
        return nullptr;
    }
    virtual std::size_t numberOfSections(UITableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual std::size_t numberOfRowsInSection(UITableView& tableView, std::size_t section) {
        return section == 0 ? numberOfRows(tableView) : 0;
    }
    virtual std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, IndexPath path) {
        return path.section == 0 ? cellForRow(tableView, path.row) : nullptr;
    }
    // A section with a title gets a header view showing it.
    virtual std::optional<std::string> titleForHeaderInSection(UITableView& tableView,
                                                               std::size_t section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    virtual ~UITableViewDelegate() = default;
    virtual CGFloat heightForRow(UITableView& tableView, std::size_t row) {
        (void)tableView, (void)row;
        return 44;
    }
    // UITableViewAutomaticDimension measures the cell.
    virtual CGFloat heightForRowAt(UITableView& tableView, IndexPath path) {
        return heightForRow(tableView, path.row);
    }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView,
                                                           std::size_t section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    // UITableViewAutomaticDimension measures the header.
    virtual CGFloat heightForHeaderInSection(UITableView& tableView, std::size_t section) {
        (void)tableView, (void)section;
        return UITableViewAutomaticDimension;
    }
    virtual void didSelectRow(UITableView& tableView, std::size_t row) {
        (void)tableView, (void)row;
    }
    // The buttons of a row swiped from its leading or trailing edge; none without.
    virtual std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(
        UITableView& tableView, IndexPath path, bool trailing) {
        (void)tableView, (void)path, (void)trailing;
        return std::nullopt;
    }
    virtual void didSelectRowAt(UITableView& tableView, IndexPath path) {
        didSelectRow(tableView, path.row);
    }
};

// Told of rows shortly before they scroll into view, each once between reloads, so their data can
// load ahead.
class UITableViewDataSourcePrefetching {
  public:
    virtual ~UITableViewDataSourcePrefetching() = default;
    virtual void prefetchRowsAt(UITableView& tableView, const std::vector<IndexPath>& paths) = 0;
};

enum class UITableViewCellSeparatorStyle { none = 0, singleLine = 1 };

class UITableView : public UIScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(std::string identifier)>;

    using UIScrollView::UIScrollView;
    std::string kind() const override { return "UITableView"; }
    void drawAboveSubviews(_cairo* context, CGRect bounds) override;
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
    // A queued cell of the identifier, else a new one of the class registered for it; null when
    // none is.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& identifier);
    // How many cells the registered classes made.
    std::size_t cellsMade() const { return cellsMade_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> source) {
        dataSource_ = std::move(source);
    }
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    // The delegate also hears of the table's scrolling.
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
        setScrollDelegate(delegate);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<UITableViewDataSourcePrefetching> prefetchDataSource() const {
        return prefetchDataSource_.lock();
    }
    void setPrefetchDataSource(std::weak_ptr<UITableViewDataSourcePrefetching> source) {
        prefetchDataSource_ = std::move(source);
    }
    const std::shared_ptr<UIView>& tableFooterView() const { return footer_; }
    void setTableFooterView(std::shared_ptr<UIView> footer);
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    const std::optional<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<UIColor> color) { separatorColor_ = std::move(color); }
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(UIEdgeInsets insets) { separatorInset_ = insets; }
    // The height of rows without a delegate to ask; 44 until set.
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    // The height an automatic row counts with until its cell was measured; 44 until set. Once
    // set above 0 it is also the height of every row until the row first comes into view: only
    // then is the delegate asked for its height, so that a reload costs what the rows in view
    // cost, not what the whole table does. Unset or 0, a reload asks of every row.
    CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(CGFloat height);

    // Asks the data source again for every section's rows and headers, and the delegate for
    // their heights (with estimates, of the rows in view only); the rows in view get their cells
    // at once.
    void reloadData();
    std::size_t reloadCount() const { return reloads_; }
    // The cells of the rows in view, in order.
    const std::vector<std::shared_ptr<UITableViewCell>>& visibleCells() const { return cells_; }
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::size_t numberOfSections() const { return sections_.size(); }
    std::size_t numberOfRowsInSection(std::size_t section) const {
        return section < sections_.size() ? sections_[section].heights.size() : 0;
    }
    // The cell of a row in view; null for other rows.
    std::shared_ptr<UITableViewCell> cellForRowAt(IndexPath path) const;
    // The first section's.
    std::shared_ptr<UITableViewCell> cellForRow(std::size_t row) const {
        return cellForRowAt({0, row});
    }
    CGFloat heightOfRowAt(IndexPath path) const;
    // Where the row lies in the content (at its estimated height while it had no cell).
    CGRect rectForRowAt(IndexPath path) const;
    enum class ScrollPosition { none, top, middle, bottom };
    // Moves the content so that the row shows (at the top, middle or bottom of the bounds, or as
    // little as needed), and gives the rows now in view their cells; rows that turn out taller
    // or shorter than their estimate as they come into view move it again until it lies there.
    void scrollToRowAt(IndexPath path, ScrollPosition position, bool animated);
    CGFloat heightOfRow(std::size_t row) const { return heightOfRowAt({0, row}); }
    // The section's header view, if it has one.
    std::shared_ptr<UIView> headerViewInSection(std::size_t section) const {
        return section < sections_.size() ? sections_[section].header : nullptr;
    }
    // Each cell with whether it ends its section (no separator below the last).
    std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> separatedCells() const;
    // The user taps a row (a finger that lifts on a row where it landed, or a test); it stays
    // selected.
    void tapRowAt(IndexPath path);
    void tapRow(std::size_t row) { tapRowAt({0, row}); }
    // Asks the data source for the cells of these rows in view again, in place; each reload of a
    // row of the table is recorded.
    void reloadRows(const std::vector<IndexPath>& paths);
    const std::vector<IndexPath>& reloadedRows() const { return reloadedRows_; }
    enum class RowAnimation { fade, right, left, top, bottom, none, middle, automatic = 100 };
    // Takes the rows out after the data source dropped them: the rows below move up at once and
    // the cells of the deleted rows fade out over the row animation's duration, leaving the table
    // when it ends; the other rows keep their cells. Each deletion is recorded.
    void deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation);
    struct RowUpdate {
        std::vector<IndexPath> paths;
        RowAnimation animation = RowAnimation::automatic;
    };
    const std::vector<RowUpdate>& deletedRows() const { return deletedRows_; }
    static constexpr double rowAnimationDuration = 0.3;
    // Shown behind the rows, as large as the table; null removes it.
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);

    // The buttons a swipe of the row from that edge reveals, as the delegate gives them.
    std::optional<UISwipeActionsConfiguration> swipeActions(IndexPath path, bool trailing);
    // The user swipes the row and taps the revealed button of that title: false when no such
    // button shows. The performed flag the handler reports is kept.
    bool tapSwipeAction(IndexPath path, bool trailing, const std::string& title);
    std::optional<bool> lastSwipeActionPerformed() const { return lastSwipePerformed_; }
    // Shows the buttons of a swipe of the row from that edge at that edge of its cell, as a
    // finger's swipe across the row does; false when the row shows no cell or has no buttons.
    bool revealSwipeActions(IndexPath path, bool trailing);
    // The revealed buttons, null while none show; a tap anywhere else in the table hides them.
    const std::shared_ptr<UIView>& revealedSwipeActions() const { return revealed_; }
    void hideSwipeActions();

    // The row whose cell lies under a point in window coordinates.
    std::optional<IndexPath> indexPathForRowAtWindowPoint(CGPoint point) const;

    // A finger that lands on a row and lifts there without moving on taps it; one that travels
    // up or down drags the content; the touches of the cells' own views that take none arrive
    // here through the responder chain.
    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;

    // Headers and rows one under the other at the table's width, cells for the rows in view;
    // the content size follows.
    void layoutSubviews() override;
    // The end of the rows as known now (the content size follows at the next layout), with the
    // bottom inset below them.
    CGPoint maximumContentOffset() const override;

  private:
    struct Section {
        std::shared_ptr<UIView> header;
        CGFloat headerHeight = 0;  // automatic until measured
        std::vector<CGFloat> heights;
        std::vector<bool> automatic;  // measured from the cell while it shows
        std::vector<bool> asked;      // the delegate gave the row's height
        std::vector<bool> prefetched;
    };
    // The delegate's height for a row it was not asked about yet.
    void askHeight(IndexPath path, UITableViewDelegate* delegate);
    // Measures automatic header heights at the table's width.
    void measureHeaders(CGFloat width);
    // Cells for the rows the bounds show, queued cells for the rest.
    void tile();
    // Tells the prefetching data source of the rows within a screen of the bounds it was not told
    // of yet.
    void prefetchAround();
    std::shared_ptr<UITableViewCell> makeCell(IndexPath path, CGFloat width);
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    CGFloat contentHeight() const;
    // After rows left: an offset past the last row (and the bottom inset) comes back to it.
    void pullBackOffsetPastTheEnd();
    bool isRow(IndexPath path) const {
        return path.section < sections_.size() && path.row < sections_[path.section].heights.size();
    }

    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> queued_;
    std::size_t cellsMade_ = 0;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    std::weak_ptr<UITableViewDataSourcePrefetching> prefetchDataSource_;
    std::shared_ptr<UIView> footer_;
    std::optional<UIColor> separatorColor_;
    UIEdgeInsets separatorInset_{0, 16, 0, 0};
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
    CGFloat rowHeight_ = 44;
    CGFloat estimatedRowHeight_ = 44;
    bool estimatesRows_ = false;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<UITableViewCell>> shown_;
    std::vector<std::shared_ptr<UITableViewCell>> cells_;
    std::optional<IndexPath> selected_;
    CGFloat measuredWidth_ = -1;
    bool tiling_ = false;
    std::size_t reloads_ = 0;
    std::vector<IndexPath> reloadedRows_;
    std::vector<RowUpdate> deletedRows_;
    std::shared_ptr<UIView> backgroundView_;
    std::optional<bool> lastSwipePerformed_;
    // Where the finger landed, while it may still tap, swipe a row or drag the content.
    std::optional<CGPoint> tapStart_;
    std::optional<CGPoint> swipeStart_;
    std::shared_ptr<UIView> revealed_;
    std::optional<IndexPath> revealedRow_;
    // How far the swiped row's cell has slid aside for its buttons (negative: to the left).
    CGFloat revealedShift_ = 0;
    // The cell under a finger that may still tap it.
    std::weak_ptr<UITableViewCell> pressed_;
    void press(std::optional<CGPoint> at);
};
