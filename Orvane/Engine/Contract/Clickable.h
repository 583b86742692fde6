#pragma once
// What a button runs: a retry, a confirmation, a screen's back action. Screen actions are
// clickables; the engine makes back actions over a deferred task (Actions.h).

#include <string>

namespace orvane {

class Clickable {
  public:
    virtual ~Clickable() = default;
    virtual void click() = 0;
};

// A screen action.
class ScreenAction : public Clickable {};

// An action shown as an icon with a label; the client makes these.
class ActionIcon : public ScreenAction {
  public:
    virtual std::string icon() const = 0;
    virtual std::string label() const = 0;
};

// The back button of a screen.
class ActionBack : public ScreenAction {
  public:
    // Equal back actions send equal tasks to the same sink.
    virtual bool equals(const ActionBack& other) const = 0;
    virtual std::string toString() const = 0;
};

}  // namespace orvane
