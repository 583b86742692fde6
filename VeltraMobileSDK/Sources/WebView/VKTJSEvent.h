#pragma once
// Events that native plug-ins fire on their page objects, in the forms of the page's standard
// DOM event constructors: Event, CustomEvent and ProgressEvent.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTJSEvent {
  public:
    explicit VKTJSEvent(std::string name) : name_(std::move(name)) {}
    virtual ~VKTJSEvent() = default;

    // The event type, for example "show".
    const std::string& name() const { return name_; }
    // All false after construction; change them only before the event is dispatched.
    bool bubbles() const { return bubbles_; }
    void setBubbles(bool value) { bubbles_ = value; }
    bool cancelable() const { return cancelable_; }
    void setCancelable(bool value) { cancelable_ = value; }
    bool composed() const { return composed_; }
    void setComposed(bool value) { composed_ = value; }

    virtual std::string jsConstructorName() const { return "Event"; }
    // The init dictionary of the constructor: "bubbles", "cancelable", "composed".
    virtual VKTJSValue::Dictionary jsEventInit() const;

    // The form the page receives: [constructor name, [type, init dictionary]].
    VKTJSValue serialized() const;

  private:
    std::string name_;
    bool bubbles_ = false;
    bool cancelable_ = false;
    bool composed_ = false;
};

class VKTJSCustomEvent : public VKTJSEvent {
  public:
    VKTJSCustomEvent(std::string name, std::optional<VKTJSValue> detail)
        : VKTJSEvent(std::move(name)), detail_(std::move(detail)) {}
    // A detail of any kind a VKTJSValue is made from.
    template <class T>
    requires(std::is_constructible_v<VKTJSValue, T&&> &&
             !std::is_same_v<std::remove_cvref_t<T>, std::optional<VKTJSValue>>)
        VKTJSCustomEvent(std::string name, T&& detail)
        : VKTJSCustomEvent(std::move(name),
                           std::optional<VKTJSValue>(VKTJSValue(std::forward<T>(detail)))) {}

    const std::optional<VKTJSValue>& detail() const { return detail_; }

    std::string jsConstructorName() const override { return "CustomEvent"; }
    // The base dictionary and "detail": the held value, null when absent or undefined.
    VKTJSValue::Dictionary jsEventInit() const override;

  private:
    std::optional<VKTJSValue> detail_;
};

class VKTJSProgressEvent : public VKTJSEvent {
  public:
    VKTJSProgressEvent(std::string name, bool lengthComputable, std::uint64_t loaded,
                       std::uint64_t total)
        : VKTJSEvent(std::move(name)),
          lengthComputable_(lengthComputable),
          loaded_(loaded),
          total_(total) {}

    bool lengthComputable() const { return lengthComputable_; }
    void setLengthComputable(bool value) { lengthComputable_ = value; }
    std::uint64_t loaded() const { return loaded_; }
    std::uint64_t total() const { return total_; }

    std::string jsConstructorName() const override { return "ProgressEvent"; }
    // The base dictionary and "lengthComputable", "loaded", "total".
    VKTJSValue::Dictionary jsEventInit() const override;

  private:
    bool lengthComputable_;
    std::uint64_t loaded_;
    std::uint64_t total_;
};
