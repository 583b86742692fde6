/*
 * Builds the menu that slides up over the screen and fills its table. The table lies in a clipping
 * container, and its top constraint alone decides whether it is seen: 0 shows it, and the hidden
 * offset pushes it down. Rows come from the data source, while the delegate receives the chosen
 * row and supplies the tab bar whose height enters the offset. Both are held weakly. Views are
 * created through the factory methods, which finish the setup the other methods rely on.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MoreMenuView.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

std::shared_ptr<MenuCellContentView> MenuCellContentView::loadFromNib() {
    auto view = std::make_shared<MenuCellContentView>();
    view->iconView_ = UIImageView::make();
    view->nameLabel_ = UILabel::make();
    view->addSubview(view->iconView_);
    view->addSubview(view->nameLabel_);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The nib's layout: the icon at the leading edge, the name after it, both centred.
    view->iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->iconView_->setContentMode(UIViewContentMode::scaleAspectFit);
    view->nameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The name starts at 16 + 24 + 16 = 56 points from the leading edge. Its trailing constraint
    // is only an upper limit, so a short name keeps its own width and a long one stops 16 points
    // before the edge.
    NSLayoutConstraint::activate({
        view->iconView_->leadingAnchor().constraintEqualTo(view->leadingAnchor(), 16),
        view->iconView_->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
        view->iconView_->widthAnchor().constraintEqualToConstant(24),
        view->iconView_->heightAnchor().constraintEqualToConstant(24),
        view->nameLabel_->leadingAnchor().constraintEqualTo(view->iconView_->trailingAnchor(), 16),
        view->nameLabel_->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
        view->nameLabel_->trailingAnchor().constraintLessThanOrEqualTo(view->trailingAnchor(), -16),
    });
    return view;
}

void MenuCellContentView::configure(const std::string& title,
                                    const std::shared_ptr<UIImage>& image) {
    veltra::checkOnMainThread();
    // Both subviews are created in loadFromNib, so a view constructed in any other way fails here.
    VKTPrecondition(iconView_ && nameLabel_, "MenuCellContentView outlets are not connected");
    // A template image: the icon takes the cell's tint colour.
    iconView_->setImage(image);
    nameLabel_->setText(title);
}

MenuTableViewCell::MenuTableViewCell(Style style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      dataView_(MenuCellContentView::loadFromNib()) {
    veltra::checkOnMainThread();
    contentView()->addSubview(dataView_);
    // Pinned only after the content has been added to the cell, as the constraints need the two
    // views in one hierarchy.
    pinEdges(dataView_, contentView());
}

std::shared_ptr<MoreMenuView> MoreMenuView::make(std::weak_ptr<MoreMenuDataSource> dataSource,
                                                 std::weak_ptr<MoreMenuDelegate> delegate) {
    auto view = std::make_shared<MoreMenuView>();
    view->menuContainer_ = UIView::make();
    // In the hidden position the table, as tall as the container, reaches past its lower edge, and
    // clipping keeps that part from being drawn.
    view->menuContainer_->setClipsToBounds(true);
    view->menuContainer_->setBackgroundColor(UIColor::clearColor());
    view->menuTable_ = UITableView::make();
    view->dataSource_ = std::move(dataSource);
    // The delegate must be set before setupTable, which already asks hiddenOffset for the starting
    // position and so needs the tab bar's height.
    view->delegate_ = std::move(delegate);
    view->setupContainer();
    view->setupTable();
    return view;
}

// With a window 844 points high and a tab bar of 83, the offset is 761. Without a delegate or a
// tab bar controller the bar counts as 0, and the offset is the whole window height.
CGFloat MoreMenuView::hiddenOffset() const {
    auto delegate = delegate_.lock();
    auto tabs = delegate ? delegate->moreMenuTabBarController() : nullptr;
    const CGFloat tabBarHeight = tabs ? tabs->tabBar()->frame().size.height : 0;
    return windowHeight() - tabBarHeight;
}

void MoreMenuView::setupContainer() {
    menuContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(menuContainer_);
    pinEdges(menuContainer_, std::static_pointer_cast<UIView>(shared_from_this()));
}

void MoreMenuView::setupTable() {
    menuTable_->setTranslatesAutoresizingMaskIntoConstraints(false);
    menuContainer_->addSubview(menuTable_);
    // Starts at the hidden offset, so the menu is out of view until animate is called with true.
    // The constraint is kept because animate moves the table through it.
    menuTopConstraint_ = menuTable_->topAnchor().constraintEqualTo(
        safeAreaLayoutGuide().topAnchor(), hiddenOffset());
    NSLayoutConstraint::activate({
        menuTable_->leadingAnchor().constraintEqualTo(menuContainer_->leadingAnchor()),
        menuTable_->trailingAnchor().constraintEqualTo(menuContainer_->trailingAnchor()),
        menuTable_->heightAnchor().constraintEqualTo(menuContainer_->heightAnchor()),
        menuTopConstraint_,
    });
    // Both identifiers must be registered, since cellForRow picks one of them for each row.
    menuTable_->registerCell<InactiveMoreMenuTableViewCell>(inactiveCellId);
    menuTable_->registerCell<ActiveMoreMenuTableViewCell>(activeCellId);
    auto self = std::static_pointer_cast<MoreMenuView>(shared_from_this());
    menuTable_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    menuTable_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    menuTable_->setBounces(false);
    menuTable_->setTableFooterView(UIView::make());
    menuTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
}

void MoreMenuView::animate(bool show, std::function<void()> completion) {
    veltra::checkOnMainThread();
    if (menuTopConstraint_)
        menuTopConstraint_->setConstant(show ? 0 : hiddenOffset());
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animate(
        animationDuration,
        [weak] {
            if (auto self = weak.lock())
                self->layoutIfNeeded();
        },
        [completion = std::move(completion)](bool) {
            // Runs whether or not the animation finished, and even if the view has gone, since the
            // block does not depend on it. An empty completion is allowed.
            if (completion)
                completion();
        });
}

std::size_t MoreMenuView::numberOfRows(UITableView&) {
    veltra::checkOnMainThread();
    auto source = dataSource_.lock();
    // A data source that is gone gives an empty table, so no cells are requested, whereas
    // cellForRow treats its absence as an error.
    return source ? source->numberOfMoreMenuRows() : 0;
}

std::shared_ptr<UITableViewCell> MoreMenuView::cellForRow(UITableView& tableView, std::size_t row) {
    veltra::checkOnMainThread();
    auto source = dataSource_.lock();
    VKTPrecondition(source != nullptr, "Invalid More Menu configuration");
    const auto content = source->moreMenuRow(row);
    // The cast needs both registered cell classes to derive from MenuTableViewCell. A cell of
    // another type becomes null and fails the check below.
    auto cell = std::dynamic_pointer_cast<MenuTableViewCell>(
        tableView.dequeueReusableCell(content.isActive ? activeCellId : inactiveCellId));
    VKTPrecondition(cell != nullptr,
                    "Unable to instantiate cell for UITableView inside MenuViewController!");
    cell->setAccessibilityLabel(content.title);
    cell->dataView()->configure(content.title, content.image);
    return cell;
}

CGFloat MoreMenuView::heightForRow(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    return cellHeight;
}

// Passes on the same row index that the data source was asked about. The menu does not close
// itself here; that is left to the delegate.
void MoreMenuView::didSelectRow(UITableView&, std::size_t row) {
    veltra::checkOnMainThread();
    if (auto delegate = delegate_.lock())
        delegate->moreMenuDidChooseRow(row);
}
