#pragma once
// Single<T>: a cold stream of exactly one value or one error. Nothing runs before a subscriber
// subscribes; every subscription starts its own run of the task, and releasing the subscription
// cancels that run and silences it. `co_await single` runs it once as part of the awaiting task.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "Orvane/Runtime/Observer.h"
#include "Orvane/Runtime/StreamCore.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

template <class T>
class Single final : public Observable<T> {
  public:
    using Factory = std::function<Task<T>()>;

    // `subscribeOn`: where each run starts; null runs it on the subscribing thread.
    explicit Single(Factory factory, ExecutorPtr subscribeOn = nullptr)
        : factory_(std::move(factory)), subscribeOn_(std::move(subscribeOn)) {}

    // The same stream, each run starting on `executor`.
    Single subscribeOn(ExecutorPtr executor) const { return Single(factory_, std::move(executor)); }

    // One run as a task of its own.
    Task<T> task() const { return factory_(); }

    class Awaiter {
      public:
        explicit Awaiter(Task<T> task)
            : task_(std::move(task)), inner_(std::move(task_).operator co_await()) {}
        bool await_ready() const noexcept { return false; }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> parent) {
            return inner_.await_suspend(parent);
        }
        T await_resume() { return inner_.await_resume(); }

      private:
        Task<T> task_;  // owns the coroutine that inner_ drives
        typename Task<T>::Awaiter inner_;
    };
    Awaiter operator co_await() const { return Awaiter(factory_()); }

  protected:
    Subscription doSubscribe(Observer<T> observer, ExecutorPtr observeOn) const override {
        auto node = std::make_shared<detail::StreamNode<T>>(
            std::move(observer), std::move(observeOn), detail::Delivery::every);
        auto stop = std::make_shared<std::stop_source>();
        node->setDetach([stop] { stop->request_stop(); });
        Subscription subscription(node);
        detail::startDetached(factory_(), TaskContext{subscribeOn_, stop->get_token()},
                              [node](detail::Outcome<T> outcome) {
                                  bool kick = false;
                                  if (outcome.error) {
                                      kick = node->pushEnd(outcome.error);
                                  } else {
                                      kick = node->push(*outcome.value);
                                      kick = node->pushEnd(nullptr) || kick;
                                  }
                                  if (kick)
                                      node->kick();
                              });
        return subscription;
    }

  private:
    Factory factory_;
    ExecutorPtr subscribeOn_;
};

}  // namespace orvane
