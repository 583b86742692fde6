#pragma once
// The root of the form's rows: a view that knows the form screen showing it. The screen is held
// weakly; a cell never keeps its screen alive. Main thread only.

#include <memory>
#include <string>

#include "Platform/UIKit/UIView.h"

// What the cells ask of the form screen.
class FormScreen {
  public:
    virtual ~FormScreen() = default;
    // Shows the text in the screen's additional-information popup, below `anchor`.
    virtual void showAdditionalInfo(const std::string& text,
                                    const std::shared_ptr<UIView>& anchor) = 0;
};

class FormCell : public UIView {
  public:
    using UIView::UIView;
    std::string kind() const override { return "FormCell"; }

    // Null until the factory links the cell, and once the screen is gone.
    std::shared_ptr<FormScreen> formViewController() const { return formViewController_.lock(); }
    void setFormViewController(std::weak_ptr<FormScreen> screen) {
        formViewController_ = std::move(screen);
    }

    // One-time preparation after construction; cells that build subviews late override it and
    // call the base first.
    virtual void prepareSubviews() {}

  private:
    std::weak_ptr<FormScreen> formViewController_;
};
