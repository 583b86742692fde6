/*
 * Turns the names a page sends into changes of the two bars: a half-transparent overlay for
 * dimming and an animated slide for hiding the navigation bar. configure() draws and records the
 * wish in currentState_, restore() removes the drawing and leaves the record, and reapply() draws
 * from the record again. dimView_ holds the dimming overlays now in place, at most one for each
 * component. Drawing may be skipped, for instance while the component is not presented, so the
 * record can be ahead of the screen until reapply() runs.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/ComponentsAppearance.h"

#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

namespace {

using Component = ComponentsAppearance::Component;
using Appearance = ComponentsAppearance::Appearance;

std::optional<Component> componentNamed(const std::string& name) {
    if (name == "header")
        return Component::header;
    if (name == "portalNavigation")
        return Component::portalNavigation;
    return std::nullopt;
}

std::optional<Appearance> appearanceNamed(const std::string& name) {
    if (name == "visible")
        return Appearance::visible;
    if (name == "hidden")
        return Appearance::hidden;
    if (name == "dimmed")
        return Appearance::dimmed;
    return std::nullopt;
}

// An absent set stands for both components, but an empty set stays empty and makes the callers do
// nothing.
std::set<Component> setOf(const ComponentsAppearance::Components& components) {
    return components.value_or(std::set<Component>{Component::header, Component::portalNavigation});
}

}  // namespace

// Entries are handled independently: one with an unknown name is logged and leaves both the
// drawing and the recorded state of its component alone.
void ComponentsAppearance::configure(const std::map<std::string, std::string>& appearance) {
    veltra::checkOnMainThread();
    for (const auto& [key, value] : appearance) {
        auto component = componentNamed(key);
        if (!component) {
            VKTLogWarning(webViewComponent_, [&] {
                return "Configure appearance: unsupported " + key + " component";
            });
            continue;
        }
        auto wanted = appearanceNamed(value);
        if (!wanted) {
            VKTLogWarning(webViewComponent_, [&] {
                return "Configure appearance: unsupported " + value + " appearance";
            });
            continue;
        }
        switch (*wanted) {
            case Appearance::dimmed:
                setDimmed(true, *component);
                break;
            case Appearance::visible:
                if (dimView_.contains(*component))
                    setDimmed(false, *component);
                // The tab bar has no hidden state, so for it removing the overlay is all that
                // "visible" requires.
                if (*component == Component::header)
                    setHeaderHidden(false);
                break;
            case Appearance::hidden:
                if (*component == Component::portalNavigation) {
                    VKTLogWarning(webViewComponent_, [&] {
                        return "Configure appearance: " + value + " for " + key + " is unsupported";
                    });
                    // Continues the for loop, not the switch, so the unsupported wish is not
                    // recorded below.
                    continue;
                }
                setHeaderHidden(true);
                break;
        }
        // Recorded even if the drawing was skipped: "dimmed" set before the component is presented
        // draws nothing now, and a later reapply() adds the overlay.
        currentState_[*component] = *wanted;
    }
}

// Visible components need no work here, and setDimmed() ignores a component whose overlay is still
// there, so repeated calls do not stack overlays.
void ComponentsAppearance::reapply() {
    veltra::checkOnMainThread();
    for (const auto& [component, appearance] : currentState_) {
        if (appearance == Appearance::dimmed) {
            setDimmed(true, component);
        } else if (appearance == Appearance::hidden && component == Component::header) {
            // Hides the bar at once instead of through setHeaderHidden(), which would play the
            // slide and change the frames.
            if (auto navigation = webViewComponent_.navigationController()) {
                navigation->setNavigationBarHidden(true, false);
                webViewComponent_.updateNavigationBarConstraints();
            }
        }
    }
}

void ComponentsAppearance::restore(const Components& components) {
    VKTPreconditionIsMainThread();
    for (auto component : setOf(components)) {
        if (auto overlay = dimView_.find(component); overlay != dimView_.end()) {
            overlay->second->removeFromSuperview();
            dimView_.erase(overlay);
        }
        // Shows the bar only if it is recorded as hidden, so a navigation bar hidden for some
        // other reason is not brought back by accident.
        if (component != Component::header || currentState_[component] != Appearance::hidden)
            continue;
        if (auto navigation = webViewComponent_.navigationController()) {
            navigation->setNavigationBarHidden(false, false);
            webViewComponent_.updateNavigationBarConstraints();
        }
    }
}

void ComponentsAppearance::reset(const Components& components) {
    veltra::checkOnMainThread();
    // Must come before the records change: restore() shows the navigation bar only while the
    // header is still recorded as hidden.
    restore(components);
    for (auto component : setOf(components))
        currentState_[component] = Appearance::visible;
}

// Null when the component is not inside the matching controller; setDimmed() then draws nothing.
std::shared_ptr<UIView> ComponentsAppearance::targetBar(Component component) const {
    if (component == Component::header) {
        auto navigation = webViewComponent_.navigationController();
        return navigation ? std::shared_ptr<UIView>(navigation->navigationBar()) : nullptr;
    }
    auto tabs = webViewComponent_.tabBarController();
    return tabs ? std::shared_ptr<UIView>(tabs->tabBar()) : nullptr;
}

// Nothing without a skin, without a mobileHeader container or without a colour in it. setDimmed()
// falls back to black, while setHeaderHidden() passes the absent colour on to its overlay.
std::optional<UIColor> ComponentsAppearance::headerColor() const {
    auto skin = VKTSkinManager::shared()->skin();
    const auto* header =
        skin ? skin->container(VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
    return header ? header->header.backgroundColor : std::nullopt;
}

void ComponentsAppearance::setDimmed(bool dimmed, Component component) {
    if (!dimmed) {
        if (auto overlay = dimView_.find(component); overlay != dimView_.end()) {
            overlay->second->removeFromSuperview();
            dimView_.erase(overlay);
        }
        return;
    }
    // The dimView_ check keeps a second request from laying another overlay over the first, which
    // would darken the bar further.
    if (!webViewComponent_.isPresented() || dimView_.contains(component))
        return;
    auto bar = targetBar(component);
    if (!bar)
        return;
    auto overlay = UIView::make(bar->bounds());
    auto color = component == Component::header ? headerColor() : std::nullopt;
    overlay->setBackgroundColor(color.value_or(UIColor::blackColor()));
    overlay->setAlpha(0.5);
    bar->addSubview(overlay);
    // Stored only once the overlay is on the bar, so an attempt that found no bar leaves no entry
    // and can be repeated.
    dimView_[component] = overlay;
}

// Slides the navigation bar out or in while an overlay in the header colour fades over it. This
// overlay is temporary and is not entered in dimView_.
void ComponentsAppearance::setHeaderHidden(bool hidden) {
    auto navigation = webViewComponent_.navigationController();
    // Asking for the state the bar already has ends here, so no second animation moves the frames
    // by another bar height. Without a web view there is no frame to resize.
    if (webViewComponent_.isHeaderHidden() || !navigation ||
        navigation->isNavigationBarHidden() == hidden || !webViewComponent_.webView()) {
        return;
    }
    auto bar = navigation->navigationBar();
    auto overlay = UIView::make(bar->bounds());
    overlay->setBackgroundColor(headerColor());
    overlay->setAlpha(hidden ? 0 : 1);
    bar->addSubview(overlay);
    // A hidden bar has to be shown before it can slide in, and the frames below are read after
    // this change so that they start from the updated layout. When hiding, the same call waits for
    // the end of the animation.
    if (!hidden) {
        navigation->setNavigationBarHidden(false, false);
        webViewComponent_.updateNavigationBarConstraints();
    }
    auto view = webViewComponent_.view();
    auto webView = webViewComponent_.webView();
    const CGRect barFrame = bar->frame();
    const CGRect viewFrame = view->frame();
    const CGRect webFrame = webView->frame();
    // Hiding moves things up. With a bar 44 high at y 20 and a view at y 64 with height 600, d is
    // -44: the bar goes to -24, the view to 20 with height 644, and the web view keeps its origin
    // and grows by 44.
    const CGFloat d = hidden ? -barFrame.height() : barFrame.height();
    // The animation block captures locals by reference, so it has to run before this function
    // returns. The completion runs later and therefore holds its own copies: a weak pointer, so
    // that a pending animation does not keep the component alive, and the overlay itself.
    UIView::animate(
        headerAnimationDuration,
        [&] {
            overlay->setAlpha(hidden ? 1 : 0);
            bar->setFrame(CGRect::make(barFrame.origin.x, barFrame.origin.y + d, barFrame.width(),
                                       barFrame.height()));
            view->setFrame(CGRect::make(viewFrame.origin.x, viewFrame.origin.y + d,
                                        viewFrame.width(), viewFrame.height() - d));
            webView->setFrame(CGRect::make(webFrame.origin.x, webFrame.origin.y, webFrame.width(),
                                           webFrame.height() - d));
        },
        [weakComponent = std::weak_ptr<VKTWebViewComponent>(
             std::static_pointer_cast<VKTWebViewComponent>(webViewComponent_.shared_from_this())),
         overlay, hidden](bool) {
            // The bar is marked hidden only now, since doing it earlier would remove it before it
            // had slid out. The overlay is removed even when the component is gone.
            if (auto component = weakComponent.lock(); component && hidden) {
                if (auto navigation = component->navigationController()) {
                    navigation->setNavigationBarHidden(true, false);
                    component->updateNavigationBarConstraints();
                }
            }
            overlay->removeFromSuperview();
        });
}
