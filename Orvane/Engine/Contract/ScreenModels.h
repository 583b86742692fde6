#pragma once
// The states the three screen engines publish: the application shell, the form and the composed
// screen, each ready or empty. Handlers build them on the handler thread and replace a model by
// a new one when the screen's content changes; the replaced model is disposed.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/Contract/ViewModel.h"
#include "Orvane/Engine/Contract/Widget.h"
#include "Orvane/Runtime/Job.h"
#include "Orvane/Runtime/Observer.h"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// The application shell.

class ApplicationShellModel : public ViewModel {
  public:
    using ViewModel::ViewModel;
};

class ApplicationShellModelEmpty final : public ApplicationShellModel {
  public:
    using ApplicationShellModel::ApplicationShellModel;
    std::string toString() const override { return "ApplicationShellModel.Empty"; }
};

// The navigation is loaded; the first item is selected at first.
class ApplicationShellModelReady final : public ApplicationShellModel {
  public:
    // IllegalArgumentException "Empty navigation options" when `items` is empty.
    ApplicationShellModelReady(std::shared_ptr<ActionBack> backAction,
                               BootstrapConfiguration bootstrapConfiguration,
                               std::vector<NavigationItem> items);

    const BootstrapConfiguration& bootstrapConfiguration() const { return bootstrapConfiguration_; }
    // Never empty.
    const std::vector<NavigationItem>& items() const { return items_; }
    NavigationItemId selectedItemId() const;
    void setSelectedItemId(NavigationItemId id) { selectedItemId_->set(id); }
    std::shared_ptr<PropertySubscriber> subscribeSelectedItemId(
        std::function<void(const NavigationItemId&)> callback);

    std::string toString() const override { return "ApplicationShellModel.Ready"; }

  private:
    const BootstrapConfiguration bootstrapConfiguration_;
    const std::vector<NavigationItem> items_;
    const std::shared_ptr<ValueProperty<NavigationItemId>> selectedItemId_;
};

// The shell's ready model: its back action sends the shell's application back to `taskSink`.
std::shared_ptr<ApplicationShellModelReady> makeApplicationShellModel(
    std::vector<NavigationItem> items, BootstrapConfiguration bootstrapConfiguration,
    std::shared_ptr<Sink<ApplicationShellTask>> taskSink);

// ---------------------------------------------------------------------------------------------
// The form screen.

class FormModel : public ViewModel {
  public:
    using ViewModel::ViewModel;
};

// No form is open.
class FormModelEmpty final : public FormModel {
  public:
    using FormModel::FormModel;
    std::string toString() const override { return "FormModel.Empty"; }
};

class FormModelReady final : public FormModel {
  public:
    struct Content {
        std::optional<std::string> instructions;
        std::string caseId;
        std::optional<std::string> businessId;
        std::optional<std::string> caseTypeName;
        bool caseInCreateStage = false;
        bool isDraft = false;
        HeaderWidgetPtr header;
        // What to send to the application once the case is finished or the form closed.
        ApplicationTaskRef postSubmitTask;
        // The submit target, against which the form is refreshed.
        FormTaskAdvance::Params refreshParams;
    };

    FormModelReady(std::shared_ptr<ActionBack> backAction, Content content);

    const std::optional<std::string>& instructions() const { return content_.instructions; }
    const std::string& caseId() const { return content_.caseId; }
    const std::optional<std::string>& businessId() const { return content_.businessId; }
    const std::optional<std::string>& caseTypeName() const { return content_.caseTypeName; }
    bool caseInCreateStage() const { return content_.caseInCreateStage; }
    bool isDraft() const { return content_.isDraft; }
    const WidgetPtr& rootWidget() const { return rootWidget_; }
    const HeaderWidgetPtr& header() const { return content_.header; }
    const ApplicationTaskRef& postSubmitTask() const { return content_.postSubmitTask; }
    const FormTaskAdvance::Params& refreshParams() const { return content_.refreshParams; }

    // The refresh in flight, and a submit waiting for it to end; both start empty.
    std::shared_ptr<Job> refreshDisposable() const { return refreshDisposable_.load(); }
    bool compareAndSetRefreshDisposable(std::shared_ptr<Job> expected, std::shared_ptr<Job> value);
    void setRefreshDisposable(std::shared_ptr<Job> value) {
        refreshDisposable_.store(std::move(value));
    }
    std::shared_ptr<const FormTaskAdvance> advanceTask() const { return advanceTask_.load(); }
    bool compareAndSetAdvanceTask(std::shared_ptr<const FormTaskAdvance> expected,
                                  std::shared_ptr<const FormTaskAdvance> value);
    void setAdvanceTask(std::shared_ptr<const FormTaskAdvance> value) {
        advanceTask_.store(std::move(value));
    }

