#pragma once
// The form row of a semantic link: the field label, a multi-line link button that sends the
// widget a click while the link can be followed (clickable and with a text), and the helper line.
// Main thread only.

#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

class LinkButton;
namespace orvane::view {
class SemanticLinkWidget;
}

class FormSemanticLinkCell : public FormFieldWidgetCell {
  public:
    static std::shared_ptr<FormSemanticLinkCell> make(
        const std::shared_ptr<orvane::view::SemanticLinkWidget>& widget);
    explicit FormSemanticLinkCell(const std::shared_ptr<orvane::view::SemanticLinkWidget>& widget);
    std::string kind() const override { return "FormSemanticLinkCell"; }

    const std::shared_ptr<LinkButton>& button() const { return button_; }
    bool isClickable() const;
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void handleButtonTap();

  private:
    std::shared_ptr<LinkButton> button_;
};
