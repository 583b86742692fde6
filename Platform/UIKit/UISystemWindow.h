#pragma once
// The system's own window over the application's, as a phone draws it: the status bar (the
// time, the network's bars, the battery) in the top of the safe area, and the software
// keyboard's keys along the bottom while the keyboard is up (UIKeyboard's frame). Its keys type
// into the key window's first responder as the keyboard's keys do (UIKeyboard::typeText, ...).
// Elsewhere it takes no touch: the window under it gets those. The time moves on at each minute
// of the clock, the battery as its level changes, and the network's bars show no service while
// the network path is not satisfied; the bar's text is light over a dark screen and dark over a
// light one. The bar and its parts carry the identifiers below (the signal and the battery say
// what they show as their accessibility labels). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIWindow.h"

class DispatchWorkItem;
class UIButton;
class UIImage;
class UILabel;

class UISystemWindow final : public UIWindow {
  public:
    // Made on first use, by a program that shows the system's window; never made otherwise.
    static std::shared_ptr<UISystemWindow> shared();
    // The shared one when it was made; null otherwise.
    static std::shared_ptr<UISystemWindow> existing();

    static constexpr const char* statusBarIdentifier = "veltra_status_bar";
    static constexpr const char* timeIdentifier = "veltra_status_bar_time";
    static constexpr const char* signalIdentifier = "veltra_status_bar_signal";
    static constexpr const char* batteryIdentifier = "veltra_status_bar_battery";
    static constexpr const char* keyboardIdentifier = "veltra_keyboard";

    UISystemWindow();
    ~UISystemWindow() override;
    std::string kind() const override { return "UISystemWindow"; }

    // The system's view a finger at `point` (in window coordinates) lands on: a key of the
    // keyboard while it is up; null where the application's window takes the touch.
    std::shared_ptr<UIView> viewTaking(CGPoint point);
    // Shows the time of the clock now, the battery's level and the network's path (of the
    // process's path source, which it follows from then on); runs by itself at each minute.
    void updateStatusBar();
    // The bar's text takes the style the key window's top screen asks for, else the one that
    // reads over `under`, a picture of the window under this one: light text over a dark strip,
    // dark over a light one.
    void adaptStatusBar(const UIImage& under);
    bool isStatusBarLight() const { return lightContent_; }
    bool isKeyboardShown() const;

    void layoutSubviews() override;

  private:
    enum class Layout { letters, shiftedLetters, digits };
    void build();
    void buildKeys();
    void press(const std::string& key);
    void scheduleNextMinute();
    void layOutBatteryLevel();
    void followNetworkPath();
    void showSignal(bool service);
    void setStatusBarLight(bool light);
    std::weak_ptr<UISystemWindow> weakSelf();

    std::shared_ptr<UIView> statusBar_;
    std::shared_ptr<UILabel> time_;
    std::shared_ptr<UIView> signal_;
    std::vector<std::shared_ptr<UIView>> signalBars_;
    std::shared_ptr<UIView> battery_;
    std::shared_ptr<UIView> batteryLevel_;
    std::shared_ptr<UIView> keyboard_;
    std::vector<std::vector<std::shared_ptr<UIButton>>> rows_;
    Layout layout_ = Layout::letters;
    bool lightContent_ = false;
    std::shared_ptr<DispatchWorkItem> nextMinute_;
    ObservationToken keyboardObservation_;
    ObservationToken batteryObservation_;
    std::weak_ptr<const void> pathSource_;
    ObservationToken pathObservation_;
};
