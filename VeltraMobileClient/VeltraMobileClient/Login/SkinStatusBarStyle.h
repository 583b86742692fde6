#pragma once
// The status bar over the login and lock screens: light when the current skin gives the screen's
// label format a light tint, else the default.

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

UIStatusBarStyle statusBarStyleForLabelFormat(const VKTSkinLabelFormat::Key& key);
