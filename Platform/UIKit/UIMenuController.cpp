/*
 * Holds the state of one shared edit menu and one shared pasteboard, and draws nothing. showMenu()
 * replaces target, anchor and actions together, choose() runs an action from that list, and
 * hideMenu() drops the list.
 */
#include "Platform/UIKit/UIMenuController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"

UIMenuController& UIMenuController::shared() {
    static UIMenuController menu;
    return menu;
}

void UIMenuController::showMenu(const std::shared_ptr<UIView>& view, CGRect rect,
                                std::vector<UIMenuAction> actions) {
    veltra::checkOnMainThread();
    visible_ = true;
    target_ = view;
    anchor_ = rect;
    actions_ = std::move(actions);
}

void UIMenuController::hideMenu() {
    veltra::checkOnMainThread();
    visible_ = false;
    target_.reset();
    actions_.clear();
}

std::vector<std::string> UIMenuController::offeredSelectors() const {
    veltra::checkOnMainThread();
    std::vector<std::string> selectors;
    for (const auto& action : actions_)
        selectors.push_back(action.selector);
    return selectors;
}

// With duplicate selectors the first one offered wins. An action without a function still counts
// as chosen, and the menu stays visible unless the action hides it.
bool UIMenuController::choose(const std::string& selector) {
    veltra::checkOnMainThread();
    if (!visible_)
        return false;
    for (const auto& action : actions_) {
        if (action.selector == selector) {
            // A copy: the action may hide the menu, which clears the list.
            const auto perform = action.perform;
            if (perform)
                perform();
            return true;
        }
    }
    return false;
}

UIPasteboard& UIPasteboard::general() {
    static UIPasteboard pasteboard;
    return pasteboard;
}
