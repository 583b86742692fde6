/*
 * Draws a case's tabs as a horizontal strip of cells with a selection bar that follows the pages
 * below. A tap goes to the delegate and changes nothing here; the selection moves when
 * `setSelectedItem` is called, which records the index path that both the cells and the bar are
 * matched against. While the user drags the pages, `tabsContainerDidScroll` turns their offset
 * into a signed progress towards a neighbouring tab. `updateVisibleTabs` is where the bar gets its
 * place, from the frames of laid-out cells, so the strip has to be laid out first and several
 * callers wait one main-queue turn.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"

#include <atomic>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// The counter is raised before it is read, so the first identifier is "tab-1". Being atomic, it
// gives distinct values even to items made on different threads.
std::string nextTabIdentifier() {
    static std::atomic<unsigned> counter{0};
    return "tab-" + std::to_string(++counter);
}

constexpr CGFloat errorMarkSide = 16;
constexpr const char* caseTabReuseIdentifier = "CaseTabView";

bool caseTabsRightToLeft() {
    return UIApplication::shared()->userInterfaceLayoutDirection() ==
           UIUserInterfaceLayoutDirection::rightToLeft;
}

}  // namespace

// Each item takes a fresh uuid, so two tabs with the same title remain distinguishable.
CaseTabItem::CaseTabItem(std::string title, bool hasError)
    : title(std::move(title)), hasError(hasError), uuid_(nextTabIdentifier()) {}

CaseTabView::CaseTabView(CGRect frame) : UICollectionViewCell(frame) {}

// Recognises the mark by its position: `setTitleWithErrorMark` puts the attachment in front of the
// title, so it is found at 0. An attachment further into the text does not count.
bool CaseTabView::hasErrorMark() const {
    veltra::checkOnMainThread();
    const auto& text = titleLabel_->attributedText();
    if (!text)
        return false;
    const auto attachments = text->attachments();
    return !attachments.empty() && attachments.front().first == 0;
}

void CaseTabView::configure(const CaseTabItem& item) {
    veltra::checkOnMainThread();
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // The mark's place on the line follows the font the title is drawn in.
    applyAppearance();
    if (item.hasError)
        setTitleWithErrorMark(item.title);
    else
        titleLabel_->setText(item.title);
    // A reused cell is configured again for another tab. Its label is already in place by then,
    // and going on would stack a second set of constraints on the first.
    if (titleLabel_->superview())
        return;
    const auto& content = contentView();
    const CGFloat inset = titleInset();
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(titleLabel_);
    // The trailing constraint runs from the content to the label, so both constants are the same
    // positive inset and `setConfiguration` can write one value to the two of them.
    labelConstraints_ = {
        titleLabel_->leadingAnchor().constraintEqualTo(content->leadingAnchor(), inset),
        content->trailingAnchor().constraintEqualTo(titleLabel_->trailingAnchor(), inset),
    };
    NSLayoutConstraint::activate(labelConstraints_);
    NSLayoutConstraint::activate({
        titleLabel_->topAnchor().constraintEqualTo(content->topAnchor()),
        titleLabel_->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
    });
}

void CaseTabView::setTitleWithErrorMark(const std::string& title) {
    veltra::checkOnMainThread();
    const auto& field = MobileTheme::current()->formField;
    // The vertical origin is the mark's side less the line height: with a line of 20 points it is
    // 16 - 20 = -4, which drops the mark 4 points below the baseline.
    NSTextAttachment mark{imageWithVeltraIcon(field.errorIconName, {errorMarkSide, errorMarkSide},
                                              field.requiredColor),
                          CGRect::make(0, errorMarkSide - UILabel::lineHeight(*titleLabel_->font()),
                                       errorMarkSide, errorMarkSide)};
    NSAttributedString text = NSAttributedString::withAttachment(std::move(mark));
    text.append(NSAttributedString(" " + title));
    titleLabel_->setAttributedText(std::move(text));
}

// May come before or after `configure`. Before it, `labelConstraints_` is empty and the loop does
// nothing; `configure` then reads the inset itself.
void CaseTabView::setConfiguration(std::optional<Configuration> configuration) {
    veltra::checkOnMainThread();
    configuration_ = std::move(configuration);
    applyAppearance();
    for (const auto& constraint : labelConstraints_)
        constraint->setConstant(titleInset());
    setNeedsLayout();
}

void CaseTabView::applyAppearance() {
    veltra::checkOnMainThread();
    // Without a configuration the label keeps the font and colour it has.
    if (!configuration_)
        return;
    titleLabel_->setTextColor(active_ ? configuration_->activeColor : configuration_->passiveColor);
    titleLabel_->setFont(active_ ? configuration_->activeFont : configuration_->passiveFont);
}

void CaseTabSwitcherViewFlowLayout::prepare() {
    veltra::checkOnMainThread();
    setScrollDirection(UICollectionViewScrollDirection::horizontal);
    // With automatic sizing a cell's width comes from its own constraints, so the title and its
    // two insets decide how wide a tab is.
    setEstimatedItemSize(UICollectionViewFlowLayout::automaticSize());
}

// The switcher has to be owned by a shared pointer before it can be handed over as data source and
// delegate, which is why this wiring is done here and not in a constructor.
std::shared_ptr<CaseTabSwitcherView> CaseTabSwitcherView::make() {
    auto switcher = std::make_shared<CaseTabSwitcherView>();
    auto collection = UICollectionView::make(std::make_shared<CaseTabSwitcherViewFlowLayout>());
    switcher->collectionView_ = collection;
    collection->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(switcher));
    collection->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(switcher));
    collection->registerCell<CaseTabView>(caseTabReuseIdentifier);
    collection->setBackgroundColor(UIColor::clearColor());
    // A status-bar tap belongs to the screen's vertical scroll view; a second candidate would
    // leave both where they are.
    collection->setScrollsToTop(false);
    UIEdgeInsets insets = collection->contentInset();
    insets.bottom = 2;
    collection->setContentInset(insets);
    ::addSubview(*switcher, collection, {}, {}, Constraint::allEdges());
    ::addSubview(*switcher, switcher->bottomBar_, {}, 1,
                 {Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)});
    auto& bar = *switcher->selectionBar_;
    // These two constants are all that moves the bar; `updateVisibleTabs` rewrites them. The width
    // starts at 0, so no bar shows until a selected cell has been measured.
    switcher->selectionBarLeft_ = bar.leadingAnchor().constraintEqualTo(switcher->leadingAnchor());
    switcher->selectionBarWidth_ = bar.widthAnchor().constraintEqualToConstant(0);
    ::addSubview(*switcher, switcher->selectionBar_, {}, 2,
                 {Constraint::equal(NSLayoutAttribute::bottom)},
                 {switcher->selectionBarLeft_, switcher->selectionBarWidth_});
    switcher->setAccessibilityIdentifier("vka_case_tab_switcher");
    return switcher;
}

void CaseTabSwitcherView::setTintColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    UIView::setTintColor(color);
    selectionBar_->setBackgroundColor(std::move(color));
}

UIColor CaseTabSwitcherView::bottomBarColor() const {
    veltra::checkOnMainThread();
    return bottomBar_->backgroundColor().value_or(UIColor::clearColor());
}

// Holds the cells on screen only, in the order the collection view returns them, so a position in
// this vector is not a tab index.
std::vector<std::shared_ptr<CaseTabView>> CaseTabSwitcherView::tabs() const {
    veltra::checkOnMainThread();
    std::vector<std::shared_ptr<CaseTabView>> tabs;
    for (const auto& cell : collectionView_->visibleCells())
        if (auto tab = std::dynamic_pointer_cast<CaseTabView>(cell))
            tabs.push_back(std::move(tab));
    return tabs;
}

void CaseTabSwitcherView::reloadTabs() {
    veltra::checkOnMainThread();
    collectionView_->reloadData();
    std::weak_ptr<CaseTabSwitcherView> weak =
        std::static_pointer_cast<CaseTabSwitcherView>(shared_from_this());
    // Reloaded cells get their frames in a later layout pass, so the bar is measured on the next
    // main-queue turn. The weak pointer lets the switcher go away in the meantime.
    DispatchQueue::main()->async([weak] {
        if (auto switcher = weak.lock())
            switcher->updateVisibleTabs();
    });
}

std::size_t CaseTabSwitcherView::numberOfItemsInSection(UICollectionView&, std::size_t) {
    veltra::checkOnMainThread();
    return items_.size();
}

std::shared_ptr<UICollectionViewCell> CaseTabSwitcherView::cellForItemAt(
    UICollectionView& collectionView, IndexPath path) {
    veltra::checkOnMainThread();
    auto tab = std::dynamic_pointer_cast<CaseTabView>(
        collectionView.dequeueReusableCell(caseTabReuseIdentifier, path));
    if (!tab)
        veltra::preconditionFailure(
            "Unable to instantiate cell for UICollectionView inside CaseTabSwitcherView!");
    tab->configure(*items_[path.item()]);
    tab->setAccessibilityIdentifier("vka_tab_" + std::to_string(path.item()));
    // Set on every dequeue, because a reused cell still carries the state of the tab it showed
    // before.
    tab->setActive(path == lastSelectedIndexPath_);
    return tab;
}

void CaseTabSwitcherView::didSelectItemAt(UICollectionView&, IndexPath path) {
    veltra::checkOnMainThread();
    tapTab(path.item());
}

void CaseTabSwitcherView::tapTab(std::size_t index) {
    veltra::checkOnMainThread();
    if (auto delegate = this->delegate())
        delegate->tabSwitcherDidSelectTabAt(*this, index);
}

void CaseTabSwitcherView::setSelectedItem(std::weak_ptr<CaseTabItem> item) {
    veltra::checkOnMainThread();
    selectedItem_ = std::move(item);
    const auto selected = selectedItem();
    // An expired item, or one that is not in `items_`, falls back to index 0.
    std::size_t index = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (selected && items_[i] == selected) {
            index = i;
            break;
        }
    }
    lastSelectedIndexPath_ = IndexPath::forItem(index, 0);
    const double old = std::exchange(partialScrollProgress_, 0);
    // After a partial swipe the bar stands between two tabs. With the progress back at 0 it is put
    // under the new selection at once, ahead of the animation.
    if (old != 0) {
        updateVisibleTabs();
        layOutNow();
    }
    postSelectionAnimation_ = true;
    animateSelection();
}

void CaseTabSwitcherView::animateSelection() {
    const auto parent = superview();
    // Without a placed parent or visible cells there is nothing to measure or scroll.
    // `didMoveToWindow` starts another attempt once the switcher is in a window.
    if (!parent || parent->frame() == CGRectZero || collectionView_->visibleCells().empty())
        return;
    std::weak_ptr<CaseTabSwitcherView> weak =
        std::static_pointer_cast<CaseTabSwitcherView>(shared_from_this());
    UIView::animate(0.25, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->collectionView_->scrollToItemAt(
            self->lastSelectedIndexPath_, UICollectionView::ScrollPosition::centeredHorizontally,
            true);
        self->updateVisibleTabs();
        // Laying out inside the animation block is what makes the new constraint constants animate
        // instead of jumping at the next layout pass.
        self->layOutNow();
    });
}

void CaseTabSwitcherView::updateVisibleTabs() {
    veltra::checkOnMainThread();
    // Stops re-entry: a scroll or layout callback arriving during the update returns here instead
    // of starting a second pass.
    if (std::exchange(updatingTabs_, true))
        return;
    const auto& collection = *collectionView_;
    for (const auto& tab : tabs()) {
        const auto path = collection.indexPathForCell(*tab);
        const bool active = path == lastSelectedIndexPath_;
        tab->setActive(active);
        if (!active)
            continue;
        const CGRect cell = tab->frame();
        CGFloat widthDelta = 0, offsetDelta = 0;
        if (!postSelectionAnimation_) {
            const double progress = partialScrollProgress_;
            std::optional<IndexPath> neighbour;
            if (progress >= 0)
                neighbour = IndexPath::forItem(path->item() + 1, path->section);
            else if (path->item() > 0)
                neighbour = IndexPath::forItem(path->item() - 1, path->section);
            // A neighbour that does not exist or is off screen has no cell; both deltas then stay
            // 0 and the bar keeps to the selected tab.
            if (const auto next = neighbour ? collection.cellForItemAt(*neighbour) : nullptr) {
                const CGRect other = next->frame();
                // Example: the selected cell is at x 100 and 80 wide, the next at x 180 and 120
                // wide, progress 0.25. The width grows by 40 * 0.25 = 10 and the place shifts by
                // 0.25 * 80 = 20, giving a bar at 120 that is 90 wide. A negative progress shifts
                // it the other way.
                widthDelta = (other.size.width - cell.size.width) * CGFloat(std::abs(progress));
                offsetDelta = CGFloat(progress) * std::abs(cell.origin.x - other.origin.x);
            }
        }
        // The cell's frame in the switcher: the strip's place less its scrolled offset.
        const CGFloat x = collection.frame().origin.x + cell.origin.x -
                          collection.contentOffset().x + offsetDelta;
        const CGFloat width = cell.size.width + widthDelta;
        // The bar's leading edge is its right one in a right-to-left layout.
        const CGFloat leading = caseTabsRightToLeft() ? bounds().size.width - x - width : x;
        // `layoutSubviews` calls this method, so asking for layout when nothing changed would make
        // each pass request another.
        if (selectionBarLeft_->constant() != leading || selectionBarWidth_->constant() != width) {
            selectionBarLeft_->setConstant(leading);
            selectionBarWidth_->setConstant(width);
            setNeedsLayout();
        }
    }
    updatingTabs_ = false;
}

void CaseTabSwitcherView::tabsContainerDidScroll(UIScrollView& scrollView) {
    veltra::checkOnMainThread();
    // A drag switches the bar to following the pages, and it goes on doing so while they settle
    // after release. `setSelectedItem` switches it off again, so scrolling that follows a
    // selection does not pull the bar away.
    if (scrollView.isDragging())
        postSelectionAnimation_ = false;
    const double width = scrollView.frame().size.width;
    const double position = scrollView.contentOffset().x / width;
    double whole = position, fraction = 0;
    // A width of 0 makes the position infinite or NaN. The fraction then stays 0, which keeps NaN
    // out of the progress.
    if (std::isfinite(position)) {
        whole = std::trunc(position);
        fraction = position - whole;
    }
    const auto selected = lastSelectedIndexPath_.item();
    // Signed, so that an empty strip gives -1 and not a huge unsigned number.
    const auto last = static_cast<long>(items_.size()) - 1;
    if (selected == 0 && whole <= 0)
        return;
    double progress = 0;
    if (static_cast<long>(selected) == last) {
        if (whole > 0)
            return;
        progress = fraction - 1;
    } else {
        // Position 1 is the selected page at rest. With pages 400 wide, offset 500 is position
        // 1.25 and progress 0.25 towards the next tab; offset 300 is 0.75 and progress -0.25
        // towards the previous one.
        progress = whole > 0 ? fraction : fraction - 1;
    }
    // At width 400, offset 800 is position 2, whose fraction is 0 just as at rest. A last progress
    // above 0.5 tells the two apart.
    if (progress == 0 && partialScrollProgress_ > 0.5) {
        // The page arrived at the next tab: the bar stays under it until the owner selects it.
        if (std::exchange(partialScrollProgress_, 1.0) == 1.0)
            return;
    } else if (std::exchange(partialScrollProgress_, progress) == progress) {
        return;
    }
    updateVisibleTabs();
    layOutNow();
}

void CaseTabSwitcherView::scrollViewDidScroll(UIScrollView&) {
    veltra::checkOnMainThread();
    // Scrolling the strip moves its cells but not the bar, which lies outside the collection view
    // and has to be placed again.
    updateVisibleTabs();
}

void CaseTabSwitcherView::scrollViewDidEndScrollingAnimation(UIScrollView&) {
    veltra::checkOnMainThread();
    updateVisibleTabs();
}

void CaseTabSwitcherView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIView::layoutSubviews();
    // The strip places its tabs at its new size before the bar follows them.
    collectionView_->layoutSubviews();
    updateVisibleTabs();
}

void CaseTabSwitcherView::layOutNow() {
    setNeedsLayout();
    layoutIfNeeded();
}

void CaseTabSwitcherView::didMoveToWindow() {
    veltra::checkOnMainThread();
    UIView::didMoveToWindow();
    // Also called when the view leaves its window, where there is nothing to animate.
    if (!window())
        return;
    std::weak_ptr<CaseTabSwitcherView> weak =
        std::static_pointer_cast<CaseTabSwitcherView>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto switcher = weak.lock())
            switcher->animateSelection();
    });
}
