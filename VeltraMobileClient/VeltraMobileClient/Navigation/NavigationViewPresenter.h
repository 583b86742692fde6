#pragma once
// Renders the engine's navigation shell into the native layout: the ready model's items become
// the layout's tabs (once), the engine's selected item selects a tab on a later turn of the main
// queue, the log-off effect ends the SDK session, the create-case effect shows an action sheet,
// and the action notification (open a case or assignment, create work, download or cancel an
// attachment) becomes a shell task. Engine errors are shown over the layout. Main thread only.

#include <memory>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"

class ErrorViewPresenter;
class OrvaneLayout;
class VKTOperationQueue;
struct Notification;

class NavigationViewPresenter final : public OrvaneApplicationShellView,
                                      public OrvaneLayoutDelegate,
                                      public std::enable_shared_from_this<NavigationViewPresenter> {
  public:
    static constexpr const char* unexpectedActionMessage = "Received unexpected action type.";

    // Subscribes to the action notification for the presenter's whole life.
    static std::shared_ptr<NavigationViewPresenter> make(
        const std::shared_ptr<OrvaneLayout>& layout);

    void render(const orvane::ApplicationShellState& state) override;
    void apply(const OrvaneApplicationShellEffect& effect) override;
    void selectNavigationId(const OrvaneNavigationItemId& id) override { select(id); }

    bool isInitialized() const { return initialized_; }
    std::shared_ptr<OrvaneLayout> layout() const { return layout_.lock(); }
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    // Made on first use, over the layout.
    const std::shared_ptr<ErrorViewPresenter>& errorViewPresenter();

    explicit NavigationViewPresenter(const std::shared_ptr<OrvaneLayout>& layout);

  private:
    void didReceiveActionNotification(const Notification& notification);
    void showCreateCaseSheet(const OrvaneApplicationShellEffectCreateCaseActionSheet& sheet);
    static void replayPendingPush();

    bool initialized_ = false;
    // The root view controller owns the layout; the layout holds this presenter weakly.
    std::weak_ptr<OrvaneLayout> layout_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::shared_ptr<ErrorViewPresenter> errorViewPresenter_;
    ObservationToken actionObservation_;
};
