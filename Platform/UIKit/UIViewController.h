#pragma once
// A view controller: its view, child controllers, and modal presentation. A presented controller
// joins the hierarchy at once; a dismissed one is marked as being dismissed and leaves on a later
// turn of the main queue. Completions of both run on a later turn, as the platform's transitions
// end. Controllers live on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIView.h"

class UIViewController : public UIResponder {
  public:
    UIViewController() = default;
    static std::shared_ptr<UIViewController> make() { return std::make_shared<UIViewController>(); }

    const std::optional<std::string>& title() const { return title_; }
    virtual void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    // Loads the view on first use.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<UIView> view);

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return children_; }
    void addChild(std::shared_ptr<UIViewController> child);
    void removeFromParent();

    // Modal presentation.
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const {
        return presenting_.lock();
    }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // Refused, as on the platform, when this controller already presents one or the controller is
    // already presented; the completion then never runs.
    void present(std::shared_ptr<UIViewController> controller, bool animated,
                 UniqueFunction<void()> completion = nullptr);
    // Takes down the controller this one presents, else this one when it is presented, together
    // with every controller presented above it. The completion runs on a later main-queue turn,
    // also when there was nothing to dismiss.
    void dismiss(bool animated, UniqueFunction<void()> completion = nullptr);

    // Observers run on the main thread after the property changed.
    enum class ObservedKey {
        parentViewController,
        presentingViewController,
        presentedViewController
    };
    ObservationToken observe(ObservedKey key, std::function<void()> observer);

    // The parent, else the presenting controller, else the view's superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

  protected:
    // Makes the view; the default is an empty view.
    virtual void loadView();
    virtual void viewDidLoad() {}

  private:
    std::shared_ptr<UIViewController> self() {
        return std::static_pointer_cast<UIViewController>(shared_from_this());
    }
    void takeDown(std::shared_ptr<UIViewController> target, UniqueFunction<void()> completion);

    std::optional<std::string> title_;
    std::shared_ptr<UIView> view_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    ObserverList<ObservedKey> observers_;
};
