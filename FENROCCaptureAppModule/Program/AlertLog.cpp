#include "FENROCCaptureAppModule/Program/AlertLog.h"

#include "Platform/UIKit/UIAlertController.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

AlertLog::AlertLog() {
    UIAlertController::setAppearanceObserver([](const UIAlertController& alert) {
        VKTLogInfo("Alert", [&] {
            std::string text = "Shown: \"" + alert.title().value_or("") + "\"";
            if (alert.message())
                text += " \"" + *alert.message() + "\"";
            text += " buttons:";
            for (const auto& action : alert.actions())
                text += " [" + action->title().value_or("") + "]";
            return text;
        });
    });
}

AlertLog::~AlertLog() {
    UIAlertController::setAppearanceObserver(nullptr);
}
