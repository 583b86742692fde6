#pragma once
// What takes typed text: the window's first responder, when it implements this, receives what
// the keyboard types. Main thread only.

#include <string>

class UIKeyInput {
  public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};
