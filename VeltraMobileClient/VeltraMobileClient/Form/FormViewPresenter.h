#pragma once
// The engine's form screen as the client draws it: the engine renders each form state into it,
// applies each one-shot effect and destroys it with its binder; it shows one form screen at a time
// in the application's shared bottom drawer (loading shows the drawer with "In progress...", a
// ready state rebuilds the form, any other state dismisses it), answers the drawer's header
// actions and close requests through the header's actions and the form's back action, asks before
// unsaved changes are discarded, and turns the engine's errors into the banner or a toast. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"

class VKTOperationQueue;

class FormViewPresenter final : public OrvaneFormView,
                                public OrvanePresenter,
                                public FormViewControllerDelegate,
                                public std::enable_shared_from_this<FormViewPresenter> {
  public:
    static std::shared_ptr<FormViewPresenter> make();
    FormViewPresenter();
    ~FormViewPresenter() override;

    std::shared_ptr<UIViewController> rootController() override { return formViewController_; }
    OrvaneViewId presentedId() const override { return id(); }
    const std::shared_ptr<FormViewController>& formViewController() const {
        return formViewController_;
    }
    bool hasPendingDismissDecision() const { return static_cast<bool>(pendingDismissDecision_); }
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }

    // The engine's calls.
    void render(const orvane::FormState& state) override;
    void apply(const OrvaneFormEffect& effect) override;
    void destroy() override;

    // The last state rendered, when it was ready.
    std::shared_ptr<orvane::FormModelReady> readyState() const;
    void handleModelLoading(bool loading);
    void handleModelError(const std::optional<orvane::OrvaneError>& error);

    // The form screen's calls.
    void formViewControllerDidTapPrimaryAction(FormViewController& controller) override;
    void formViewControllerDidTapSecondaryAction(FormViewController& controller,
                                                 DrawerActionButton& button) override;
    void formViewControllerShouldDismiss(FormViewController& controller,
                                         UniqueFunction<void(bool)> decision) override;
    void formViewControllerDidTapButtonOf(FormViewController& controller,
                                          const orvane::OrvaneError& error) override;

  private:
    void setLoading(bool loading);
    void confirmClose(const OrvaneFormTask& confirmTask);
    void dismiss();

    std::shared_ptr<FormViewController> formViewController_;
    UniqueFunction<void(bool)> pendingDismissDecision_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
};
