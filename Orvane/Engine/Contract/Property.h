#pragma once
// Observable properties of the screen models: a view subscribes with a callback and receives
// values on the main thread, always on a later turn (also when published there), and only while
// the owning model is active. Equal values in a row are delivered once; when the model becomes
// active again, the latest value is delivered again. A Property publishes events without a
// current value (errors); a ValueProperty always has one (loading, the selected item) and drops
// a delivery whose value was replaced while it waited, since its successor is on its way.
// Also the stream operator skipWhile.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/BehaviorSubject.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/Subject.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

// Ends one subscription of a property; the property and its other subscriptions stay.
class PropertySubscriber {
  public:
    virtual ~PropertySubscriber() = default;
    virtual void dispose() = 0;
};

namespace detail {

// One subscription: the latest value and activity, joined, handed to the main thread.
template <class T>
class PropertyLink final : public std::enable_shared_from_this<PropertyLink<T>>,
                           public PropertySubscriber {
  public:
    explicit PropertyLink(std::function<void(const T&)> deliver) : deliver_(std::move(deliver)) {}

    void start(const Observable<T>& values, const Observable<bool>& active) {
        std::weak_ptr<PropertyLink> weak = this->weak_from_this();
        Subscription valueSubscription =
            values.subscribe(Observer<T>{[weak](const T& value) {
                                             if (auto link = weak.lock())
                                                 link->onValue(value);
                                         },
                                         [weak](std::exception_ptr error) {
                                             if (auto link = weak.lock())
                                                 link->dispose();
                                             reportUncaughtError(error);
                                         },
                                         nullptr});
        Subscription activeSubscription = active.subscribe([weak](const bool& isActive) {
            if (auto link = weak.lock())
                link->onActive(isActive);
        });
        veltra::MutexLock lock(mutex_);
        valueSubscription_ = std::move(valueSubscription);
        activeSubscription_ = std::move(activeSubscription);
        if (!alive_) {
            valueSubscription_.unsubscribe();
            activeSubscription_.unsubscribe();
        }
    }

    void dispose() override {
        Subscription values;
        Subscription active;
        {
            veltra::MutexLock lock(mutex_);
            alive_ = false;
            values = std::move(valueSubscription_);
            active = std::move(activeSubscription_);
        }
        // Released outside the lock: unsubscribing may wait for a running callback.
    }

  private:
    void onValue(const T& value) {
        veltra::MutexLock lock(mutex_);
        if (value_ && *value_ == value)
            return;
        value_ = value;
        emitLocked();
    }
    void onActive(bool isActive) {
        veltra::MutexLock lock(mutex_);
        if (active_ && *active_ == isActive)
            return;
        active_ = isActive;
        emitLocked();
    }
    // Posted under the lock, so deliveries keep the order of the pairs.
    void emitLocked() REQUIRES(mutex_) {
        if (!alive_ || !value_ || !active_ || !*active_)
            return;
        std::weak_ptr<PropertyLink> weak = this->weak_from_this();
        mainExecutor()->post([weak, value = *value_] {
            auto link = weak.lock();
            if (!link || !link->alive_)
                return;
            // A failing callback is reported; later values still reach it.
            try {
                link->deliver_(value);
            } catch (...) {
                reportUncaughtError(std::current_exception());
            }
        });
    }

    const std::function<void(const T&)> deliver_;
    veltra::Mutex mutex_;
    std::atomic<bool> alive_{true};
    std::optional<T> value_ GUARDED_BY(mutex_);
    std::optional<bool> active_ GUARDED_BY(mutex_);
    Subscription valueSubscription_ GUARDED_BY(mutex_);
    Subscription activeSubscription_ GUARDED_BY(mutex_);
};

}  // namespace detail

// A property over a subject: it is itself a sink and a stream of the subject's values, and it
// owns a scope of its subscriptions. Disposing it completes the subject once and ends every
// subscription made with subscribe(callback).
template <class T>
class Property : public Sink<T>, public Observable<T> {
  public:
    using Callback = std::function<void(const T&)>;

    Property(std::shared_ptr<detail::SubjectBase<T>> subject,
             std::shared_ptr<const Observable<bool>> activeStream)
        : subject_(std::move(subject)), activeStream_(std::move(activeStream)) {
        scope_.onDispose([subject = subject_] { subject->onComplete(); });
    }
    ~Property() override = default;

    // A property over a new publish subject, disposed with `scope`.
    static std::shared_ptr<Property> build(Scope& scope,
                                           std::shared_ptr<const Observable<bool>> activeStream) {
        auto property =
            std::make_shared<Property>(std::make_shared<Subject<T>>(), std::move(activeStream));
        disposeWith(scope, property);
        return property;
    }

    void onNext(T value) override { subject_->onNext(std::move(value)); }
    void onError(std::exception_ptr error) { subject_->onError(std::move(error)); }
    void onComplete() { subject_->onComplete(); }
    StreamStatus status() const { return subject_->status(); }

