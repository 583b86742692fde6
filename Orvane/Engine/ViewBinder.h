#pragma once
// Pairs one screen's state store with the native view the host makes for it: the binder starts
// and stops the engine, feeds the view's tasks to it, delivers states and effects to the view on
// the main thread, and shows, hides and destroys the view. Lifecycle calls come on the main
// thread; tasks may be proceeded from any thread.

#include <functional>
#include <memory>
#include <vector>

#include "Orvane/Engine/Engine.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Engine/NativeView.h"

namespace orvane {

// One screen as the view stacks and the controller drive it.
template <class S, class E, class T>
class ViewBinder : public Lifecycle {
  public:
    virtual const ViewId& viewId() const = 0;
    virtual void onShow() = 0;
    virtual void onHide() = 0;
    // Either may be called from any thread.
    virtual void proceed(T task) = 0;
    virtual void proceed(CommonTask task) = 0;
};

// The binder of every screen kind; `Base` is the kind's binder interface.
template <class S, class E, class T, class Base = ViewBinder<S, E, T>>
class ViewBinderImpl : public Base {
  public:
    using ViewPtr = std::shared_ptr<View<S, E, T>>;
    using EnginePtr = std::shared_ptr<EngineImpl<S, E, T>>;

    ViewBinderImpl(ViewId viewId, T initialTask, EnginePtr engine,
                   std::function<ViewPtr()> viewProducer)
        : viewId_(std::move(viewId)),
          initialTask_(std::move(initialTask)),
          engine_(std::move(engine)),
          viewProducer_(std::move(viewProducer)) {}

    const ViewId& viewId() const override { return viewId_; }
    const EnginePtr& engine() const { return engine_; }

    // The view, made by the host on first use.
    const ViewPtr& view() {
        if (!view_) {
            view_ = viewProducer_();
            std::weak_ptr<EngineImpl<S, E, T>> engine = engine_;
            view_->setStateGetter([engine] {
                auto held = engine.lock();
                return held ? held->state() : S{};
            });
        }
        return view_;
    }

    void onCreate() override { engine_->sendTask(initialTask_); }

    void onStart() override {
        engine_->onStart();
        const ViewPtr& shown = view();
        std::weak_ptr<EngineImpl<S, E, T>> engine = engine_;
        std::weak_ptr<View<S, E, T>> weakView = shown;
        subscriptions_.push_back(shown->tasks().subscribe([engine](const T& task) {
            if (auto held = engine.lock())
                held->sendTask(task);
        }));
        subscriptions_.push_back(engine_->subscribeStates(
            [weakView](const S& state) {
                if (auto target = weakView.lock())
                    target->internalRender(state);
            },
            mainExecutor()));
        subscriptions_.push_back(engine_->subscribeEffects(
            [weakView](const E& effect) {
                if (auto target = weakView.lock())
                    target->apply(effect);
            },
            mainExecutor()));
    }

    void onShow() override { view()->show(); }
    void onHide() override { view()->hide(); }

    void onStop() override {
        engine_->onStop();
        subscriptions_.clear();
    }

    void onDestroy() override {
        if (auto shown = std::exchange(view_, nullptr))
            shown->internalDestroy();
        subscriptions_.clear();
        engine_->dispose();
    }

    void proceed(T task) override { engine_->sendTask(std::move(task)); }
    void proceed(CommonTask task) override { engine_->sendCommonTask(std::move(task)); }

  private:
    const ViewId viewId_;
    const T initialTask_;
    const EnginePtr engine_;
    const std::function<ViewPtr()> viewProducer_;
    std::vector<Subscription> subscriptions_;
    ViewPtr view_;
};

}  // namespace orvane
