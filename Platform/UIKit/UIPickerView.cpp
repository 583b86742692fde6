#include "Platform/UIKit/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UITouch.h"

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
    veltra::checkOnMainThread();
    dataSource_ = std::move(dataSource);
    reloadAllComponents();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
    veltra::checkOnMainThread();
    delegate_ = std::move(delegate);
    setNeedsDisplay();
}

int UIPickerView::numberOfRows(int component) const {
    veltra::checkOnMainThread();
    return component >= 0 && component < numberOfComponents() ? rows_[component] : 0;
}

void UIPickerView::reloadAllComponents() {
    veltra::checkOnMainThread();
    auto source = dataSource();
    const int components = source ? std::max(source->numberOfComponents(*this), 0) : 0;
    rows_.assign(components, 0);
    selected_.resize(components, 0);
    for (int component = 0; component < components; ++component)
        reloadComponent(component);
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(int component) {
    veltra::checkOnMainThread();
    if (component < 0 || component >= numberOfComponents())
        return;
    auto source = dataSource();
    rows_[component] = source ? std::max(source->numberOfRows(*this, component), 0) : 0;
    selected_[component] = std::clamp(selected_[component], 0, std::max(rows_[component] - 1, 0));
    setNeedsDisplay();
}

int UIPickerView::selectedRow(int component) const {
    veltra::checkOnMainThread();
    if (component < 0 || component >= numberOfComponents() || rows_[component] == 0)
        return -1;
    return selected_[component];
}

void UIPickerView::selectRow(int row, int component, bool animated) {
    veltra::checkOnMainThread();
    (void)animated;
    if (component < 0 || component >= numberOfComponents())
        return;
    selected_[component] = std::clamp(row, 0, std::max(rows_[component] - 1, 0));
    setNeedsDisplay();
}

std::optional<std::string> UIPickerView::title(int row, int component) {
    veltra::checkOnMainThread();
    auto delegate = this->delegate();
    return delegate ? delegate->titleForRow(*this, row, component) : std::nullopt;
}

void UIPickerView::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (touches.empty() || numberOfComponents() == 0)
        return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!pointInside(point))
        return;
    const CGFloat width = bounds().size.width / CGFloat(numberOfComponents());
    const int component = std::clamp(static_cast<int>(point.x / std::max<CGFloat>(width, 1)), 0,
                                     numberOfComponents() - 1);
    if (rows_[component] == 0)
        return;
    const CGFloat offset = (point.y - bounds().size.height / 2) / rowHeight;
    const int row = std::clamp(selected_[component] + static_cast<int>(std::lround(offset)), 0,
                               rows_[component] - 1);
    if (row == selected_[component])
        return;
    selectRow(row, component, true);
    if (auto delegate = this->delegate())
        delegate->didSelectRow(*this, row, component);
}
