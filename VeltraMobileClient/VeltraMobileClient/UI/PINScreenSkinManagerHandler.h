#pragma once
// Carries the server's skin onto the PIN screen through appearance proxies restricted to the PIN
// controller: its background, labels, circles, number-pad keys, unlock button and images.

#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

class PINScreenSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin& skin) override;
};
