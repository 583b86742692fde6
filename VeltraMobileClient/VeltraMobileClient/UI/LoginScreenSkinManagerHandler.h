#pragma once
// Carries the server's skin onto the login screen through appearance proxies: its background,
// the login button and progress bar (which swap the two colours of the "mobile login" button),
// the error and message labels (with fixed fallback colours) and the activity indicator.

#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

class LoginScreenSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    static constexpr const char* errorTextFallback = "#A6020D";
    static constexpr const char* messageBackgroundFallback = "#DAF2E3";
    static constexpr const char* messageTextFallback = "#10132E";

    void style(const VKTSkin& skin) override;
};
