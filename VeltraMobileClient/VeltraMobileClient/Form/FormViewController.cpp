#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"

void FormViewController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    instructionsView_ = std::make_shared<InstructionsView>();
    instructionsView_->setNumberOfLines(0);
    view()->addSubview(instructionsView_);
}
