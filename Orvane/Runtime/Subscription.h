#pragma once
// RAII handle of a stream subscription: releasing it unsubscribes, and from then on the
// subscriber is never called again, also when it unsubscribes from within its own callback.

#include <memory>

namespace orvane {

namespace detail {
class SubscriptionNode {
  public:
    virtual ~SubscriptionNode() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
}  // namespace detail

class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::SubscriptionNode> node)
        : node_(std::move(node)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            unsubscribe();
            node_ = std::move(other.node_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { unsubscribe(); }

    void unsubscribe() {
        if (auto node = std::move(node_))
            node->cancel();
    }
    // False once unsubscribed or once the stream has ended for this subscriber.
    bool isActive() const { return node_ && node_->isActive(); }

  private:
    std::shared_ptr<detail::SubscriptionNode> node_;
};

}  // namespace orvane
