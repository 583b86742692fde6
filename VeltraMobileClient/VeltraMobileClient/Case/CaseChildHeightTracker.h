#pragma once
// Makes a height constraint of the case screen follow the content height of a child controller
// (the assignments, the selected tab): at least the room its delegate leaves for it, the rest of
// that room kept as the blank part. A new height is applied on the next turn of the main queue,
// after the caller's layout pass, then the delegate lays its view out and refreshes its insets;
// inside an animation while the tracker animates. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/CGGeometry.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"

class CaseChildHeightTracker;
class NSLayoutConstraint;
class UIViewController;

class CaseChildHeightTrackerDelegate {
  public:
    virtual ~CaseChildHeightTrackerDelegate() = default;
    // The height the target has at least; none: the content's own.
    virtual std::optional<CGFloat> emptyHeight(CaseChildHeightTracker& tracker) = 0;
    // The tracker set a new height: lay the view out and refresh the insets.
    virtual void caseChildHeightTrackerDidApplyHeight(CaseChildHeightTracker& tracker) = 0;
};

class CaseChildHeightTracker final : public CaseChildControllerDelegate,
                                     public std::enable_shared_from_this<CaseChildHeightTracker> {
  public:
    static constexpr double animationDuration = 0.35;

    static std::shared_ptr<CaseChildHeightTracker> make(
        std::shared_ptr<NSLayoutConstraint> targetHeight,
        std::weak_ptr<CaseChildHeightTrackerDelegate> targetDelegate);
    CaseChildHeightTracker(std::shared_ptr<NSLayoutConstraint> targetHeight,
                           std::weak_ptr<CaseChildHeightTrackerDelegate> targetDelegate)
        : targetHeight_(std::move(targetHeight)), targetDelegate_(std::move(targetDelegate)) {}

    // Follows the controller from now on (the previous source no longer reports to the
    // tracker). A controller that reports no content height has none: the target takes the
    // delegate's room alone.
    void setSource(const std::shared_ptr<UIViewController>& controller, bool animated);
    std::shared_ptr<CaseChildController> sourceController() const {
        return sourceController_.lock();
    }
    bool animatesLayout() const { return animateLayout_; }
    void setAnimatesLayout(bool animates) { animateLayout_ = animates; }

    // Reads the content height and the delegate's room again; a change of either sets the
    // target's height on the next turn. Also the answer to the source's reports.
    void updateHeight();
    void caseChildControllerDidChangeContentHeight(CaseChildController& child) override;

    const std::optional<CGFloat>& recentSourceHeight() const { return recentSourceHeight_; }
    // The part of the delegate's room the content leaves blank; none without a room.
    const std::optional<CGFloat>& emptyHeight() const { return emptyHeight_; }
    const std::shared_ptr<NSLayoutConstraint>& targetHeight() const { return targetHeight_; }

  private:
    std::shared_ptr<NSLayoutConstraint> targetHeight_;
    std::weak_ptr<CaseChildHeightTrackerDelegate> targetDelegate_;
    std::weak_ptr<CaseChildController> sourceController_;
    std::optional<CGFloat> recentSourceHeight_;
    // The room last read with it: a layout that changes the room alone moves the height too.
    std::optional<CGFloat> recentRoom_;
    std::optional<CGFloat> emptyHeight_;
    bool animateLayout_ = false;
};
