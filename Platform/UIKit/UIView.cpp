#include "Platform/UIKit/UIView.h"

#include <fmt/format.h>

#include <algorithm>

#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIWindow.h"

UIView::UIView(CGRect frame) : frame_(frame) {}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    veltra::precondition(view != nullptr && view.get() != this, "A view cannot contain itself");
    veltra::precondition(!isDescendant(*view), "A view cannot contain one of its ancestors");
    view->removeFromSuperview();
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
    subviews_.push_back(std::move(view));
}

void UIView::removeFromSuperview() {
    auto parent = superview_.lock();
    superview_.reset();
    if (!parent)
        return;
    std::erase_if(parent->subviews_, [this](const auto& view) { return view.get() == this; });
}

bool UIView::isDescendant(const UIView& ancestor) const {
    for (auto view = superview(); view; view = view->superview()) {
        if (view.get() == &ancestor)
            return true;
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() {
    std::shared_ptr<UIView> root = std::static_pointer_cast<UIView>(shared_from_this());
    while (auto parent = root->superview())
        root = std::move(parent);
    return std::dynamic_pointer_cast<UIWindow>(root);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    if (auto owner = owner_.lock())
        return owner;
    return superview();
}

std::shared_ptr<UIView> UIView::viewWithAccessibilityIdentifier(std::string_view identifier) {
    if (accessibilityIdentifier_ == identifier)
        return std::static_pointer_cast<UIView>(shared_from_this());
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithAccessibilityIdentifier(identifier))
            return found;
    }
    return nullptr;
}

std::string UIView::treeDescription() const {
    std::string text;
    auto describe = [&text](const UIView& view, int depth, const auto& self) -> void {
        text += fmt::format("{:{}}{} ({}, {}, {}, {})", "", depth * 2, view.kind(),
                            view.frame_.origin.x, view.frame_.origin.y, view.frame_.size.width,
                            view.frame_.size.height);
        if (!view.accessibilityIdentifier_.empty())
            text += " id=" + view.accessibilityIdentifier_;
        if (view.hidden_)
            text += " hidden";
        if (view.alpha_ != 1)
            text += fmt::format(" alpha={}", view.alpha_);
        text += '\n';
        for (const auto& subview : view.subviews_)
            self(*subview, depth + 1, self);
    };
    describe(*this, 0, describe);
    return text;
}
