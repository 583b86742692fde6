#pragma once
// The error a screen shows: an unexpected failure, a processing failure the server explained,
// or a form that failed validation. Causes, retries and buttons compare by identity.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/Contract/Clickable.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Widgets/Model/FieldStateError.h"

namespace orvane {

// The extra button a processing error may carry; the client makes these.
class Button {
  public:
    virtual ~Button() = default;
    virtual std::string label() const = 0;
};

// The error shown on one field.
using FieldStateError = view::FieldStateError;

struct OrvaneError {
    struct Unexpected {
        OrvaneExceptionPtr cause;
        std::shared_ptr<Clickable> retry;
        bool operator==(const Unexpected&) const = default;
    };
    struct Processing {
        OrvaneExceptionPtr cause;
        std::shared_ptr<Clickable> retry;
        std::string title;
        std::vector<std::string> details;
        bool dismissible = false;
        std::shared_ptr<Button> button;
        bool operator==(const Processing&) const = default;
    };
    // One failing field.
    struct FieldValidationResult {
        std::string label;
        FieldStateError error;
        bool operator==(const FieldValidationResult&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<FieldValidationResult>("", "FieldValidationResult",
                                                 field("label", &FieldValidationResult::label),
                                                 field("error", &FieldValidationResult::error));
        }
    };
    // Its cause is always a validation exception and it has no retry; only `results` count.
    struct Validation {
        std::vector<FieldValidationResult> results;
        bool operator==(const Validation&) const = default;
    };

    std::variant<Unexpected, Processing, Validation> value;

    const Unexpected* unexpected() const { return std::get_if<Unexpected>(&value); }
    const Processing* processing() const { return std::get_if<Processing>(&value); }
    const Validation* validation() const { return std::get_if<Validation>(&value); }

    OrvaneExceptionPtr cause() const;
    std::shared_ptr<Clickable> retry() const;

    bool operator==(const OrvaneError&) const = default;
    // "Unexpected(cause=..., retry=...)", "Processing(cause=..., ...)", "Validation(results=[...])"
    std::string toString() const;
    std::int32_t hashCode() const;
};

// Any failure as the error a screen shows: an unexpected error around its engine exception.
OrvaneError orvaneError(const ErrorPtr& error, std::shared_ptr<Clickable> retry = nullptr);
OrvaneError orvaneError(std::exception_ptr error, std::shared_ptr<Clickable> retry = nullptr);

}  // namespace orvane
