/*
 * Starts and ends a search, keeping the bar's Cancel button and the navigation bar's layout in
 * step with the active flag.
 */
#include "Platform/UIKit/UISearchController.h"

#include "Platform/Foundation/MainThread.h"

void UISearchController::setActive(bool active) {
    veltra::checkOnMainThread();
    active_ = active;
    if (active) {
        // Held weakly: the bar lives as long as its controller.
        std::weak_ptr<UISearchController> weak =
            std::static_pointer_cast<UISearchController>(shared_from_this());
        // Installed on activation, not in the constructor, where shared_from_this() has no owner
        // yet; a tap while inactive does nothing.
        searchBar_->setCancelAction([weak] {
            if (auto self = weak.lock(); self && self->isActive())
                self->cancelSearch();
        });
    }
    if (automaticallyShowsCancelButton_)
        searchBar_->setShowsCancelButton(active, true);
    relayOutNavigationBar();
}

void UISearchController::cancelSearch() {
    veltra::checkOnMainThread();
    const auto& field = searchBar_->searchTextField();
    field->setText("");
    field->resignFirstResponder();
    setActive(false);
}
