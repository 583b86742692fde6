#pragma once
// At most one toast per screen: a new toast for a screen replaces the one shown there, and each
// toast goes away by itself after five seconds, or ten when it offers actions (time to choose
// one); a chosen action takes its toast away.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastView.h"

class VKTToastContainer;

// Finds the screen a toast raised from a view belongs on.
class VKTToastTargetDetector {
  public:
    virtual ~VKTToastTargetDetector() = default;
    virtual std::shared_ptr<UIViewController> getTargetController(
        const std::shared_ptr<UIView>& view) = 0;
};

// The caller's own screen inside the expanded drawer; else the top of the caller's navigation
// stack; else the top of the native tab layout's selected tab; else the key window's root.
class VKTToastContainerTargetDetector final : public VKTToastTargetDetector {
  public:
    std::shared_ptr<UIViewController> getTargetController(
        const std::shared_ptr<UIView>& view) override;
};

class VKTToastCoordinator : public std::enable_shared_from_this<VKTToastCoordinator> {
  public:
    struct Toast {
        std::string id;
        std::weak_ptr<VKTToastContainer> toastContainer;
        std::shared_ptr<UIViewController> toastVC;
    };

    static std::shared_ptr<VKTToastCoordinator> shared();
    static std::shared_ptr<VKTToastCoordinator> make(
        std::shared_ptr<VKTToastTargetDetector> detector);

    void show(const std::string& text, const std::shared_ptr<UIView>& view,
              std::vector<VKTToastAction> actions = {});
    void removeAllToasts();

    std::chrono::seconds toastTimeout() const { return toastTimeout_; }
    std::chrono::seconds actionToastTimeout() const { return actionToastTimeout_; }
    // The toast registered for a screen, if any.
    std::shared_ptr<const Toast> toast(const std::shared_ptr<UIViewController>& target) const;
    std::size_t count() const { return toasts_.size(); }

  private:
    explicit VKTToastCoordinator(std::shared_ptr<VKTToastTargetDetector> detector)
        : targetDetector_(std::move(detector)) {}
    void dismiss(const std::shared_ptr<Toast>& toast);

    std::map<std::string, std::shared_ptr<Toast>> toasts_;
    std::chrono::seconds toastTimeout_{5};
    std::chrono::seconds actionToastTimeout_{10};
    std::shared_ptr<VKTToastTargetDetector> targetDetector_;
};
