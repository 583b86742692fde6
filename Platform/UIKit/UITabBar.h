#pragma once
// Tab bars: the bar with its styling, its items, and the tab bar controller that shows one of its
// controllers at a time. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIControlState.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UINavigationController.h"

class UITabBarItem {
  public:
    UITabBarItem(std::optional<std::string> title, std::shared_ptr<UIImage> image)
        : title_(std::move(title)), image_(std::move(image)) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    const std::shared_ptr<UIImage>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<UIImage> image) { selectedImage_ = std::move(image); }
    UIEdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(UIEdgeInsets insets) { imageInsets_ = insets; }
    std::optional<TextAttributes> titleTextAttributes(UIControlState state) const {
        auto it = titleAttributes_.find(state);
        if (it == titleAttributes_.end())
            return std::nullopt;
        return it->second;
    }
    void setTitleTextAttributes(std::optional<TextAttributes> attributes, UIControlState state) {
        if (attributes)
            titleAttributes_[state] = std::move(*attributes);
        else
            titleAttributes_.erase(state);
    }

  private:
    std::optional<std::string> title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> selectedImage_;
    UIEdgeInsets imageInsets_;
    std::map<UIControlState, TextAttributes> titleAttributes_;
};

struct UITabBarItemStateAppearance {
    std::optional<UIColor> iconColor;
    TextAttributes titleTextAttributes;
};

struct UITabBarItemAppearance {
    UITabBarItemStateAppearance normal;
    UITabBarItemStateAppearance selected;
};

struct UITabBarAppearance : UIBarAppearance {
    UITabBarItemAppearance compactInlineLayoutAppearance;
    UITabBarItemAppearance inlineLayoutAppearance;
    UITabBarItemAppearance stackedLayoutAppearance;

    void configureWithOpaqueBackground() {
        background = Background::opaque;
        backgroundColor = UIColor::whiteColor();
    }
};

class UITabBar : public UIBar {
  public:
    // What a library adds to every tab bar, where the platform lets it exchange the bar's
    // methods. Main thread only.
    struct Hooks {
        // Runs after the inherited behaviour of didAddSubview.
        std::function<void(UITabBar&, const std::shared_ptr<UIView>&)> didAddSubview;
        // True makes the point count as inside whatever the inherited answer.
        std::function<bool(const UITabBar&, CGPoint)> pointInside;
    };
    static void setHooks(Hooks hooks);

    using UIBar::UIBar;
    std::string kind() const override { return "UITabBar"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;
    void didAddSubview(const std::shared_ptr<UIView>& subview) override;
    bool pointInside(CGPoint point) const override;
    // The items of the controllers the bar's controller shows, in order.
    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items) {
        items_ = std::move(items);
        setNeedsDisplay();
    }
    // The item drawn as selected; the bar's controller sets it.
    std::size_t selectedItemIndex() const { return selectedItemIndex_; }
    void setSelectedItemIndex(std::size_t index) {
        selectedItemIndex_ = index;
        setNeedsDisplay();
    }
    // A finger lifted over an item taps it through the bar's tab bar controller.
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    const std::optional<UIColor>& unselectedItemTintColor() const { return unselectedTint_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color) {
        unselectedTint_ = std::move(color);
    }
    const std::optional<UITabBarAppearance>& standardAppearance() const { return standard_; }
    void setStandardAppearance(std::optional<UITabBarAppearance> appearance) {
        standard_ = std::move(appearance);
    }
    const std::optional<UITabBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
    void setScrollEdgeAppearance(std::optional<UITabBarAppearance> appearance) {
        scrollEdge_ = std::move(appearance);
    }

  private:
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::size_t selectedItemIndex_ = 0;
    std::optional<UIColor> unselectedTint_;
    std::optional<UITabBarAppearance> standard_;
    std::optional<UITabBarAppearance> scrollEdge_;
};

class UITabBarControllerDelegate {
  public:
    virtual ~UITabBarControllerDelegate() = default;
    // Asked before a tap on an item switches to its controller.
    virtual bool tabBarControllerShouldSelect(UITabBarController& tabBarController,
                                              const std::shared_ptr<UIViewController>& controller) {
        (void)tabBarController, (void)controller;
        return true;
    }
};

// Shows the selected one of its controllers above its tab bar.
class UITabBarController : public UIViewController {
  public:
    static std::shared_ptr<UITabBarController> make() {
        return std::make_shared<UITabBarController>();
    }

    const std::shared_ptr<UITabBar>& tabBar();
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return controllers_;
    }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<UIViewController> selectedViewController() const {
        return selected_ < controllers_.size() ? controllers_[selected_] : nullptr;
    }
    // Nothing happens for a controller that is not one of the tabs.
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Test driver: a tap on the bar's item at `index`, refused while the bar ignores touches;
    // the delegate decides whether the controller switches. True when it switched.
    bool tapItem(std::size_t index);

    // The bar's height above the bottom safe area.
    static constexpr CGFloat barHeight = 49;

  protected:
    void loadView() override;
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;
    // The bar along the bottom (over the bottom safe area), the selected controller's view over
    // the whole bounds with the bar covering its bottom.
    void layoutContainerViews() override;

  private:
    std::shared_ptr<UITabBar> tabBar_;
    std::vector<std::shared_ptr<UIViewController>> controllers_;
    std::size_t selected_ = 0;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};
