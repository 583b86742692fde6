#pragma once
// The base of every post-login layout, with the process-wide registry from which the root view
// controller obtains a layout for the configured type. Main thread only.

#include <functional>
#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/VKALayoutType.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewController.h"

class ApplicationLayout : public VKTViewController {
  public:
    // Makes a new layout of a registered class.
    using Factory = std::function<std::shared_ptr<ApplicationLayout>()>;

    // Replaces the class registered for the type; an empty factory removes the registration.
    static void registerLayout(Factory factory, VKALayoutType type);
    template <class Layout>
    static void registerLayout(VKALayoutType type) {
        registerLayout([] { return std::make_shared<Layout>(); }, type);
    }
    // A new instance of the class registered for the type; null when none is.
    static std::shared_ptr<ApplicationLayout> layout(VKALayoutType type);

    // The last call a layout receives from its owner: stops what the layout started.
    virtual void dispose() {}
};
