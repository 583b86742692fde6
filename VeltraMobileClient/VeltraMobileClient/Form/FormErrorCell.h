#pragma once
// The banner at the top of a form that reports a form-level error of the engine: a processing
// error (title, detail lines, an optional close button and an optional action button) or a
// validation error (each failing field with its message). And the placeholder row of a widget
// kind that has no native cell, which names the field and its kind. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/BannerView.h"

class FormViewController;
namespace orvane {
struct OrvaneError;
namespace view {
class Widget;
class WidgetState;
}  // namespace view
}  // namespace orvane

class FormErrorCell : public FormCell {
  public:
    static std::shared_ptr<FormErrorCell> make();
    FormErrorCell();
    std::string kind() const override { return "FormErrorCell"; }

    const std::shared_ptr<BannerView>& bannerView() const { return bannerView_; }
    // Styles the banner and puts it into the cell on first use.
    void applyTheme();
    // `error` holds a processing error; the screen is held weakly by the buttons.
    void showProcessingError(const orvane::OrvaneError& error,
                             const std::shared_ptr<FormViewController>& screen);
    // `error` holds a validation error.
    void showValidationError(const orvane::OrvaneError& error);
    // One text as it is, several each behind "• " on lines of their own; none for none.
    static std::optional<std::string> bulletedText(const std::vector<std::string>& texts);

  private:
    std::shared_ptr<BannerView> bannerView_;
};

class FormUnknownCell : public FormCell {
  public:
    static std::shared_ptr<FormUnknownCell> make(
        const std::shared_ptr<orvane::view::Widget>& widget);
    FormUnknownCell();
    std::string kind() const override { return "FormUnknownCell"; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

    // What the message names: the unsupported component's or the bound property's name, else the
    // label; and the kind, from the state's class ("Address").
    static std::optional<std::string> displayName(const orvane::view::WidgetState& state);
    static std::string typeName(const orvane::view::WidgetState& state);

  private:
    std::shared_ptr<UILabel> label_;
};
