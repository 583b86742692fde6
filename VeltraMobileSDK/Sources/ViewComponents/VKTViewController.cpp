/*
 * Supplies a lazily made navigation item, child embedding and a presented flag driven by the
 * appearance callbacks, and puts an overriding frame back at layout.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewController.h"

std::shared_ptr<UINavigationItem> VKTViewController::navigationItem() {
    if (!ownNavigationItem_) {
        ownNavigationItem_ = std::make_shared<UINavigationItem>();
        ownNavigationItem_->setTitle("");
        ownNavigationItem_->setBackButtonDisplayMode(
            UINavigationItem::BackButtonDisplayMode::minimal);
    }
    return ownNavigationItem_;
}

void VKTViewController::embedChildViewController(const std::shared_ptr<UIViewController>& child) {
    // UIKit's containment order: addChild comes before the child's view joins the hierarchy, and
    // didMove after it.
    addChild(child);
    child->view()->setFrame(view()->bounds());
    child->view()->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    view()->addSubview(child->view());
    child->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    setNeedsStatusBarAppearanceUpdate();
}

void VKTViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    isPresented_ = true;
}

void VKTViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    isPresented_ = false;
}

void VKTViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    // Repeated at each layout pass, since a container or autoresizing may have set another frame
    // in between; without an override the frame is left alone.
    if (overriddenFrame_)
        view()->setFrame(*overriddenFrame_);
}
