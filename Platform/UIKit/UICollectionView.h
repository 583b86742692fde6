#pragma once
// Collections of items laid out by a flow layout in one horizontal row: cells registered by reuse
// identifier, items from a data source, sizes fixed or measured from the cells' constraints,
// selection and scrolling through a delegate. Only the items the bounds show have cells: an item
// that scrolls out gives its cell back to a reuse queue, from which the next item to show
// dequeues it. A tap on an item selects it; a finger's drag scrolls the row. Main thread only.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/UIScrollView.h"

class UICollectionView;

class UICollectionViewCell : public UIView {
  public:
    explicit UICollectionViewCell(CGRect frame = CGRectZero);
    std::string kind() const override { return "UICollectionViewCell"; }

    // The identifier the cell was dequeued under.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    // Before the collection hands a queued cell out again.
    virtual void prepareForReuse() { selected_ = false; }
    // The content view fills the cell.
    void layoutSubviews() override;

  private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    bool selected_ = false;
};

enum class UICollectionViewScrollDirection { vertical, horizontal };

// Places the items one after the other along the row, `minimumLineSpacing` apart, inside each
// section's inset. Subclasses set their properties in prepare(), which runs before each pass.
class UICollectionViewFlowLayout {
  public:
    virtual ~UICollectionViewFlowLayout() = default;
    static std::shared_ptr<UICollectionViewFlowLayout> make() {
        return std::make_shared<UICollectionViewFlowLayout>();
    }
    // An estimated size of this value lets each cell size itself.
    static constexpr CGSize automaticSize() { return {-1, -1}; }

    virtual void prepare() {}
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection direction) {
        scrollDirection_ = direction;
    }
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size) { itemSize_ = size; }
    // Zero: every item has itemSize. Automatic: a cell takes the row's height and the width its
    // constraints fit, measured as it shows; until then it counts with itemSize's width.
    CGSize estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(CGSize size) { estimatedItemSize_ = size; }
    bool selfSizes() const { return estimatedItemSize_ != CGSize{}; }
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing) { minimumLineSpacing_ = spacing; }
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing) { minimumInteritemSpacing_ = spacing; }
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets insets) { sectionInset_ = insets; }
    // True mirrors the row in a right-to-left layout.
    virtual bool flipsHorizontallyInOppositeLayoutDirection() const { return false; }
    // Whether a cell's measured size makes the layout place the items again.
    virtual bool shouldInvalidateLayout(CGSize preferred, CGSize current) const {
        return preferred != current;
    }

  private:
    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::vertical;
    CGSize itemSize_{50, 50};
    CGSize estimatedItemSize_{};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_;
};

class UICollectionViewDataSource {
  public:
    virtual ~UICollectionViewDataSource() = default;
    virtual std::size_t numberOfSections(UICollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual std::size_t numberOfItemsInSection(UICollectionView& collectionView,
                                               std::size_t section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                                IndexPath path) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
  public:
    virtual bool shouldSelectItemAt(UICollectionView& collectionView, IndexPath path) {
        (void)collectionView, (void)path;
        return true;
    }
    virtual void didSelectItemAt(UICollectionView& collectionView, IndexPath path) {
        (void)collectionView, (void)path;
    }
};

class UICollectionView : public UIScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>()>;

    explicit UICollectionView(std::shared_ptr<UICollectionViewFlowLayout> layout);
    std::string kind() const override { return "UICollectionView"; }
    static std::shared_ptr<UICollectionView> make(
        std::shared_ptr<UICollectionViewFlowLayout> layout) {
        return std::make_shared<UICollectionView>(std::move(layout));
    }
    const std::shared_ptr<UICollectionViewFlowLayout>& collectionViewLayout() const {
        return layout_;
    }

    void registerCell(CellFactory factory, const std::string& identifier) {
        factories_[identifier] = std::move(factory);
    }
    template <class Cell>
    void registerCell(const std::string& identifier) {
        registerCell([] { return std::make_shared<Cell>(CGRectZero); }, identifier);
    }
    // A queued cell of the identifier, else a new one of the class registered for it; null when
    // none is.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                              IndexPath path);
    // How many cells the registered classes made.
    std::size_t cellsMade() const { return cellsMade_; }

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UICollectionViewDataSource> source) {
        dataSource_ = std::move(source);
    }
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }
    // The delegate also hears of the collection's scrolling.
    void setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
        setScrollDelegate(delegate);
        delegate_ = std::move(delegate);
    }

    // Asks the data source again for the sections and their items; the items in view get their
    // cells at once.
    void reloadData();
    std::size_t reloadCount() const { return reloads_; }
    std::size_t numberOfSections() const { return sizes_.size(); }
    std::size_t numberOfItemsInSection(std::size_t section) const {
        return section < sizes_.size() ? sizes_[section].size() : 0;
    }
    // The cells of the items in view, in order.
    const std::vector<std::shared_ptr<UICollectionViewCell>>& visibleCells() const {
        return cells_;
    }
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // The cell of an item in view; null for other items.
    std::shared_ptr<UICollectionViewCell> cellForItemAt(IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const UICollectionViewCell& cell) const;
    // Where the item lies in the content; zero for an item the collection does not have.
    CGRect frameForItemAt(IndexPath path) const;

    enum class ScrollPosition { none, left, centeredHorizontally, right };
    // Moves the content so that the item shows there (as little as needed for none), within the
    // content's bounds.
    void scrollToItemAt(IndexPath path, ScrollPosition position, bool animated);

    const std::vector<IndexPath>& indexPathsForSelectedItems() const { return selected_; }
    // Selects the item alone, without telling the delegate; nothing selects none.
    void selectItemAt(std::optional<IndexPath> path, bool animated, ScrollPosition position);
    void deselectItemAt(IndexPath path, bool animated);
    // The user taps an item (a finger that lifts on the item where it landed, or a test): the
    // delegate may refuse, else the item is selected and the delegate told.
    void tapItemAt(IndexPath path);
    // The item whose cell lies under a point in window coordinates.
    std::optional<IndexPath> indexPathForItemAtWindowPoint(CGPoint point) const;

    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;

    // Places the items along the row, cells for the items in view; the content size follows.
    void layoutSubviews() override;

  private:
    // The frames of every item, from their sizes.
    std::vector<std::vector<CGRect>> frames() const;
    CGFloat rowHeight() const;
    // Cells for the items the bounds show, queued cells for the rest; true when a cell's measured
    // size moved the items.
    bool tile();
    std::shared_ptr<UICollectionViewCell> makeCell(IndexPath path);
    void enqueue(const std::shared_ptr<UICollectionViewCell>& cell);
    bool isItem(IndexPath path) const {
        return path.section < sizes_.size() && path.row < sizes_[path.section].size();
    }
    bool isSelected(IndexPath path) const;

    std::shared_ptr<UICollectionViewFlowLayout> layout_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> queued_;
    std::size_t cellsMade_ = 0;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;
    std::vector<std::vector<CGSize>> sizes_;
    std::vector<std::vector<bool>> measured_;
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> shown_;
    std::vector<std::shared_ptr<UICollectionViewCell>> cells_;
    std::vector<IndexPath> selected_;
    std::size_t reloads_ = 0;
    bool tiling_ = false;
    // Where the finger landed, while it may still tap an item or drag the row.
    std::optional<CGPoint> tapStart_;
};
