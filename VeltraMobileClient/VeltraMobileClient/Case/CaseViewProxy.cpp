#include "VeltraMobileClient/VeltraMobileClient/Case/CaseViewProxy.h"

#include <algorithm>

#include "Orvane/Widgets/Model/DeferredLoading.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

using orvane::view::CaseViewWidget;
using orvane::view::ContainerWidget;
using orvane::view::HideableWidgetState;
using orvane::view::ListViewWidget;
using orvane::view::RecordListWidget;
using orvane::view::Widget;
using orvane::view::WidgetKind;

namespace {

constexpr const char* proxyTag = "CaseViewProxy";

bool isVisible(const Widget& widget) {
    auto hideable = orvane::view::stateAs<HideableWidgetState>(widget.state());
    return !hideable || hideable->visible;
}

bool allSupported(const std::vector<orvane::view::WidgetPtr>& children, bool visible) {
    return std::all_of(children.begin(), children.end(), [visible](const auto& child) {
        return child && CaseViewProxy::isSupported(*child, visible);
    });
}

std::shared_ptr<orvane::view::TodoWidget> firstTodoBelow(const orvane::view::WidgetPtr& root) {
    auto container = std::dynamic_pointer_cast<ContainerWidget>(root);
    if (!container)
        return nullptr;
    for (const auto& child : container->children()) {
        if (auto todo = std::dynamic_pointer_cast<orvane::view::TodoWidget>(child))
            return todo;
        if (auto found = firstTodoBelow(child))
            return found;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::shared_ptr<CaseViewProxy> CaseViewProxy::make(std::weak_ptr<CaseViewProxyDelegate> delegate) {
    auto proxy = std::make_shared<CaseViewProxy>(std::move(delegate));
    proxy->viewController_->setDelegate(proxy);
    return proxy;
}

CaseViewProxy::CaseViewProxy(std::weak_ptr<CaseViewProxyDelegate> delegate)
    : delegate_(std::move(delegate)), viewController_(CaseViewController::make()) {}

bool CaseViewProxy::isSupported(const Widget& widget, bool visible) {
    veltra::checkOnMainThread();
    switch (widget.kind()) {
        case WidgetKind::Status:
        case WidgetKind::Location:
        case WidgetKind::Attachment:
        case WidgetKind::TextContent:
        case WidgetKind::Todo:
            return true;
        default:
            break;
    }
    if (const auto* list = dynamic_cast<const RecordListWidget*>(&widget)) {
        const auto children = list->children();
        const bool supported = children.empty() ? list->areColumnsSupported()
                                                : allSupported(children, isVisible(widget));
        if (!supported)
            VKTLogDebug(proxyTag,
                        "RecordList can not be rendered. Either contains unsupported child or "
                        "column.");
        return supported;
    }
    if (dynamic_cast<const orvane::view::FieldWidget*>(&widget))
        return true;
    if (widget.kind() == WidgetKind::Unsupported) {
        auto state = orvane::view::stateAs<orvane::view::UnsupportedState>(widget.state());
        if (state && asciiLowercase(state->type) == "reference" && !visible)
            return true;
        VKTLogDebug(proxyTag, [&] {
            return "Encountered UnsupportedWidget " + (state ? state->name.value_or("") : "") +
                   " " + (state ? state->type : "") + ".";
        });
        return false;
    }
    if (widget.kind() == WidgetKind::View)
        if (const auto* view = dynamic_cast<const ContainerWidget*>(&widget))
            return allSupported(view->children(), isVisible(widget));
    if (const auto* list = dynamic_cast<const ListViewWidget*>(&widget))
        return allSupported(list->records(), visible);
    if (const auto* container = dynamic_cast<const ContainerWidget*>(&widget))
        return allSupported(container->children(), visible);
    VKTLogDebug(proxyTag, [&] {
        return "Model cannot be rendered: " +
               std::string(orvane::view::widgetClassName(widget.kind())) + ".";
    });
    return false;
}

void CaseViewProxy::update(const std::shared_ptr<CaseViewWidget>& widget) {
    veltra::checkOnMainThread();
    if (!widget)
        return;
    auto state = widget->state();
    if (!state)
        return;
    viewController_->refreshControl()->endRefreshing();
    viewController_->assignments()->setAssignments(std::nullopt);
    viewController_->setSubtitle(state->subheader);
    const auto summary = widget->summary();
    hasSummary_ = !summary.empty();
    summaryNotInTabs_ = hasSummary_ && summary.front() &&
                        std::none_of(state->tabs.begin(), state->tabs.end(), [&](const auto& tab) {
                            return tab.rootId == summary.front()->id();
                        });
    areAssignmentsAdded_ = false;
    if (state->todoWidget) {
        orvane::view::WidgetPtr todo;
        try {
            todo = widget->tabRoot(*state->todoWidget);
        } catch (const std::exception&) {
            VKTLogDebug(proxyTag, "No widget for the case's to-do.");
        }
        addAssignmentsBelow(todo);
    }

    struct Visible {
        const orvane::view::CaseViewState::Tab* tab;
        orvane::view::WidgetPtr root;
    };
    std::vector<Visible> tabs;
    for (const auto& tab : state->tabs) {
        orvane::view::WidgetPtr root;
        try {
            root = widget->tabRoot(tab.rootId);
        } catch (const std::exception&) {
            VKTLogDebug(proxyTag, [&] { return "No content for the tab " + tab.title + "."; });
            continue;
        }
        if (root && !isVisible(*root))
            continue;
        tabs.push_back({&tab, std::move(root)});
    }
    std::vector<std::string> names;
    if (summaryNotInTabs_)
        names.push_back(VKTLocalizedString("Summary"));
    for (const auto& tab : tabs)
        names.push_back(tab.tab->title);
    if (names != knownTabNames_) {
        reconcileSelection(names);
        viewController_->setTabs(names, selectedTab_);
        knownTabNames_ = names;
    }
    deferredTasks_.clear();

    std::vector<std::shared_ptr<UIViewController>> controllers;
    if (summaryNotInTabs_)
        controllers.push_back(nullptr);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        controllers.push_back(
            tabController(tabs[i].root, tabs[i].tab->url, summaryNotInTabs_ ? i + 1 : i));
    // The summary is made after the tabs, so a tab's to-do comes before the summary's.
    if (summaryNotInTabs_) {
        auto details = CaseDetailsViewController::make();
        CaseViewGadgets all;
        for (const auto& part : summary)
            if (auto container = std::dynamic_pointer_cast<ContainerWidget>(part)) {
                auto more = gadgets(container);
                all.insert(all.end(), more.begin(), more.end());
            }
        details->setGadgets(all);
        controllers.front() = std::move(details);
    }
    viewController_->setTabControllers(controllers);
}

void CaseViewProxy::reconcileSelection(const std::vector<std::string>& names) {
    if (knownTabNames_.empty()) {
        selectedTab_ = hasSummary_ && names.size() > 1 ? 1 : 0;
        return;
    }
    if (selectedTab_ < knownTabNames_.size()) {
        auto it = std::find(names.begin(), names.end(), knownTabNames_[selectedTab_]);
        if (it != names.end()) {
            selectedTab_ = static_cast<std::size_t>(it - names.begin());
            return;
        }
    }
    // An empty list keeps the first position; the screen then shows an empty page area.
    if (selectedTab_ >= names.size())
        selectedTab_ = names.empty() ? 0 : names.size() - 1;
}

std::shared_ptr<UIViewController> CaseViewProxy::tabController(
    const orvane::view::WidgetPtr& root, const std::optional<std::string>& url, std::size_t index) {
    auto container = std::dynamic_pointer_cast<ContainerWidget>(root);
    if (container && isSupported(*container, true)) {
        auto details = CaseDetailsViewController::make();
        if (!container->deferLoads().empty()) {
            details->loadViewIfNeeded();
            details->showPlaceholder();
            if (index == selectedTab_) {
                deferLoad(container, details, url);
            } else {
                std::weak_ptr<CaseViewProxy> weak = weak_from_this();
                std::weak_ptr<CaseDetailsViewController> weakDetails = details;
                deferredTasks_[index] = [weak, container, weakDetails, url] {
                    auto self = weak.lock();
                    auto details = weakDetails.lock();
                    if (self && details)
                        self->deferLoad(container, details, url);
                };
            }
        } else {
            details->setGadgets(gadgets(container));
            details->gadgetsStack()->setAccessibilityIdentifier("vka_case_tab_details_view");
        }
        return details;
    }
    VKTLogDebug(proxyTag, "Widget or its children is not supported. Falling back to web UI.");
    return webTab(url);
}

void CaseViewProxy::deferLoad(const std::shared_ptr<ContainerWidget>& root,
                              const std::shared_ptr<CaseDetailsViewController>& controller,
                              const std::optional<std::string>& url) {
    std::weak_ptr<CaseViewProxy> weak = weak_from_this();
    std::weak_ptr<CaseDetailsViewController> weakController = controller;
    std::weak_ptr<ContainerWidget> weakRoot = root;
    orvane::view::load(root->deferLoads(), [weak, weakController, weakRoot, url] {
        auto self = weak.lock();
        auto details = weakController.lock();
        auto root = weakRoot.lock();
        if (!self || !details || !root)
            return;
        if (isSupported(*root, true)) {
            details->removePlaceholder();
            details->setGadgets(self->gadgets(root));
            details->gadgetsStack()->setAccessibilityIdentifier("vka_case_tab_details_view");
            return;
        }
        const auto& tabs = self->viewController_->tabs();
        auto it = std::find(tabs.begin(), tabs.end(), details);
        if (it != tabs.end())
            self->viewController_->replaceTab(static_cast<std::size_t>(it - tabs.begin()),
                                              self->webTab(url));
    });
}

std::vector<FieldValueListItemModel> CaseViewProxy::items(
    const std::shared_ptr<ContainerWidget>& container) {
    if (!container || container->hasEmptyStructure())
        return {};
    std::shared_ptr<GadgetContext> context = delegate_.lock();
    std::vector<FieldValueListItemModel> rows;
    for (const auto& child : container->children()) {
        auto more = FieldValueListItemModel::dispatch(child, true, context);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

CaseViewGadgets CaseViewProxy::gadgets(const std::shared_ptr<ContainerWidget>& container) {
    CaseViewGadgets gadgets;
    if (!container)
        return gadgets;
    if (!container->hasEmptyStructure())
        gadgets.push_back(std::make_shared<CaseViewGadget::Details>("", items(container)));
    if (!areAssignmentsAdded_)
        addAssignmentsBelow(container);
    return gadgets;
}

// The first to-do below the root, depth first, in order.
void CaseViewProxy::addAssignmentsBelow(const orvane::view::WidgetPtr& root) {
    if (auto todo = firstTodoBelow(root))
        addAssignments(todo);
}

bool CaseViewProxy::addAssignments(const std::shared_ptr<orvane::view::TodoWidget>& todo) {
    auto values = CaseViewGadgetBuilder::assignments(todo);
    if (values.empty())
        return false;
    viewController_->assignments()->setAssignments(CaseViewGadget::Assignments(std::move(values)));
    areAssignmentsAdded_ = true;
    return true;
}

std::shared_ptr<WebViewController> CaseViewProxy::webTab(const std::optional<std::string>& url) {
    veltra::checkOnMainThread();
    auto controller = WebViewController::make(WKWebViewConfiguration::make(), false, true, true);
    controller->setRefreshControlEnabled(url && url->find("qyCaseRipple") != std::string::npos);
    std::optional<URL> target = url ? URL::make(*url) : std::nullopt;
    if (target) {
        controller->setDelegate(delegate_);
        controller->load(*target);
        return controller;
    }
    const char* message =
        VKTVeltra::shared()->skyrampMode() ? "View contains unsupported widget" : "Internal error";
    VKTLogError("CaseViewProxy", [&] {
        return std::string("A tab has no native view and no address to show instead: it shows \"") +
               message + "\".";
    });
    auto presenter = ErrorViewPresenter::make(controller);
    presenter->showErrorView(message);
    return controller;
}

void CaseViewProxy::didSelectTab(std::size_t index) {
    veltra::checkOnMainThread();
    selectedTab_ = index;
    auto it = deferredTasks_.find(index);
    if (it == deferredTasks_.end())
        return;
    auto task = std::move(it->second);
    deferredTasks_.erase(it);
    task();
}

void CaseViewProxy::refreshCase() {
    veltra::checkOnMainThread();
    if (auto delegate = delegate_.lock())
        delegate->refreshCase();
}
