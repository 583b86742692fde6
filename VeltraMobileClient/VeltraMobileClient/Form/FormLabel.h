#pragma once
// The field's name above its input, with a required mark or an error icon after it and, when the
// field carries additional information, an info icon that opens it; the caption flavour (beside a
// switch or a radio option) uses the caption colours and places its icon right after the text.
// And the line under the input that shows the helper text or the error message. Both draw
// themselves from a complete state; fonts are read when made, colours at each state. Main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"

class FormLabel : public UIView {
  public:
    struct State {
        std::optional<std::string> text;
        bool disabled = false;
        bool required = false;
        bool error = false;
        // Receives the info icon, to anchor what it shows.
        std::function<void(const std::shared_ptr<UIView>&)> infoAction;
    };

    explicit FormLabel(bool isCaption);
    static std::shared_ptr<FormLabel> make(bool isCaption);
    std::string kind() const override { return "FormLabel"; }

    const State& state() const { return state_; }
    // Draws the new state at once.
    void setState(State state);
    bool isCaption() const { return isCaption_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    // Made on the first state that wants it; kept in the field while out of the view.
    const std::shared_ptr<UIView>& infoIcon() const { return infoIcon_; }

    // A field label runs the info action on a single direct tap anywhere on it.
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    // The caption's icon square was tapped.
    void infoActionTap();

  private:
    void update();
    void updateInfoIcon();

    State state_;
    bool isCaption_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIView> infoIcon_;
};

class FormHelperLabel : public UILabel {
  public:
    struct State {
        std::optional<std::string> text;
        bool disabled = false;
        bool error = false;
    };

    FormHelperLabel();
    static std::shared_ptr<FormHelperLabel> make() { return std::make_shared<FormHelperLabel>(); }
    std::string kind() const override { return "FormHelperLabel"; }

    const State& state() const { return state_; }
    void setState(State state);

  private:
    State state_;
};
