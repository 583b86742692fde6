#include "Orvane/Engine/Contract/ScreenModels.h"

#include <set>

#include "Orvane/Engine/Contract/ActionImplBack.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"

namespace orvane {
namespace {

std::vector<NavigationItem> requireItems(std::vector<NavigationItem> items) {
    if (items.empty())
        throw IllegalArgumentException("Empty navigation options");
    return items;
}

}  // namespace

ApplicationShellModelReady::ApplicationShellModelReady(
    std::shared_ptr<ActionBack> backAction, BootstrapConfiguration bootstrapConfiguration,
    std::vector<NavigationItem> items)
    : ApplicationShellModel(std::move(backAction)),
      bootstrapConfiguration_(std::move(bootstrapConfiguration)),
      items_(requireItems(std::move(items))),
      selectedItemId_(ValueProperty<NavigationItemId>::build(
          scope(), std::make_shared<BehaviorSubject<NavigationItemId>>(id(items_.front())),
          activeStream())) {}

NavigationItemId ApplicationShellModelReady::selectedItemId() const {
    try {
        return selectedItemId_->value();
    } catch (const IllegalStateException&) {
        return id(items_.front());  // disposed
    }
}

std::shared_ptr<PropertySubscriber> ApplicationShellModelReady::subscribeSelectedItemId(
    std::function<void(const NavigationItemId&)> callback) {
    return selectedItemId_->subscribe(std::move(callback));
}

std::shared_ptr<ApplicationShellModelReady> makeApplicationShellModel(
    std::vector<NavigationItem> items, BootstrapConfiguration bootstrapConfiguration,
    std::shared_ptr<Sink<ApplicationShellTask>> taskSink) {
    requireItems(items);
    auto back = ActionImplBack<ApplicationShellTask>::make(ApplicationShellTaskApplicationBack{},
                                                           std::move(taskSink));
    return std::make_shared<ApplicationShellModelReady>(
        std::move(back), std::move(bootstrapConfiguration), std::move(items));
}

FormModelReady::FormModelReady(std::shared_ptr<ActionBack> backAction, Content content)
    : FormModel(std::move(backAction)), content_(std::move(content)) {}

bool FormModelReady::compareAndSetRefreshDisposable(std::shared_ptr<Job> expected,
                                                    std::shared_ptr<Job> value) {
    return refreshDisposable_.compare_exchange_strong(expected, std::move(value));
}

bool FormModelReady::compareAndSetAdvanceTask(std::shared_ptr<const FormTaskAdvance> expected,
                                              std::shared_ptr<const FormTaskAdvance> value) {
    return advanceTask_.compare_exchange_strong(expected, std::move(value));
}

void FormModelReady::dispose() {
    FormModel::dispose();
    refreshDisposable_.store(nullptr);
    advanceTask_.store(nullptr);
}

std::shared_ptr<FormModelReady> makeFormModel(
    FormModelReady::Content content, std::shared_ptr<Sink<FormTask>> taskSink,
    const std::function<WidgetPtr(ViewModel&)>& rootWidget) {
    auto back = ActionImplBack<FormTask>::make(FormTaskClose{false, nullptr}, std::move(taskSink));
    auto model = std::make_shared<FormModelReady>(std::move(back), std::move(content));
    if (rootWidget)
        model->rootWidget_ = rootWidget(*model);
    return model;
}

std::shared_ptr<FormModelEmpty> makeEmptyFormModel(std::shared_ptr<Sink<FormTask>> taskSink) {
    return std::make_shared<FormModelEmpty>(
        ActionImplBack<FormTask>::make(FormTaskClose{true, nullptr}, std::move(taskSink)));
}

std::vector<WidgetPtr> changeableFields(const FormModelReady& form) {
    std::vector<WidgetPtr> fields;
    if (!form.rootWidget())
        return fields;
    const auto visible = [](const view::Widget& widget) {
        view::WidgetStatePtr state = widget.state();
        const auto* hideable = view::stateAs<view::HideableWidgetState>(state.get());
        return !hideable || hideable->visible;
    };
    for (WidgetPtr& widget : view::flatten(form.rootWidget(), false, visible)) {
        if (dynamic_cast<const view::FieldWidget*>(widget.get()))
            fields.push_back(std::move(widget));
    }
    return fields;
}

std::vector<WidgetPtr> submittableFields(const FormModelReady& form) {
    if (!form.rootWidget())
        return {};
    std::set<const view::Widget*> excluded;
    for (const WidgetPtr& widget : view::flatten(form.rootWidget())) {
        view::WidgetStatePtr state = widget->state();
        if (const auto* viewState = dynamic_cast<const view::ViewWidgetState*>(state.get());
            viewState && viewState->templateName == "Details") {
            for (const WidgetPtr& inside : view::flatten(widget))
                excluded.insert(inside.get());
        } else if (const auto* list = view::stateAs<view::RecordListState>(state.get());
                   list && list->renderMode == view::RecordListState::RenderMode::READ_ONLY) {
            excluded.insert(widget.get());
        }
    }
    std::vector<WidgetPtr> fields;
    for (WidgetPtr& field : changeableFields(form)) {
        if (excluded.contains(field.get()) || field->kind() == view::WidgetKind::CaseOperator)
            continue;
        view::WidgetStatePtr state = field->state();
        const auto* fieldState = view::stateAs<view::FieldState>(state.get());
        if (!fieldState || fieldState->readOnly || fieldState->disabled || fieldState->name.empty())
            continue;
        fields.push_back(std::move(field));
    }
    return fields;
}

std::optional<std::string> humanFacingId(const FormModelReady& form) {
    if (form.businessId())
        return form.businessId();
    const std::string& caseId = form.caseId();
    const auto first = caseId.find(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const auto second = caseId.find(' ', first + 1);
    return caseId.substr(first + 1,
                         second == std::string::npos ? std::string::npos : second - first - 1);
}

std::shared_ptr<ComposedModelReady> makeComposedModel(
    std::optional<std::string> url, ComposedTaskInitialize initTask, HeaderWidgetPtr header,
    const std::function<WidgetPtr(ViewModel&)>& rootWidget) {
    auto model = std::make_shared<ComposedModelReady>(std::move(url), std::move(header),
                                                      std::move(initTask));
    if (rootWidget)
        model->rootWidget_ = rootWidget(*model);
    return model;
}

std::shared_ptr<ActionBack> composedBackAction(const std::optional<ViewId>& viewId,
                                               std::shared_ptr<Sink<CommonTask>> commonTaskSink) {
    if (!viewId || viewId->isRoot())
        return nullptr;
    return ActionImplBack<CommonTask>::make(CommonTaskBack{*viewId}, std::move(commonTaskSink));
}

}  // namespace orvane
