#pragma once
// Shows an alert or action sheet through the operation framework, so that dialogs queue up
// instead of colliding: the operation presents when it executes and finishes when the user taps a
// button. Alerts wait for each other, for permission prompts and for every other presenting
// operation. An alert taken down otherwise (its presenter left the window) or refused by its
// presenter finishes too, so that it never holds the alerts after it. Build and configure it on
// the main thread, then add it to a VKTOperationQueue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIAlertController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTAlertOperation : public VKTOperation {
  public:
    using ActionHandler = std::function<void(const std::shared_ptr<VKTAlertOperation>&)>;
    using FactoryCompletion = std::function<void(const std::shared_ptr<VKTAlertOperation>&)>;

    // Main thread. Without a usable context the alert presents from the key window's top
    // controller.
    static std::shared_ptr<VKTAlertOperation> make(
        std::optional<std::string> title, std::optional<std::string> message,
        UIAlertController::Style preferredStyle = UIAlertController::Style::alert,
        std::shared_ptr<UIViewController> presentationContext = nullptr,
        UniqueFunction<void()> completionHandler = nullptr);
    VKTAlertOperation(std::optional<std::string> title, std::optional<std::string> message,
                      UIAlertController::Style preferredStyle,
                      std::shared_ptr<UIViewController> presentationContext,
                      UniqueFunction<void()> completionHandler);
    ~VKTAlertOperation() override;

    // Main thread; setting the title also renames the operation.
    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title);
    std::optional<std::string> message() const;
    void setMessage(std::optional<std::string> message);
    // For anchoring an action sheet before the operation runs; any thread.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController() const;
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const;
    // A button; a tap runs the handler with the operation, then completes the alert.
    void addAction(std::string title,
                   UIAlertAction::Style style = UIAlertAction::Style::defaultStyle,
                   ActionHandler handler = nullptr);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const;
    void addTextField(std::function<void(UITextField&)> configuration = nullptr);

    const std::shared_ptr<UIAlertController>& alertController() const { return alertController_; }

    // Alerts that a permission is off, with "Open Settings" and "Cancel"; both buttons run the
    // completion with the alert (after the settings page was asked to open, for the first).
    static std::shared_ptr<VKTAlertOperation> cameraAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    static std::shared_ptr<VKTAlertOperation> photosAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    static std::shared_ptr<VKTAlertOperation> calendarAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    static std::shared_ptr<VKTAlertOperation> contactsAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    static std::shared_ptr<VKTAlertOperation> locationAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    static std::shared_ptr<VKTAlertOperation> microphoneAccessDisabled(
        std::shared_ptr<UIViewController> context = nullptr,
        FactoryCompletion completion = nullptr);
    // The settings alert with the caller's texts (localised here).
    static std::shared_ptr<VKTAlertOperation> openSettingsAlert(
        const std::string& title, const std::string& message,
        std::shared_ptr<UIViewController> context, FactoryCompletion completion);

    std::string description() const { return "VKTAlertOperation"; }

  protected:
    void execute() override;

  private:
    std::shared_ptr<VKTAlertOperation> alertSelf() {
        return std::static_pointer_cast<VKTAlertOperation>(self());
    }
    std::shared_ptr<UIViewController> presentingController();
    void watchContext();
    void watchPresentation();
    void complete();

    // Set at construction, read-only after (the destructor hands them to the main thread): not
    // guarded. The alert's own state is the main thread's.
    std::shared_ptr<UIAlertController> alertController_;
    std::shared_ptr<UIViewController> presentationContext_;
    veltra::Mutex mutex_;
    UniqueFunction<void()> completionHandler_ GUARDED_BY(mutex_);
    ObservationToken contextParentObservation_ GUARDED_BY(mutex_);
    ObservationToken presentationObservation_ GUARDED_BY(mutex_);
};
