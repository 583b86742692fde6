#pragma once
// A View.Subscriber held as the engine's owning Subscription: the change subscription ends when
// its holder goes or is given another one, instead of by a cancel() written into every
// destructor. The engine's own handle stays a Subscriber that lives until cancelled; the screens
// and models that want "as long as I exist" hold it through this.
//
//   subscription_ = ownedSubscription(widget->onWidgetChanged(...));

#include <memory>
#include <utility>

#include "Orvane/Runtime/Subscription.h"
#include "Orvane/Widgets/View/View.h"

namespace orvane::view {

namespace detail {

class SubscriberNode final : public orvane::detail::SubscriptionNode {
  public:
    explicit SubscriberNode(std::shared_ptr<Subscriber> subscriber)
        : subscriber_(std::move(subscriber)) {}
    void cancel() override {
        if (auto subscriber = std::move(subscriber_))
            subscriber->cancel();
    }
    bool isActive() const override { return subscriber_ != nullptr; }

  private:
    std::shared_ptr<Subscriber> subscriber_;
};

}  // namespace detail

// Empty (and inactive) for no subscriber.
[[nodiscard]] inline Subscription ownedSubscription(std::shared_ptr<Subscriber> subscriber) {
    if (!subscriber)
        return {};
    return Subscription(std::make_shared<detail::SubscriberNode>(std::move(subscriber)));
}

}  // namespace orvane::view