    // Drops the refresh handle without cancelling the refresh, and the waiting submit.
    void dispose() override;

    std::string toString() const override { return "FormModel.Ready(caseId=" + caseId() + ")"; }

  private:
    friend std::shared_ptr<FormModelReady> makeFormModel(
        FormModelReady::Content, std::shared_ptr<Sink<FormTask>>,
        const std::function<WidgetPtr(ViewModel&)>&);

    const Content content_;
    WidgetPtr rootWidget_;
    std::atomic<std::shared_ptr<Job>> refreshDisposable_;
    std::atomic<std::shared_ptr<const FormTaskAdvance>> advanceTask_;
};

// The ready form: its back action asks to close without confirmation; `rootWidget` builds the
// tree for the new model.
std::shared_ptr<FormModelReady> makeFormModel(
    FormModelReady::Content content, std::shared_ptr<Sink<FormTask>> taskSink,
    const std::function<WidgetPtr(ViewModel&)>& rootWidget);
// The empty form: its back action closes with confirmation, which needs no question.
std::shared_ptr<FormModelEmpty> makeEmptyFormModel(std::shared_ptr<Sink<FormTask>> taskSink);

// The visible fields of the form's tree in tree order, outside record lists: a field inside a
// hidden widget is left out. Server validation messages are matched against their names.
std::vector<WidgetPtr> changeableFields(const FormModelReady& form);
// What a submit validates and sends: the changeable fields that are not inside a "Details" view,
// not read-only record lists, neither read-only nor disabled, no case operators, and named.
std::vector<WidgetPtr> submittableFields(const FormModelReady& form);

// The case number shown to the user: the business id when there is one (even empty), else the
// second piece of the case id split at single spaces, else null.
std::optional<std::string> humanFacingId(const FormModelReady& form);

// ---------------------------------------------------------------------------------------------
// The composed screen.

class ComposedModel : public ViewModel {
  public:
    using ViewModel::ViewModel;
};

class ComposedModelEmpty final : public ComposedModel {
  public:
    ComposedModelEmpty(std::shared_ptr<ActionBack> backAction, HeaderWidgetPtr header = nullptr)
        : ComposedModel(std::move(backAction)), header_(std::move(header)) {}
    const HeaderWidgetPtr& header() const { return header_; }
    std::string toString() const override { return "ComposedModel.Empty"; }

  private:
    const HeaderWidgetPtr header_;
};

// Never has a back action.
class ComposedModelReady final : public ComposedModel {
  public:
    ComposedModelReady(std::optional<std::string> url, HeaderWidgetPtr header,
                       ComposedTaskInitialize initTask)
        : url_(std::move(url)), header_(std::move(header)), initTask_(std::move(initTask)) {}

    const std::optional<std::string>& url() const { return url_; }
    const WidgetPtr& rootWidget() const { return rootWidget_; }
    const HeaderWidgetPtr& header() const { return header_; }
    // The task that loaded the screen; reloading handles it again.
    const ComposedTaskInitialize& initTask() const { return initTask_; }

    std::string toString() const override {
        return "ComposedModel.Ready(" + initTask_.viewId.toString() + ")";
    }

  private:
    friend std::shared_ptr<ComposedModelReady> makeComposedModel(
        std::optional<std::string>, ComposedTaskInitialize, HeaderWidgetPtr,
        const std::function<WidgetPtr(ViewModel&)>&);

    const std::optional<std::string> url_;
    WidgetPtr rootWidget_;
    const HeaderWidgetPtr header_;
    const ComposedTaskInitialize initTask_;
};

std::shared_ptr<ComposedModelReady> makeComposedModel(
    std::optional<std::string> url, ComposedTaskInitialize initTask, HeaderWidgetPtr header,
    const std::function<WidgetPtr(ViewModel&)>& rootWidget);

// The back action of a composed screen: none for a root screen (or without an id), else a
// common back of the screen sent to `commonTaskSink`.
std::shared_ptr<ActionBack> composedBackAction(const std::optional<ViewId>& viewId,
                                               std::shared_ptr<Sink<CommonTask>> commonTaskSink);

// The engine's names of the models.
using ApplicationShellModelImpl = ApplicationShellModel;
using ApplicationShellModelReadyImpl = ApplicationShellModelReady;
using FormModelImpl = FormModel;
using FormModelReadyImpl = FormModelReady;
using ComposedModelImpl = ComposedModel;
using ComposedModelReadyImpl = ComposedModelReady;

}  // namespace orvane
