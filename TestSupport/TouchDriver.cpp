#include "TestSupport/TouchDriver.h"

#include <gtest/gtest.h>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/WindowTouches.h"

namespace TouchDriver {

namespace {

std::shared_ptr<UIView> search(const std::shared_ptr<UIView>& view, const std::string& name) {
    if (view->isHidden() || view->alpha() <= 0)
        return nullptr;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = search(*it, name))
            return found;
    }
    if (view->accessibilityIdentifier() == name)
        return view;
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == name)
        return view;
    return nullptr;
}

}  // namespace

std::shared_ptr<UIView> findView(UIWindow& window, const std::string& name) {
    window.layoutIfNeeded();
    return search(std::static_pointer_cast<UIView>(window.shared_from_this()), name);
}

bool tap(UIWindow& window, const std::string& name) {
    auto view = findView(window, name);
    if (!view) {
        ADD_FAILURE() << "no view \"" << name << "\" is shown";
        return false;
    }
    tapView(window, *view);
    return true;
}

}  // namespace TouchDriver
