#pragma once
// What takes typed text: the window's first responder, when it implements this, receives what
// the keyboard types at its insertion point. A hardware keyboard's arrows, Home, End and Delete
// move that point and delete after it; a responder without one ignores them. Called on the main
// thread, as its implementers, views, check.

#include <string>

enum class UITextMovement { left, right, up, down, start, end };

class UIKeyInput {
  public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void deleteForward() {}
    virtual void moveInsertionPoint(UITextMovement movement) { (void)movement; }
};
