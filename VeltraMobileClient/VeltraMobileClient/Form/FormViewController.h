#pragma once
// The native form screen, as far as the skin and the theme reach it: its root view and the
// view of the form's instructions. Main thread only.

#include <memory>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"

class FormViewController : public OrvaneViewController {
  public:
    // The form's instructions above its fields.
    class InstructionsView : public UILabel {
      public:
        std::string kind() const override { return "FormViewController.InstructionsView"; }
    };

    static std::shared_ptr<FormViewController> make() {
        return std::make_shared<FormViewController>();
    }
    const std::shared_ptr<InstructionsView>& instructionsView() const { return instructionsView_; }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<InstructionsView> instructionsView_;
};
