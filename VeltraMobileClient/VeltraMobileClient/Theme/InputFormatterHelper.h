#pragma once
// Reformats the text of a number field while the user types: groups thousands at once, drops a
// second decimal separator, rounds away extra fraction digits, keeps typed trailing zeros.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeltraMobileClient/VeltraMobileClient/Theme/TextFormatter.h"

class InputFormatterHelper {
  public:
    explicit InputFormatterHelper(std::shared_ptr<const NumberPresentation> presentationFormatter);

    // The text the field shall show; nothing empties the field.
    std::optional<std::string> format(std::string_view text);
    bool shouldReformat(std::string_view text) const;

    void setPresentationFormatter(std::shared_ptr<const NumberPresentation> formatter) {
        presentationFormatter_ = std::move(formatter);
    }
    const std::string& previouslyFormattedText() const { return previouslyFormattedText_; }

    static std::string removingExtraDecimalSeparators(std::string_view text,
                                                      std::string_view separator);

  private:
    std::shared_ptr<const NumberPresentation> presentationFormatter_;
    std::string previouslyFormattedText_;
};
