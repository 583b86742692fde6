#pragma once
// The engine's case-view widget turned into the native case screen: the tab list (a "Summary" tab
// in front when the summary is not one of the tabs), one child controller per visible tab (the
// tab's read-only fields when every widget of it can be shown natively, else a web view of the
// tab's URL), the first to-do's assignments above the tabs, and tabs whose content is still
// deferred loaded once, when first selected. Each new state of the widget rebuilds the tab
// controllers; the tab strip changes only with the names. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseGadgets.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"

namespace orvane::view {
class CaseViewWidget;
class ContainerWidget;
class TodoWidget;
class Widget;
}  // namespace orvane::view

// The owner of the case screen: it reloads the case, owns the web tabs, and is the context of the
// tabs' read-only fields.
class CaseViewProxyDelegate : public WebViewControllerDelegate,
                              public ToastPresentableGadgetContext {
  public:
    virtual void refreshCase() = 0;
};

class CaseViewProxy final : public CaseViewControllerDelegate,
                            public std::enable_shared_from_this<CaseViewProxy> {
  public:
    static std::shared_ptr<CaseViewProxy> make(std::weak_ptr<CaseViewProxyDelegate> delegate);
    explicit CaseViewProxy(std::weak_ptr<CaseViewProxyDelegate> delegate);

    const std::shared_ptr<CaseViewController>& viewController() const { return viewController_; }
    std::size_t selectedTab() const { return selectedTab_; }
    const std::vector<std::string>& knownTabNames() const { return knownTabNames_; }
    std::size_t deferredCount() const { return deferredTasks_.size(); }

    void update(const std::shared_ptr<orvane::view::CaseViewWidget>& widget);

    void didSelectTab(std::size_t index) override;
    void refreshCase() override;

    // Whether every widget below `widget` has a native view.
    static bool isSupported(const orvane::view::Widget& widget, bool visible);
    // A web tab of `url`, or an error view inside it without a usable URL.
    std::shared_ptr<WebViewController> webTab(const std::optional<std::string>& url);

  private:
    std::shared_ptr<UIViewController> tabController(
        const std::shared_ptr<orvane::view::Widget>& root, const std::optional<std::string>& url,
        std::size_t index);
    std::vector<FieldValueListItemModel> items(
        const std::shared_ptr<orvane::view::ContainerWidget>& container);
    // The details of the container, and the first to-do's assignments while none are shown.
    CaseViewGadgets gadgets(const std::shared_ptr<orvane::view::ContainerWidget>& container);
    // Shows the to-do's assignments when it has any; whether it did.
    bool addAssignments(const std::shared_ptr<orvane::view::TodoWidget>& todo);
    void addAssignmentsBelow(const std::shared_ptr<orvane::view::Widget>& root);
    void reconcileSelection(const std::vector<std::string>& names);
    void deferLoad(const std::shared_ptr<orvane::view::ContainerWidget>& root,
                   const std::shared_ptr<CaseDetailsViewController>& controller,
                   const std::optional<std::string>& url);

    std::weak_ptr<CaseViewProxyDelegate> delegate_;
    std::shared_ptr<CaseViewController> viewController_;
    std::vector<std::string> knownTabNames_;
    std::map<std::size_t, std::function<void()>> deferredTasks_;
    std::size_t selectedTab_ = 0;
    bool hasSummary_ = false;
    bool summaryNotInTabs_ = false;
    bool areAssignmentsAdded_ = false;
};
