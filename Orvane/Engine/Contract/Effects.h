#pragma once
// One-shot messages from a screen's handler to its native view: something to do once (a notice,
// a confirmation question, a choice list, leaving, logging off), unlike the state, which replaces
// the one before. An effect published while the view is stopped is lost.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/ScreenTasks.h"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// The form screen.

// The form finished; `message` is the server's confirmation note, if any.
struct FormEffectSuccess {
    std::optional<std::string> message;
    bool operator==(const FormEffectSuccess&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormEffectSuccess>("", "Success",
                                         field("message", &FormEffectSuccess::message));
    }
};
// Asks the user to discard the form; on confirmation the view dispatches `confirmTask` unchanged.
struct FormEffectConfirmClose {
    FormTask confirmTask;
    bool operator==(const FormEffectConfirmClose&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormEffectConfirmClose>(
            "", "ConfirmClose", field("confirmTask", &FormEffectConfirmClose::confirmTask));
    }
};
// A submit found an upload still running: nothing was sent.
ORVANE_SINGLETON_TASK(FormEffectSubmitFailedUploadingInProgress, "UploadingInProgress");
using FormEffectSubmitFailed = std::variant<FormEffectSubmitFailedUploadingInProgress>;

using FormEffect = std::variant<FormEffectSuccess, FormEffectConfirmClose,
                                FormEffectSubmitFailedUploadingInProgress>;

// ---------------------------------------------------------------------------------------------
// The application shell.

// The native shell may leave.
ORVANE_SINGLETON_TASK(ApplicationShellEffectBack, "Back");
// The native shell may ask the user, then dispatch `confirmTask`.
struct ApplicationShellEffectConfirmBack {
    ApplicationShellTask confirmTask;
    bool operator==(const ApplicationShellEffectConfirmBack&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellEffectConfirmBack>(
            "", "ConfirmBack",
            field("confirmTask", &ApplicationShellEffectConfirmBack::confirmTask));
    }
};
// The case types to choose from when creating a case; possibly none.
struct ApplicationShellEffectCreateCaseActionSheet {
    struct Item {
        std::string label;
        std::string className;
        std::string flowType;
        bool operator==(const Item&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Item>("", "Item", field("label", &Item::label),
                                field("className", &Item::className),
                                field("flowType", &Item::flowType));
        }
    };
    std::vector<Item> items;
    bool operator==(const ApplicationShellEffectCreateCaseActionSheet&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellEffectCreateCaseActionSheet>(
            "", "CreateCaseActionSheet",
            field("items", &ApplicationShellEffectCreateCaseActionSheet::items));
    }
};
// The user chose to log off.
ORVANE_SINGLETON_TASK(ApplicationShellEffectLogoutAlertDialog, "LogoutAlertDialog");

using ApplicationShellEffect =
    std::variant<ApplicationShellEffectBack, ApplicationShellEffectConfirmBack,
                 ApplicationShellEffectCreateCaseActionSheet,
                 ApplicationShellEffectLogoutAlertDialog>;

// ---------------------------------------------------------------------------------------------
// The composed screen has no effects: no value of this type is ever made.

struct ComposedEffect {
    ComposedEffect() = delete;
    bool operator==(const ComposedEffect&) const = default;
};

}  // namespace orvane
