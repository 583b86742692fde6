#pragma once
// The outcome of one form operation (open a create-case form, an assignment, a case action,
// submit): a form ready to show, or a finished form with the server's confirmation note and the
// case's next assignment when the response did not carry it as a form.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Model/Response/CaseStructure.h"

namespace orvane {

// Equal when they hold the same model object.
struct FormConfigurationLoaded {
    std::shared_ptr<FormModelReady> model;
    bool operator==(const FormConfigurationLoaded&) const = default;
    std::string toString() const { return "Loaded(model=" + model->toString() + ")"; }
    std::int32_t hashCode() const;
};

struct FormConfigurationFinished {
    std::string caseId;
    bool caseInCreateStage = false;
    std::optional<std::string> message;
    std::optional<Assignment> nextAssignment;
    bool operator==(const FormConfigurationFinished&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormConfigurationFinished>(
            "", "Finished", field("caseId", &FormConfigurationFinished::caseId),
            field("caseInCreateStage", &FormConfigurationFinished::caseInCreateStage),
            field("message", &FormConfigurationFinished::message),
            field("nextAssignment", &FormConfigurationFinished::nextAssignment));
    }
};

using FormConfiguration = std::variant<FormConfigurationLoaded, FormConfigurationFinished>;

// A loaded form's model's values, or the finished form's.
std::string caseId(const FormConfiguration& configuration);
bool isInCreateStage(const FormConfiguration& configuration);

}  // namespace orvane