    // Delivers on the main thread while the active stream's latest value is true.
    std::shared_ptr<PropertySubscriber> subscribe(Callback callback) {
        return subscribeDelivering(std::move(callback));
    }
    // The raw stream of the subject's values is reached through `const Observable<T>&`.

    Scope& scope() { return scope_; }
    bool isDisposed() const { return scope_.isDisposed(); }
    void dispose() { scope_.dispose(); }

    virtual std::string toString() const { return "Property"; }

  protected:
    template <class P>
    static void disposeWith(Scope& scope, const std::shared_ptr<P>& property) {
        scope.onDispose([weak = std::weak_ptr<P>(property)] {
            if (auto held = weak.lock())
                held->dispose();
        });
    }

    virtual std::function<void(const T&)> deliverer(Callback callback) const { return callback; }

    std::shared_ptr<PropertySubscriber> subscribeDelivering(Callback callback) {
        auto link = std::make_shared<detail::PropertyLink<T>>(deliverer(std::move(callback)));
        scope_.onDispose([link] { link->dispose(); });
        link->start(*subject_, *activeStream_);
        return link;
    }

    const std::shared_ptr<detail::SubjectBase<T>>& subject() const { return subject_; }

  private:
    Subscription doSubscribe(Observer<T> observer, ExecutorPtr executor) const override {
        return subject_->subscribe(std::move(observer), std::move(executor));
    }

    const std::shared_ptr<detail::SubjectBase<T>> subject_;
    const std::shared_ptr<const Observable<bool>> activeStream_;
    Scope scope_;
};

// A property that always has a current value; a model stores a field in it, so that assigning
// the field publishes it.
template <class T>
class ValueProperty final : public Property<T> {
  public:
    ValueProperty(std::shared_ptr<BehaviorSubject<T>> subject,
                  std::shared_ptr<const Observable<bool>> activeStream)
        : Property<T>(subject, std::move(activeStream)), values_(std::move(subject)) {}

    // Over `subject`, which holds the initial value; disposed with `scope`.
    static std::shared_ptr<ValueProperty> build(
        Scope& scope, std::shared_ptr<BehaviorSubject<T>> subject,
        std::shared_ptr<const Observable<bool>> activeStream) {
        auto property =
            std::make_shared<ValueProperty>(std::move(subject), std::move(activeStream));
        Property<T>::disposeWith(scope, property);
        return property;
    }

    // The current value; IllegalStateException once the property is disposed.
    T value() const { return values_->value(); }
    T get() const { return value(); }
    void set(T value) { this->onNext(std::move(value)); }

    std::string toString() const override {
        std::ostringstream identity;
        identity << "ValueProperty@" << std::hex << reinterpret_cast<std::uintptr_t>(this);
        std::string current = "null";
        if (values_->hasValue())
            current = textOf(values_->value());
        return identity.str() + "(value=" + current + ")";
    }

  protected:
    std::function<void(const T&)> deliverer(
        typename Property<T>::Callback callback) const override {
        return [values = values_, callback = std::move(callback)](const T& value) {
            try {
                if (values->value() == value)
                    callback(value);
            } catch (const IllegalStateException&) {
                // Disposed meanwhile: nothing to deliver.
            }
        };
    }

  private:
    const std::shared_ptr<BehaviorSubject<T>> values_;
};

namespace detail {

template <class T>
class SkipWhile final : public Observable<T> {
  public:
    SkipWhile(std::shared_ptr<const Observable<T>> source, std::function<bool(const T&)> predicate)
        : source_(std::move(source)), predicate_(std::move(predicate)) {}

  private:
    Subscription doSubscribe(Observer<T> observer, ExecutorPtr executor) const override {
        auto skipping = std::make_shared<std::atomic<bool>>(true);
        Observer<T> skipped{[skipping, predicate = predicate_,
                             next = std::move(observer.onNext)](const T& value) mutable {
                                if (skipping->load()) {
                                    if (predicate(value))
                                        return;
                                    skipping->store(false);
                                }
                                if (next)
                                    next(value);
                            },
                            std::move(observer.onError), std::move(observer.onComplete)};
        return source_->subscribe(std::move(skipped), std::move(executor));
    }

    const std::shared_ptr<const Observable<T>> source_;
    const std::function<bool(const T&)> predicate_;
};

}  // namespace detail

// Drops values while `predicate` holds; from the first value it refuses, every value passes.
// Each subscriber skips on its own; completion and errors pass unchanged.
template <class T>
std::shared_ptr<const Observable<T>> skipWhile(std::shared_ptr<const Observable<T>> source,
                                               std::function<bool(const T&)> predicate) {
    return std::make_shared<detail::SkipWhile<T>>(std::move(source), std::move(predicate));
}

}  // namespace orvane
