#pragma once
// The widgets as the form's cells use them: a handle per node of the engine's widget tree with
// its id, its current state record, its child widgets and the subscription to its state. A
// subscription made on the main thread receives the current record at once, then every record
// that differs from the last one, always on the main thread; it lasts until it is cancelled, so a
// callback that must not keep its receiver alive holds it weakly.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Form/OrvaneWidgetStates.h"

// Ends one subscription: no callback runs after cancel() returns on the main thread.
class OrvaneView_Subscriber {
  public:
    OrvaneView_Subscriber() = default;
    explicit OrvaneView_Subscriber(std::shared_ptr<bool> active) : active_(std::move(active)) {}
    void cancel() {
        if (active_)
            *active_ = false;
    }

  private:
    std::shared_ptr<bool> active_;
};

class OrvaneWidget : public std::enable_shared_from_this<OrvaneWidget> {
  public:
    using StateCallback = std::function<void(const std::shared_ptr<const OrvaneWidgetState>&)>;

    // The widget of the tree's kind with its subtree's widgets; null for a null tree.
    static std::shared_ptr<OrvaneWidget> make(const orvane::widgets::WidgetTreeRef& tree);
    virtual ~OrvaneWidget() = default;
    OrvaneWidget(const OrvaneWidget&) = delete;
    OrvaneWidget& operator=(const OrvaneWidget&) = delete;

    const OrvaneWidgetId& id() const { return id_; }
    std::shared_ptr<const OrvaneWidgetState> state() const { return state_; }
    OrvaneView_Subscriber onWidgetChangedCallback(StateCallback callback);

    // The engine's view model publishing a new displayed state; a record equal to the current one
    // is not delivered. From another thread it is published on the main queue.
    void publish(orvane::widgets::WidgetState record);

    // The state is the record's; `children` are the widgets of the child nodes, in the tree's
    // order.
    OrvaneWidget(OrvaneWidgetId id, orvane::widgets::WidgetState record,
                 std::vector<std::shared_ptr<OrvaneWidget>> children);

  protected:
    const std::vector<std::shared_ptr<OrvaneWidget>>& childWidgets() const { return children_; }

  private:
    struct Callback {
        std::shared_ptr<bool> active;
        StateCallback call;
    };

    OrvaneWidgetId id_;
    std::shared_ptr<const OrvaneWidgetState> state_;
    std::vector<std::shared_ptr<OrvaneWidget>> children_;
    std::vector<Callback> callbacks_;
};

// Every widget whose state lists child widgets: views, regions, groups, addresses and the other
// container kinds.
class OrvaneContainerWidget : public OrvaneWidget {
  public:
    using ContainerCallback =
        std::function<void(const std::shared_ptr<const OrvaneContainerWidgetState>&)>;

    std::shared_ptr<const OrvaneContainerWidgetState> state() const;
    // The direct child with the id. The ids come from the widget's own state; any other id is a
    // programming error that stops the process.
    std::shared_ptr<OrvaneWidget> childId(const OrvaneWidgetId& id) const;
    OrvaneView_Subscriber onContainerChangedCallback(ContainerCallback callback);

    // Stops the process when the record is not a container's.
    OrvaneContainerWidget(OrvaneWidgetId id, orvane::widgets::WidgetState record,
                          std::vector<std::shared_ptr<OrvaneWidget>> children);
};

class OrvaneViewWidget final : public OrvaneContainerWidget {
  public:
    // Absent while the widget shows a record of another kind.
    std::shared_ptr<const OrvaneViewWidgetState> state() const;
    using OrvaneContainerWidget::OrvaneContainerWidget;
};

class OrvaneGroupWidget final : public OrvaneContainerWidget {
  public:
    std::shared_ptr<const OrvaneGroupState> state() const;
    using OrvaneContainerWidget::OrvaneContainerWidget;
};

class OrvaneAddressWidget final : public OrvaneContainerWidget {
  public:
    std::shared_ptr<const OrvaneAddressState> state() const;
    using OrvaneContainerWidget::OrvaneContainerWidget;
};
