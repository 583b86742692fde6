/*
 * Reads the case id and create stage from either alternative: a loaded form asks its model, which
 * must not be null, and a finished one returns its stored fields.
 */
#include "Orvane/Engine/Contract/FormConfiguration.h"

#include "Orvane/Engine/Contract/IdentityHash.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {

// Uses the model's address because equality compares the pointers, so equal values get equal
// hashes.
std::int32_t FormConfigurationLoaded::hashCode() const {
    return identityHash(model.get());
}

std::string caseId(const FormConfiguration& configuration) {
    return std::visit(
        Overloaded{[](const FormConfigurationLoaded& loaded) { return loaded.model->caseId(); },
                   [](const FormConfigurationFinished& finished) { return finished.caseId; }},
        configuration);
}

bool isInCreateStage(const FormConfiguration& configuration) {
    return std::visit(
        Overloaded{
            [](const FormConfigurationLoaded& loaded) { return loaded.model->caseInCreateStage(); },
            [](const FormConfigurationFinished& finished) { return finished.caseInCreateStage; }},
        configuration);
}

}  // namespace orvane
