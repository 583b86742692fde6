#pragma once
// The one floating action button: a circle just above the tab bar of the current tab, offered by
// a native screen or by a web component's page. Show and hide animate; a request made while one
// animation runs waits for its end, the last one winning. The drawer switches the button off while
// it is shown. Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class UITouch;

// Receives the taps on the button, with the configuration's user info.
class FABEventHandling {
  public:
    virtual ~FABEventHandling() = default;
    virtual void fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) = 0;
};

struct FABConfiguration {
    std::optional<UIColor> backgroundColor;
    std::optional<UIColor> tintColor;
    std::shared_ptr<UIImage> icon;
    std::optional<VKTJSValue> userInfo;
    std::weak_ptr<FABEventHandling> handler;

    // The named glyph drawn black, to take the icon view's tint; none when the font lacks it.
    static std::optional<FABConfiguration> withIconName(const std::string& iconName,
                                                        std::weak_ptr<FABEventHandling> handler);
    // From a page's "fab" dictionary ("icon", "format", "userInfo"); none without an icon.
    static std::optional<FABConfiguration> fromDictionary(const VKTJSValue::Dictionary& dictionary,
                                                          std::weak_ptr<FABEventHandling> handler);
};

class FABView : public UIView {
  public:
    struct Show {
        FABConfiguration configuration;
    };
    struct Hide {};
    using Action = std::variant<Show, Hide>;

    static constexpr CGFloat viewSide = 88;
    static constexpr CGFloat circleSide = 56;
    static constexpr CGFloat iconSide = 30;
    // The show animation waits this long before it expands the circle over the same time.
    static constexpr double showDelay = 0.1;
    static constexpr double showDuration = 0.1;
    static constexpr double hideDuration = 0.1;
    static constexpr double tapEffectDuration = 0.35;

    static std::shared_ptr<FABView> make();
    std::string kind() const override { return "FABView"; }

    const std::optional<UIColor>& buttonColor() const { return buttonColor_; }
    void setButtonColor(std::optional<UIColor> color);
    void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }
    const std::shared_ptr<UIView>& circleView() const { return circleView_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    // The dark overlay inside the circle while a finger is down.
    const std::shared_ptr<UIView>& tapEffectView() const { return tapEffectView_; }
    bool isAnimated() const { return isAnimated_; }
    bool hasQueuedAction() const { return queuedAction_.has_value(); }
    const std::shared_ptr<NSLayoutConstraint>& tabBarTopConstraint() const { return tabBarTop_; }

    void perform(Action action);
    // Above the tab bar, centred or at the trailing edge; follows the bar when it moves.
    void attach(const std::shared_ptr<UITabBar>& tabBar, bool centered);
    void detach();
    // A finger down darkens the circle; lifted, the darkening goes, and the tap counts when the
    // first lifted finger is inside the view (not only the circle). The window's touches of the
    // circle and the icon come here along the responder chain, and end here.
    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    // Test driver: a finger put down and lifted at a point of the view.
    void tap(CGPoint point);

    // Inside an animation of the circle, its shadow grows or shrinks with it.
    void layoutSubviews() override;

  private:
    void setUp();
    void expand();
    void collapse();
    void performQueuedAction();

    std::optional<UIColor> buttonColor_;
    std::shared_ptr<UIView> circleView_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UIView> tapEffectView_;
    bool isAnimated_ = false;
    std::optional<Action> queuedAction_;
    std::function<void()> tapAction_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> circleSize_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> iconSize_;
    std::shared_ptr<NSLayoutConstraint> tabBarTop_;
    std::vector<ObservationToken> tabBarObservations_;
};

class FABItem {
  public:
    static FABItem& shared();
    // Whether the configuration in force puts the button in the middle of the tab bar
    // (layout.fab.centered); at the trailing edge without a configuration.
    static bool isCenteredByConfiguration();

    const std::shared_ptr<FABView>& view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    // Off hides the button and forgets its configuration; on only allows the next show.
    void setEnabled(bool enabled);
    ObservationToken observeEnabled(std::function<void()> observer);
    const std::optional<FABConfiguration>& configuration() const { return configuration_; }
    void setConfiguration(std::optional<FABConfiguration> configuration) {
        configuration_ = std::move(configuration);
    }
    // Shows the given configuration, or hides the button; does not store it.
    void update(const std::optional<FABConfiguration>& configuration);
    void handleTap();

  private:
    friend class NoDestructor<FABItem>;
    FABItem();

    std::shared_ptr<FABView> view_;
    bool enabled_ = true;
    std::optional<FABConfiguration> configuration_;
    ObserverList<int> observers_;
};
