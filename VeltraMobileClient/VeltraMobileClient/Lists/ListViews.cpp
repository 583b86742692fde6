/*
 * Static factories build each view first and attach its subviews afterwards, so a caller gets a
 * view with its hierarchy already in place.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListViews.h"

#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"

std::shared_ptr<DefaultListCellView> DefaultListCellView::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<DefaultListCellView>(std::move(reuseIdentifier));
    cell->addSubview(cell->contentView());
    // Both labels go into the content view, not the cell itself, so they move with it.
    cell->contentView()->addSubview(cell->titleLabel_);
    cell->contentView()->addSubview(cell->descriptionLabel_);
    return cell;
}

std::shared_ptr<RecordListValueView> RecordListValueView::make() {
    auto view = std::make_shared<RecordListValueView>();
    view->linkButton_ = std::make_shared<LinkButton>();
    view->addSubview(view->linkButton_);
    return view;
}

std::shared_ptr<RecordListView> RecordListView::make() {
    auto view = std::make_shared<RecordListView>();
    view->searchBar_ = SearchBar::make();
    view->tableView_ = UITableView::make();
    applySearchTheme(*view->searchBar_);
    // Later subviews lie in front: where the two overlap, the table covers the search bar.
    view->addSubview(view->searchBar_);
    view->addSubview(view->tableView_);
    return view;
}
