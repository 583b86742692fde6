#include "Orvane/Application/Wiring/WidgetHost.h"

#include <condition_variable>
#include <mutex>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace orvane {
namespace {

struct Outcome {
    veltra::Mutex mutex;
    std::condition_variable changed;
    bool ended GUARDED_BY(mutex) = false;
    bool timedOut GUARDED_BY(mutex) = false;
    WidgetPtr root GUARDED_BY(mutex);
    ErrorPtr failure GUARDED_BY(mutex);
};

std::shared_ptr<const view::widgethost::BuildView> buildRequest(const ViewId& viewId,
                                                                Ref<ZTCaseResponse> response) {
    return std::make_shared<const view::widgethost::BuildView>(
        view::IdRef::make<view::AdapterViewId>(viewId), std::move(response));
}

}  // namespace

WidgetPtr WidgetHost::widget(const std::shared_ptr<view::WidgetHostViewModel>& host,
                             const ViewId& viewId, Ref<ZTCaseResponse> response) const {
    if (host->dispatchers()->main()->isCurrent())
        throw IllegalStateException("The widget host builds on the main thread: await it there");
    auto outcome = std::make_shared<Outcome>();
    auto request = buildRequest(viewId, std::move(response));
    host->whenBuilt(*request, [outcome](WidgetPtr root, ErrorPtr failure) {
        veltra::MutexLock lock(outcome->mutex);
        outcome->ended = true;
        outcome->root = std::move(root);
        outcome->failure = std::move(failure);
        outcome->changed.notify_all();
    });
    // The timer goes first: a virtual clock can only end a wait whose deadline is armed.
    const TimerScheduler::Token timer =
        TimerScheduler::shared().schedule(Clock::deadlineAfter(waitLimit_), [outcome] {
            veltra::MutexLock lock(outcome->mutex);
            outcome->timedOut = true;
            outcome->changed.notify_all();
        });
    host->onIntent(request);
    veltra::MutexLock lock(outcome->mutex);
    lock.wait(outcome->changed,
              [&]() REQUIRES(outcome->mutex) { return outcome->ended || outcome->timedOut; });
    const bool ended = outcome->ended;
    WidgetPtr root = outcome->root;
    ErrorPtr failure = outcome->failure;
    lock.unlock();
    TimerScheduler::shared().cancel(timer);
    if (!ended)
        throw OrvaneException::IllegalState("Timed out waiting for the widget host", nullptr);
    if (failure)
        orvane::rethrow(failure);
    return root;
}

Task<WidgetPtr> WidgetHost::build(std::shared_ptr<view::WidgetHostViewModel> host, ViewId viewId,
                                  Ref<ZTCaseResponse> response) {
    auto outcome = std::make_shared<Outcome>();
    auto ended = std::make_shared<detail::Event>();
    auto request = buildRequest(viewId, std::move(response));
    host->whenBuilt(*request, [outcome, ended](WidgetPtr root, ErrorPtr failure) {
        {
            veltra::MutexLock lock(outcome->mutex);
            outcome->root = std::move(root);
            outcome->failure = std::move(failure);
        }
        ended->set();
    });
    host->onIntent(request);
    co_await ended->wait();
    veltra::MutexLock lock(outcome->mutex);
    if (outcome->failure)
        orvane::rethrow(outcome->failure);
    co_return outcome->root;
}

}  // namespace orvane
