/*
 * Builds the error value a screen shows from a failure, and reads it back by visiting its three
 * alternatives. Both factories produce the Unexpected alternative only. Text and hash treat
 * pointers differently: toString prints a description of what they point to, while hashCode uses
 * their addresses, to agree with the defaulted equality.
 */
#include "Orvane/Engine/Contract/OrvaneError.h"

#include "Orvane/Engine/Contract/IdentityHash.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

std::string text(const OrvaneExceptionPtr& cause) {
    return cause ? cause->toString() : "null";
}

std::string text(const std::shared_ptr<Clickable>& retry) {
    if (!retry)
        return "null";
    // Of the clickables, only ActionBack declares a toString, so others, icon actions included,
    // print as a fixed word.
    if (const auto* back = dynamic_cast<const ActionBack*>(retry.get()))
        return back->toString();
    return "Clickable";
}

}  // namespace

OrvaneExceptionPtr OrvaneError::cause() const {
    return std::visit(Overloaded{[](const Unexpected& e) { return e.cause; },
                                 [](const Processing& e) { return e.cause; },
                                 [](const Validation&) -> OrvaneExceptionPtr {
                                     return OrvaneException::Validation::shared();
                                 }},
                      value);
}

std::shared_ptr<Clickable> OrvaneError::retry() const {
    // std::visit needs the same return type from all lambdas; a bare nullptr would deduce
    // std::nullptr_t, hence the spelled-out type.
    return std::visit(
        Overloaded{[](const Unexpected& e) { return e.retry; },
                   [](const Processing& e) { return e.retry; },
                   [](const Validation&) -> std::shared_ptr<Clickable> { return nullptr; }},
        value);
}

std::string OrvaneError::toString() const {
    return std::visit(
        Overloaded{
            [](const Unexpected& e) {
                return "Unexpected(cause=" + text(e.cause) + ", retry=" + text(e.retry) + ")";
            },
            [](const Processing& e) {
                return "Processing(cause=" + text(e.cause) + ", retry=" + text(e.retry) +
                       ", title=" + e.title + ", details=" + textOf(e.details) +
                       ", dismissible=" + (e.dismissible ? "true" : "false") +
                       ", button=" + (e.button ? e.button->label() : "null") + ")";
            },
            [](const Validation& e) { return "Validation(results=" + textOf(e.results) + ")"; }},
        value);
}

std::int32_t OrvaneError::hashCode() const {
    return std::visit(
        Overloaded{
            [](const Unexpected& e) {
                // Order matters in the fold: hashes 2 and 3 give 31 * 2 + 3 = 65, the reverse
                // gives 95.
                return foldHashes({identityHash(e.cause.get()), identityHash(e.retry.get())});
            },
            [](const Processing& e) {
                // The button counts by address, so two buttons with the same label print alike yet
                // make the errors unequal.
                return foldHashes({identityHash(e.cause.get()), identityHash(e.retry.get()),
                                   hashOf(e.title), hashOf(e.details), hashOf(e.dismissible),
                                   identityHash(e.button.get())});
            },
            [](const Validation& e) { return hashOf(e.results); }},
        value);
}

// The retry is stored as given; when left out it is null, and toString prints it as such.
OrvaneError orvaneError(const ErrorPtr& error, std::shared_ptr<Clickable> retry) {
    return OrvaneError{OrvaneError::Unexpected{orvaneException(error), std::move(retry)}};
}

OrvaneError orvaneError(std::exception_ptr error, std::shared_ptr<Clickable> retry) {
    return OrvaneError{
        OrvaneError::Unexpected{orvaneException(std::move(error)), std::move(retry)}};
}

}  // namespace orvane
