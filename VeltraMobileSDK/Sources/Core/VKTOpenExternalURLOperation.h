#pragma once
// Takes the user out of the application to a link: opens it through the system, or shows the
// in-app mail composer for a mailto: link when allowed and possible. Records whether the link was
// opened; finishes when the system answered or the composer was closed (also when it was taken
// down without an answer, its presenter having left the window). Never finishes with an error.

#include <atomic>
#include <memory>

#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTVeltra;

class VKTOpenExternalURLOperation : public VKTOperation,
                                    public MFMailComposeViewControllerDelegate {
  public:
    // The URL is kept without its client action query items; the context is held weakly.
    VKTOpenExternalURLOperation(const URL& url,
                                const std::shared_ptr<UIViewController>& context = nullptr);
    ~VKTOpenExternalURLOperation() override;

    const URL& url() const { return url_; }
    // Set before the operation runs; true at first.
    bool allowsInAppMailComposeController() const { return allowsMailComposer_; }
    void setAllowsInAppMailComposeController(bool allows) { allowsMailComposer_ = allows; }
    // Read once the operation has finished.
    bool urlOpenedSuccesfully() const { return opened_; }

    // Whether the URL lies outside the connected server application, so that it belongs to the
    // system rather than to the application's web view.
    static bool canOpen(const URL& url, const VKTVeltra& config);

    void mailComposeControllerDidFinish(MFMailComposeViewController& controller, Result result,
                                        const ErrorPtr& error) override;

    std::string description() const { return "VKTOpenExternalURLOperation"; }

  protected:
    void execute() override;

  private:
    std::shared_ptr<VKTOpenExternalURLOperation> openSelf() {
        return std::static_pointer_cast<VKTOpenExternalURLOperation>(self());
    }
    bool presentMailComposer(const std::shared_ptr<UIViewController>& presenter);
    void openWithSystem();

    URL url_;
    std::weak_ptr<UIViewController> context_;
    std::atomic<bool> allowsMailComposer_{true};
    std::atomic<bool> opened_{false};
    ObservationToken composerObservation_;  // main thread
};
