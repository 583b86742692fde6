#pragma once
// The device the application runs on: model, system version and the identifier for the vendor.
// The model and version are settings of the stand-in (tests and the run command choose them).

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/NoDestructor.h"

class UIDevice {
  public:
    enum class UserInterfaceIdiom { phone = 0, pad = 1 };

    static UIDevice& current();

    // "iPhone" or "iPad".
    std::string model() const;
    void setModel(std::string model);
    std::string systemName() const { return "iOS"; }
    // Dotted, for example "17.2.1".
    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    UserInterfaceIdiom userInterfaceIdiom() const;

    // An upper-case UUID, kept in the application home so that it survives restarts of the
    // application; absent when it can neither be read nor stored.
    std::optional<std::string> identifierForVendor() const;

    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

  private:
    friend class NoDestructor<UIDevice>;
    UIDevice() = default;

    mutable std::mutex mutex_;
    std::string model_ = "iPhone";
    std::string systemVersion_ = "17.0";
};
