#pragma once
// One property of an engine widget's state, followed on its own: an observer reads the property
// from the widget's current state on every change the widget reports and calls its handler only
// when the value differs from the last one (texts and flags by value, lists of ids element by
// element, state objects by identity). A change source is the subscription point in front of one
// observer, with an optional mapping of the observed value; it keeps the observer and the widget.
// The observer watches from its making on and ends its registration with the widget when it goes.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Runtime/Subscription.h"

namespace orvane::view {
class Widget;
}  // namespace orvane::view

namespace property_observation {

// Registers `changed` with the widget's state changes (the current state at once when on the main
// thread while started); the registration ends with the handle.
orvane::Subscription observe(const orvane::view::Widget& widget, std::function<void()> changed);

}  // namespace property_observation

template <class Value>
class PropertyObserver : public std::enable_shared_from_this<PropertyObserver<Value>> {
  public:
    // The property of the widget's current state; nothing when it has none now.
    using Read = std::function<std::optional<Value>(const orvane::view::Widget&)>;

    // Watches at once; `changeHandler` (may be empty) receives each new value.
    static std::shared_ptr<PropertyObserver> make(
        const std::shared_ptr<orvane::view::Widget>& widget, Read read,
        std::function<void(const Value&)> changeHandler = nullptr) {
        auto observer = std::shared_ptr<PropertyObserver>(
            new PropertyObserver(std::move(read), std::move(changeHandler)));
        std::weak_ptr<PropertyObserver> weakObserver = observer;
        std::weak_ptr<orvane::view::Widget> weakWidget = widget;
        observer->subscriber_ = property_observation::observe(*widget, [weakObserver, weakWidget] {
            auto held = weakObserver.lock();
            auto watched = weakWidget.lock();
            if (held && watched)
                held->changed(*watched);
        });
        return observer;
    }

    const std::optional<Value>& currentValue() const { return currentValue_; }
    // One handler at a time: a new one replaces the previous.
    void setChangeHandler(std::function<void(const Value&)> handler) {
        changeHandler_ = std::move(handler);
    }

  private:
    PropertyObserver(Read read, std::function<void(const Value&)> changeHandler)
        : read_(std::move(read)), changeHandler_(std::move(changeHandler)) {}

    void changed(const orvane::view::Widget& widget) {
        auto value = read_(widget);
        if (!value) {
            // No known value: the next one is delivered whatever it is.
            currentValue_.reset();
            return;
        }
        if (currentValue_ && *currentValue_ == *value)
            return;
        currentValue_ = std::move(value);
        if (changeHandler_) {
            // A copy: the handler may replace itself.
            auto handler = changeHandler_;
            handler(*currentValue_);
        }
    }

    Read read_;
    std::function<void(const Value&)> changeHandler_;
    std::optional<Value> currentValue_;
    orvane::Subscription subscriber_;
};

template <class Delivered>
class PropertyChangedSource {
  public:
    using Handler = std::function<void(const Delivered&)>;
    explicit PropertyChangedSource(std::function<void(Handler)> subscribe)
        : subscribeForPropertyChange_(std::move(subscribe)) {}

    // The handler receives the latest value at once when one is known, then every change; it
    // replaces the source's previous handler.
    void subscribeForPropertyChange(Handler handler) const {
        subscribeForPropertyChange_(std::move(handler));
    }

    // A source over a new observer of `read`; `map` (may be empty) turns the observed value into
    // the delivered one, nothing delivering nothing.
    template <class Observed>
    static std::shared_ptr<PropertyChangedSource> make(
        const std::shared_ptr<orvane::view::Widget>& widget,
        typename PropertyObserver<Observed>::Read read,
        std::function<std::optional<Delivered>(const orvane::view::Widget&, const Observed&)> map =
            nullptr) {
        auto observer = PropertyObserver<Observed>::make(widget, std::move(read));
        return std::make_shared<PropertyChangedSource>(
            [observer, widget, map = std::move(map)](Handler handler) {
                auto deliver = [widget, map, handler = std::move(handler)](const Observed& value) {
                    if (map) {
                        if (auto mapped = map(*widget, value))
                            handler(*mapped);
                    } else if constexpr (std::is_convertible_v<Observed, Delivered>) {
                        handler(value);
                    }
                };
                if (observer->currentValue())
                    deliver(*observer->currentValue());
                observer->setChangeHandler(std::move(deliver));
            });
    }

  private:
    std::function<void(Handler)> subscribeForPropertyChange_;
};

// What a read-only value follows of its field: its display text and its visibility; an absent
// member is not followed.
struct FieldChangeSources {
    std::shared_ptr<PropertyChangedSource<std::string>> valueChangedSource;
    std::shared_ptr<PropertyChangedSource<bool>> visibilityChangedSource;
};
