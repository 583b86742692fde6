#include "Platform/UIKit/UITableView.h"

#include "Platform/Foundation/SequenceChecker.h"

UITableViewCell::UITableViewCell(Style, std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(UIView::make()) {}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& identifier) {
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        return nullptr;
    auto cell = factory->second(identifier);
    if (cell && cell->contentView()->superview().get() != cell.get())
        cell->addSubview(cell->contentView());
    return cell;
}

void UITableView::reloadData() {
    veltra::dcheckOnMainThread();
    ++reloads_;
    for (const auto& cell : cells_)
        cell->removeFromSuperview();
    cells_.clear();
    heights_.clear();
    auto source = dataSource_.lock();
    if (!source)
        return;
    auto delegate = delegate_.lock();
    const auto rows = source->numberOfRows(*this);
    for (std::size_t row = 0; row < rows; ++row) {
        auto cell = source->cellForRow(*this, row);
        heights_.push_back(delegate ? delegate->heightForRow(*this, row) : 44);
        if (cell)
            addSubview(cell);
        cells_.push_back(std::move(cell));
    }
}

void UITableView::tapRow(std::size_t row) {
    veltra::dcheckOnMainThread();
    if (row >= cells_.size())
        return;
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        if (cells_[index])
            cells_[index]->setSelected(index == row);
    }
    if (auto delegate = delegate_.lock())
        delegate->didSelectRow(*this, row);
}
