#pragma once
// The offline indicator's bar: one full-width button whose styled title says that the device is
// offline, that a synchronisation runs, succeeded or failed (then with a tap to retry). Main
// thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIControl.h"

class VKDClientStore;
class VKTSkin;

enum class OfflineIndicatorState { hidden, offline, syncing, synced, syncFailed };
// The case name, for log lines.
std::string_view description(OfflineIndicatorState state);

class OfflineIndicatorViewDelegate {
  public:
    virtual ~OfflineIndicatorViewDelegate() = default;
    // The store a retry tap starts.
    virtual std::shared_ptr<VKDClientStore> clientStore() const = 0;
};

// A title with attributes over its whole length and an optional single underline.
struct OfflineIndicatorTitle {
    NSAttributedString text;
    // Byte offset and length of the underlined part.
    std::optional<std::pair<std::size_t, std::size_t>> underline;
};

class OfflineIndicatorButton final : public UIButton {
  public:
    using UIButton::UIButton;
    std::string kind() const override { return "OfflineIndicatorButton"; }

    const OfflineIndicatorTitle& attributedTitle() const { return attributedTitle_; }
    // For the normal state; the plain title follows it.
    void setAttributedTitle(OfflineIndicatorTitle title);

  private:
    OfflineIndicatorTitle attributedTitle_;
};

class OfflineIndicatorView final : public UIView {
  public:
    // The bar's height when shown, shared by the button and the controller's constraints.
    static constexpr CGFloat height = 30;
    static constexpr const char* identifier = "vka_offline_indicator";

    static std::shared_ptr<OfflineIndicatorView> make(CGRect frame = CGRectZero);
    explicit OfflineIndicatorView(CGRect frame);
    std::string kind() const override { return "OfflineIndicatorView"; }

    const std::shared_ptr<OfflineIndicatorButton>& button() const { return button_; }
    OfflineIndicatorState state() const { return state_; }
    void setState(OfflineIndicatorState state) { state_ = state; }
    std::shared_ptr<OfflineIndicatorViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OfflineIndicatorViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Title, colours and interactivity of a state, from the skin's indicator buttons when it has
    // them; white 14-point text on the state's default colour otherwise.
    void configure(OfflineIndicatorState state, const std::shared_ptr<VKTSkin>& skin);
    // The text immediately followed by the link, which is underlined when not empty.
    void setTitle(const std::string& text, const std::string& link, TextAttributes attributes);
    // The retry tap: starts the delegate's store.
    void buttonClicked();

  private:
    void setUpView();

    std::shared_ptr<OfflineIndicatorButton> button_;
    OfflineIndicatorState state_ = OfflineIndicatorState::hidden;
    std::weak_ptr<OfflineIndicatorViewDelegate> delegate_;
};
