/*
 * Waits for a set of deferred sections to report their content and then calls back once. The calls
 * share one Load record: change callbacks shrink its pending list, a failure listener can end it
 * early, and whichever comes first closes it for the other.
 */
#include "Orvane/Widgets/Model/DeferredLoading.h"

#include <algorithm>
#include <utility>

#include "Orvane/ViewModels/ContainerDelegates.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"

namespace orvane::view {

namespace {

// What one load keeps until it ends; touched on the main thread only.
struct Load {
    // One entry per listed widget, so a widget listed twice appears twice.
    std::vector<IdRef> pending;
    // The change callbacks hold the Load and the Load holds their subscriptions, which keeps it
    // alive after `load` returns; end() breaks that ring.
    std::vector<Subscription> subscribers;
    std::vector<std::pair<std::weak_ptr<DeferLoadViewModelDelegate>, std::uint64_t>> listeners;
    bool ended = false;
    std::function<void()> onComplete;
    std::function<void(const ErrorPtr&)> onFailure;

    // The flag is set before anything is released, so a callback running meanwhile finds the load
    // over.
    void end() {
        ended = true;
        // Ended outside the member, so that a callback that ends the load again finds none.
        std::exchange(subscribers, {});
        for (const auto& [delegate, id] : std::exchange(listeners, {})) {
            if (auto alive = delegate.lock())
                alive->removeFailureListener(id);
        }
    }
};

// Null when the view model is of another type or has no such delegate; that section then has no
// failure listener.
std::shared_ptr<DeferLoadViewModelDelegate> fetcherOf(const DeferLoadWidget& widget) {
    auto viewModel = std::dynamic_pointer_cast<WidgetViewModelImpl>(widget.viewModel());
    return viewModel ? viewModel->delegate<DeferLoadViewModelDelegate>() : nullptr;
}

}  // namespace

void load(const std::vector<std::shared_ptr<DeferLoadWidget>>& widgets,
          std::function<void()> onComplete, std::function<void(const ErrorPtr&)> onFailure) {
    auto state = std::make_shared<Load>();
    state->onComplete = std::move(onComplete);
    state->onFailure = std::move(onFailure);
    // All ids are entered before the first subscription, which may report at once. Otherwise, of
    // two sections, an already loaded first one would empty the list and complete the load without
    // the second.
    for (const auto& widget : widgets)
        state->pending.push_back(widget->id());
    for (const auto& widget : widgets) {
        IdRef id = widget->id();
        auto subscription = ownedSubscription(
            widget->onChanged([state, id](const std::shared_ptr<const DeferLoadState>& section) {
                if (section->contentLoaded) {
                    // Removes a single entry per report.
                    auto found = std::find(state->pending.begin(), state->pending.end(), id);
                    if (found != state->pending.end())
                        state->pending.erase(found);
                }
                if (state->pending.empty() && !state->ended) {
                    // Ending comes before the callback, so onComplete may start a new load.
                    state->end();
                    if (state->onComplete)
                        state->onComplete();
                }
            }));
        // The first record may already have completed the load: the subscription then ends here.
        if (!state->ended)
            state->subscribers.push_back(std::move(subscription));
        if (auto fetcher = fetcherOf(*widget); fetcher && !state->ended) {
            // Held weakly, so a listener does not prolong the load.
            std::uint64_t listener = fetcher->addFailureListener(
                [weak = std::weak_ptr<Load>(state)](const ErrorPtr& error) {
                    auto held = weak.lock();
                    if (!held || held->ended)
                        return;
                    held->end();
                    if (held->onFailure)
                        held->onFailure(error);
                });
            state->listeners.emplace_back(fetcher, listener);
        }
        // Fetching comes after both registrations, so an immediate result is not missed.
        widget->fetch();
    }
}

}  // namespace orvane::view
