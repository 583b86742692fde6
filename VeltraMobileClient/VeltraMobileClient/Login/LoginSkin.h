#pragma once
// What the login and lock screens take from the current skin: the status bar's style, and the
// colour that stands out on a screen's background (for outlined buttons in the native UI).

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

// Light when the skin gives the label format a light tint, else the default.
UIStatusBarStyle statusBarStyleForLabelFormat(const VKTSkinLabelFormat::Key& key);
// Black on a background (the container's content colour, else "#1B2654") whose luminance is
// above 0.179, white otherwise.
UIColor contrastColorForContainer(const VKTSkinContainerFormat::Key& key);
