/*
 * Empties the process-wide registrations of a plug-in launch by handing nullptr or nullopt to
 * their setters and by unregistering two web view plug-in classes, so that a later test in the
 * same process does not find them.
 */
#pragma once
// Undoes what a test's launch of the client's application plug-in registered process-wide.

#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneUIWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

// Each registration is undone on its own, the layouts once per type, so one added to the launch
// needs its own line here. Being inline, the function can be included by several test sources
// without clashing definitions.
inline void resetClientPluginLaunch() {
    VeltraMobileClient::ApplicationPlugin::setConfigurationSource(nullptr);
    VeltraMobileClient::ApplicationPlugin::setListCacheClearer(nullptr);
    VKTWebView::unregisterPluginClass<OrvaneUIWebViewPlugin>();
    VKTWebView::unregisterPluginClass<PortalLayoutWebViewPlugin>();
    ApplicationLayout::registerLayout(nullptr, VKALayoutType::legacy);
    ApplicationLayout::registerLayout(nullptr, VKALayoutType::tabBar);
    ApplicationLayout::registerLayout(nullptr, VKALayoutType::orvane);
    VKTViewComponent::registerClass(std::nullopt, ListComponent::componentName);
    TabBarOrvaneLayout::setTransitionHandlerMaker(nullptr);
}
