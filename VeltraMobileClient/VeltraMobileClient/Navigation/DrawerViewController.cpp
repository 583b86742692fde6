#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

std::function<bool(const UIViewController&)>& formScreenTest() {
    static NoDestructor<std::function<bool(const UIViewController&)>> test;
    return *test;
}

std::shared_ptr<UIView> blackView() {
    auto view = UIView::make();
    view->setBackgroundColor(UIColor::blackColor());
    view->setAlpha(0);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

std::shared_ptr<UIViewController> firstNativeLayout(const UIViewController& parent) {
    for (const auto& child : parent.children()) {
        if (std::dynamic_pointer_cast<OrvaneLayout>(child))
            return child;
    }
    return nullptr;
}

// Gives the answer to a completion that must be called, and answers false when it is dropped
// unanswered.
class DroppableAnswer {
  public:
    explicit DroppableAnswer(CompletionHandler<void(bool)> completion)
        : completion_(std::move(completion)) {}
    ~DroppableAnswer() {
        if (completion_)
            completion_(false);
    }
    DroppableAnswer(const DroppableAnswer&) = delete;
    DroppableAnswer& operator=(const DroppableAnswer&) = delete;
    void give(bool answer) {
        if (completion_)
            completion_(answer);
    }

  private:
    CompletionHandler<void(bool)> completion_;
};

}  // namespace

std::shared_ptr<UIViewController> drawerBaseViewController() {
    auto window = UIApplication::shared()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return nullptr;
    if (auto layout = firstNativeLayout(*root))
        return layout;
    // The root view controller may sit inside a container of its own.
    for (const auto& child : root->children()) {
        if (auto layout = firstNativeLayout(*child))
            return layout;
    }
    return nullptr;
}

const std::shared_ptr<DrawerViewController>& DrawerViewController::shared() {
    static NoDestructor<std::shared_ptr<DrawerViewController>> drawer(make());
    return *drawer;
}

std::shared_ptr<DrawerViewController> DrawerViewController::make() {
    auto drawer = std::make_shared<DrawerViewController>();
    drawer->setUp();
    return drawer;
}

void DrawerViewController::setFormScreenTest(std::function<bool(const UIViewController&)> isForm) {
    formScreenTest() = std::move(isForm);
}

void DrawerViewController::setUp() {
    header_ = DrawerHeader::make();
    header_->setDelegate(std::static_pointer_cast<DrawerHeaderDelegate>(self()));
    bottomView_ = UIView::make();
    bottomView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    dimmedView_ = blackView();
    auto drawerView = view();
    auto& layer = drawerView->layer();
    layer.shadowColor = UIColor::blackColor();
    layer.shadowOpacity = 0.2F;
    layer.shadowOffset = {0, -2};
    layer.shadowRadius = 5;
    layer.cornerRadius = 15;
    layer.shadowPath = CGPath::rectangle(drawerView->bounds());
    drawerView->setClipsToBounds(false);
    drawerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<DrawerViewController> weak = self();
    foregroundObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationWillEnterForegroundNotification, nullptr, [weak](const Notification&) {
            if (auto drawer = weak.lock())
                drawer->sendViewWillAppear(false);
        });
    pan_ = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto drawer = weak.lock())
            drawer->handlePan();
    });
    drawerView->addGestureRecognizer(pan_);
    header_->setTranslatesAutoresizingMaskIntoConstraints(false);
    drawerView->addSubview(header_);
    NSLayoutConstraint::activate({
        header_->topAnchor().constraintEqualTo(drawerView->topAnchor()),
        header_->leadingAnchor().constraintEqualTo(drawerView->leadingAnchor()),
        header_->trailingAnchor().constraintEqualTo(drawerView->trailingAnchor()),
    });
    // Styled from the current theme at once: a program that only applies a skin never pushes
    // the theme, and a sheet without its background would show the screen under it through the
    // header's texts.
    applyTheme();
}

void DrawerViewController::setTitle(std::optional<std::string> title) {
    UIViewController::setTitle(title);
    if (!childPresenter_ || !childPresenter_->isChildPresented())
        header_->setTitle(std::move(title));
}

void DrawerViewController::setTitleExtras(std::optional<DrawerHeader::TitleExtras> extras) {
    titleExtras_ = std::move(extras);
    header_->setTitleExtras(titleExtras_);
}

void DrawerViewController::setSecondaryActionConfiguration(
    std::optional<DrawerHeader::SecondaryActionConfiguration> configuration) {
    secondaryAction_ = std::move(configuration);
    header_->setSecondaryAction(secondaryAction_);
}

void DrawerViewController::setState(State state) {
    const auto old = state_;
    if (auto delegate = delegate_.lock())
        delegate->drawerStateWillChange(*this, old, state);
    if (auto delegate = childDelegate_.lock())
        delegate->drawerStateWillChange(*this, old, state);

    header_->setTitleInlined(state == State::collapsed);
    header_->titleLabel()->setNumberOfLines(state == State::collapsed ? 1 : 2);
    header_->layOutTitle();
    header_->updateHeight();

    const bool childShown = childPresenter_ && childPresenter_->childController();
    CGFloat close = 1, back = 0, actions = 0;
    if (childShown) {
        close = state == State::collapsed ? 1 : 0;
        back = state == State::expanded ? 1 : 0;
    } else {
        actions = state == State::expanded ? 1 : 0;
    }
    header_->closeButton()->setAlpha(close);
    header_->backButton()->setAlpha(back);
    header_->primaryActionButton()->setAlpha(actions);
    if (const auto& secondary = header_->secondaryActionButton())
        secondary->setAlpha(actions);
    state_ = state;
}

CGFloat DrawerViewController::dimmingAlpha(CGFloat constant) const {
    const CGFloat range = maxTopConstant_ - minTopConstant_;
    return range == 0 ? 0 : (maxTopConstant_ - constant) * 0.4 / range;
}

void DrawerViewController::animateTop(CGFloat target, double duration,
                                      std::function<void()> animations,
                                      std::function<void(bool)> completion) {
    if (!top_)
        return;
    top_->setConstant(target);
    std::weak_ptr<DrawerViewController> weak = self();
    UIView::animate(
        duration,
        [weak, target, animations = std::move(animations)] {
            if (animations)
                animations();
            auto drawer = weak.lock();
            if (!drawer)
                return;
            drawer->dimmedView_->setAlpha(drawer->dimmingAlpha(target));
            if (auto superview = drawer->view()->superview())
                superview->layoutIfNeeded();
        },
        std::move(completion));
}

void DrawerViewController::requestPresentation(const std::shared_ptr<UIViewController>& controller,
                                               bool withActions,
                                               UniqueFunction<void(bool)> completion) {
    auto reply = [&completion](bool shows) {
        if (completion)
            completion(shows);
    };
    const auto& current = children();
    if (std::find(current.begin(), current.end(), controller) != current.end()) {
        // Already the content: expand it, keep it shown, or tell that it is going away.
        reply(state_ != State::dismissed);
        if (state_ == State::collapsed)
            toggle();
        return;
    }
    auto delegate = delegate_.lock();
    if (!delegate || current.empty()) {
        auto base = drawerBaseViewController();
        if (!base)
            VKTLogError("Drawer cannot find base view controller.");
        reply(base != nullptr);
        if (base)
            present(controller, withActions, base);
        return;
    }
    std::weak_ptr<DrawerViewController> weak = self();
    delegate->drawerShouldDismiss(
        *this, [weak, controller, withActions,
                completion = std::move(completion)](bool mayDismiss) mutable {
            auto drawer = weak.lock();
            auto base = mayDismiss && drawer ? drawerBaseViewController() : nullptr;
            if (mayDismiss && drawer && !base)
                VKTLogError("Drawer cannot find base view controller.");
            if (completion)
                completion(base != nullptr);
            if (base)
                drawer->present(controller, withActions, base);
        });
}

void DrawerViewController::requestPresentationAsync(std::shared_ptr<UIViewController> controller,
                                                    bool withActions,
                                                    CompletionHandler<void(bool)> completion) {
    std::weak_ptr<DrawerViewController> weak = self();
    DispatchQueue::main()->async([weak, controller = std::move(controller), withActions,
                                  completion = std::move(completion)]() mutable {
        auto drawer = weak.lock();
        if (!drawer) {
            completion(false);
            return;
        }
        // The delegate may drop its decision uncalled; the request then counts as refused.
        auto answer = std::make_shared<DroppableAnswer>(std::move(completion));
        drawer->requestPresentation(controller, withActions,
                                    [answer](bool shows) { answer->give(shows); });
    });
}

void DrawerViewController::present(const std::shared_ptr<UIViewController>& controller,
                                   bool withActions,
                                   const std::shared_ptr<UIViewController>& base) {
    FABItem::shared().setEnabled(false);
    removePresentation();
    auto baseView = base->view();
    install(controller, baseView);
    base->addChild(self());
    didMove(base);
    if (childPresenter_)
        childPresenter_->removeChild();
    childPresenter_ = std::make_shared<DrawerChildPresenter>(header_, controller);
    const UIEdgeInsets insets = baseView->safeAreaInsets();
    const CGFloat safeHeight = baseView->frame().size.height - insets.top - insets.bottom;
    minTopConstant_ = margins_.top;
    maxTopConstant_ = safeHeight - margins_.bottom;
    setTitle(controller->title());
    const auto& primary = header_->primaryActionButton();
    primary->setHidden(!primary->title() || !withActions);
    if (const auto& secondary = header_->secondaryActionButton())
        secondary->setHidden(!withActions);
    setTitleExtras(std::nullopt);
    std::weak_ptr<DrawerViewController> weak = self();
    DispatchQueue::main()->async([weak] {
        auto drawer = weak.lock();
        if (!drawer)
            return;
        std::weak_ptr<UIView> bottom = drawer->bottomView_;
        drawer->animateTop(drawer->margins_.top, slideDuration, [bottom] {
            if (auto view = bottom.lock())
                view->setAlpha(1);
        });
    });
    setState(State::expanded);
}

void DrawerViewController::install(const std::shared_ptr<UIViewController>& controller,
                                   const std::shared_ptr<UIView>& base) {
    auto drawerView = view();
    auto content = controller->view();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    drawerView->addSubview(content);
    NSLayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(header_->bottomAnchor()),
        content->bottomAnchor().constraintEqualTo(drawerView->safeAreaLayoutGuide().bottomAnchor()),
        content->leadingAnchor().constraintEqualTo(drawerView->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(drawerView->trailingAnchor()),
    });
    addChild(controller);
    controller->didMove(self());

    base->addSubview(dimmedView_);
    pinEdges(dimmedView_, base);
    const CGFloat height = base->frame().size.height;
    // In the expanded position the drawer's bottom meets the base view's.
    const CGFloat drawerHeight = height - base->safeAreaInsets().top - margins_.top;
    top_ = drawerView->topAnchor().constraintEqualTo(base->safeAreaLayoutGuide().topAnchor(),
                                                     margins_.top + height);
    base->addSubview(drawerView);
    drawerView->setFrame(
        CGRect::make(0, margins_.top + height, base->frame().size.width, drawerHeight));
    drawerView->layer().shadowPath = CGPath::rectangle(drawerView->bounds());
    NSLayoutConstraint::activate({
        drawerView->leadingAnchor().constraintEqualTo(base->leadingAnchor()),
        drawerView->trailingAnchor().constraintEqualTo(base->trailingAnchor()),
        fixedDimension(drawerView->heightAnchor(), drawerHeight),
        top_,
    });
    base->addSubview(bottomView_);
    NSLayoutConstraint::activate({
        bottomView_->topAnchor().constraintEqualTo(base->safeAreaLayoutGuide().bottomAnchor()),
        bottomView_->bottomAnchor().constraintEqualTo(base->bottomAnchor()),
        bottomView_->leadingAnchor().constraintEqualTo(base->leadingAnchor()),
        bottomView_->trailingAnchor().constraintEqualTo(base->trailingAnchor()),
    });
    base->layoutIfNeeded();
}

void DrawerViewController::removePresentation() {
    for (const auto& child : std::vector(children())) {
        if (child->isViewLoaded())
            child->view()->removeFromSuperview();
        child->removeFromParent();
    }
    bottomView_->removeFromSuperview();
    dimmedView_->removeFromSuperview();
    view()->removeFromSuperview();
}

void DrawerViewController::applyTheme() {
    auto theme = MobileTheme::current();
    if (!theme)
        return;
    const auto& section = theme->drawer;
    view()->setBackgroundColor(section.backgroundColor);
    bottomView_->setBackgroundColor(section.backgroundColor);
    bottomView_->setAlpha(0);
    const auto& primary = header_->primaryActionButton();
    primary->setTitle(std::nullopt);
    primary->setHidden(true);
    header_->setBackButtonColors(section.closeButtonColor, section.closeButtonHighlightedColor);
}

void DrawerViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    for (const auto& child : std::vector(children()))
        child->sendViewWillAppear(animated);
    if (childPresenter_)
        if (auto nested = childPresenter_->childController())
            nested->sendViewWillAppear(animated);
}

void DrawerViewController::toggle() {
    if (!top_)
        return;
    const CGFloat target = top_->constant() == minTopConstant_ ? maxTopConstant_ : minTopConstant_;
    setState(target == maxTopConstant_ ? State::collapsed : State::expanded);
    animateTop(target, slideDuration);
}

void DrawerViewController::handlePan() {
    if (!top_)
        return;
    const CGFloat position = top_->constant() + pan_->translation(view()).y;
    switch (pan_->state()) {
        case UIGestureRecognizerState::began:
        case UIGestureRecognizerState::changed:
            top_->setConstant(std::clamp(position, minTopConstant_, maxTopConstant_));
            pan_->setTranslation({0, 0}, view());
            dimmedView_->setAlpha(dimmingAlpha(top_->constant()));
            return;
        case UIGestureRecognizerState::ended: {
            const CGFloat velocity = pan_->velocity(view()).y;
            CGFloat target;
            double duration = slideDuration;
            if (std::abs(velocity) <= 200) {
                target = (minTopConstant_ + maxTopConstant_) / 2 < position ? maxTopConstant_
                                                                            : minTopConstant_;
            } else {
                target = velocity < 0 ? minTopConstant_ : maxTopConstant_;
                duration = std::max(0.2, 0.5 - (std::abs(velocity) - 200) / 20000);
            }
            setState(target == maxTopConstant_ ? State::collapsed : State::expanded);
            animateTop(target, duration);
            return;
        }
        default:
            return;
    }
}

void DrawerViewController::close() {
    auto superview = view()->superview();
    if (!superview) {
        // Nothing on screen to close: the state stays as it is.
        delegate_.reset();
        return;
    }
    setState(State::expanded);
    delegate_.reset();
    if (childPresenter_)
        childPresenter_->removeChild();
    childPresenter_ = nullptr;
    setState(State::dismissed);
    std::weak_ptr<DrawerViewController> weak = self();
    std::weak_ptr<UIView> bottom = bottomView_;
    animateTop(
        superview->frame().size.height, slideDuration,
        [bottom] {
            if (auto view = bottom.lock())
                view->setAlpha(0);
        },
        [weak](bool) {
            auto drawer = weak.lock();
            if (!drawer || drawer->state_ != State::dismissed)
                return;
            const auto& primary = drawer->header_->primaryActionButton();
            primary->setTitle(std::nullopt);
            primary->setHidden(true);
            drawer->setSecondaryActionConfiguration(std::nullopt);
            drawer->removePresentation();
            drawer->removeFromParent();
            FABItem::shared().setEnabled(true);
        });
}

void DrawerViewController::closeUnlessShowingForm() {
    const auto& isForm = formScreenTest();
    if (isForm) {
        for (const auto& child : children()) {
            if (isForm(*child))
                return;
        }
    }
    close();
}

void DrawerViewController::popChild() {
    if (!childPresenter_ || !childPresenter_->childController())
        return;
    if (auto delegate = childDelegate_.lock())
        delegate->drawerWillPopChild(*this);
    childPresenter_->pop(*this);
    if (auto handler = std::exchange(childPopHandler_, nullptr))
        handler();
}

void DrawerViewController::pushChild(const std::shared_ptr<UIViewController>& child) {
    if (childPresenter_)
        childPresenter_->present(child, *this);
}

void DrawerViewController::drawerHeaderDidTapToggle(DrawerHeader&) {
    toggle();
}

void DrawerViewController::drawerHeaderDidTapClose(DrawerHeader&) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        close();
        return;
    }
    std::weak_ptr<DrawerViewController> weak = self();
    delegate->drawerShouldDismiss(*this, [weak](bool mayDismiss) {
        if (auto drawer = weak.lock(); drawer && mayDismiss)
            drawer->close();
    });
}

void DrawerViewController::drawerHeaderDidTapBack(DrawerHeader&) {
    popChild();
}

void DrawerViewController::drawerHeaderDidTapPrimaryAction(DrawerHeader&) {
    if (auto delegate = delegate_.lock())
        delegate->drawerDidTapPrimaryAction(*this);
}

void DrawerViewController::drawerHeaderDidTapSecondaryAction(DrawerHeader&,
                                                             DrawerActionButton& button) {
    if (auto delegate = delegate_.lock())
        delegate->drawerDidTapSecondaryAction(*this, button);
}

void DrawerViewController::drawerHeaderDidTap(DrawerHeader&) {
    if (auto delegate = delegate_.lock())
        delegate->drawerDidTapHeader(*this);
    if (auto delegate = childDelegate_.lock())
        delegate->drawerDidTapHeader(*this);
}

void DrawerChildPresenter::present(const std::shared_ptr<UIViewController>& child,
                                   DrawerViewController& drawer) {
    auto superview = drawer.view()->superview();
    auto header = header_.lock();
    if (!superview || !header || !child)
        return;
    childController_ = child;
    if (auto theme = MobileTheme::current())
        child->view()->setBackgroundColor(theme->drawer.backgroundColor);
    const CGFloat width = superview->frame().size.width;

    auto alphaView = blackView();
    superview->addSubview(alphaView);
    NSLayoutConstraint::activate({
        alphaView->topAnchor().constraintEqualTo(header->bottomAnchor()),
        alphaView->bottomAnchor().constraintEqualTo(superview->bottomAnchor()),
        alphaView->leadingAnchor().constraintEqualTo(superview->leadingAnchor()),
        alphaView->trailingAnchor().constraintEqualTo(superview->trailingAnchor()),
    });
    auto childView = child->view();
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    superview->addSubview(childView);
    auto childLeading =
        childView->leadingAnchor().constraintEqualTo(superview->leadingAnchor(), width);
    NSLayoutConstraint::activate({
        childView->widthAnchor().constraintEqualTo(superview->widthAnchor()),
        childLeading,
        childView->topAnchor().constraintEqualTo(header->bottomAnchor()),
        childView->bottomAnchor().constraintEqualTo(drawer.view()->bottomAnchor()),
    });
    auto titleLabel = std::make_shared<DrawerHeader::TitleLabel>();
    titleLabel->setText(child->title());
    titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    header->addSubview(titleLabel);
    auto titleLeading =
        titleLabel->leadingAnchor().constraintEqualTo(header->titleLabel()->leadingAnchor(), width);
    NSLayoutConstraint::activate({
        titleLabel->topAnchor().constraintEqualTo(header->titleLabel()->topAnchor()),
        titleLeading,
    });
    if (auto base = drawer.parentViewController())
        base->addChild(child);
    elements_ = AnimationElements{childLeading, titleLeading, titleLabel, alphaView};
    superview->layoutIfNeeded();

    std::weak_ptr<UIViewController> content = contentVC_;
    std::weak_ptr<UIView> weakSuperview = superview;
    UIView::animate(
        DrawerViewController::childDuration,
        [this, content, weakSuperview] {
            if (auto controller = content.lock()) {
                auto frame = controller->view()->frame();
                frame.origin.x -= frame.size.width * 0.4;
                controller->view()->setFrame(frame);
            }
            setChildShown(true, 0);
            if (auto view = weakSuperview.lock())
                view->layoutIfNeeded();
        },
        [this, child,
         drawerRef = std::weak_ptr<DrawerViewController>(
             std::static_pointer_cast<DrawerViewController>(drawer.shared_from_this())),
         titleLabel](bool) {
            auto drawer = drawerRef.lock();
            if (!drawer || drawer->childPresenter().get() != this)
                return;
            drawer->setTitle(child->title());
            drawer->header()->titleLabel()->setAlpha(1);
            titleLabel->setAlpha(0);
            isChildPresented_ = true;
        });
}

void DrawerChildPresenter::setChildShown(bool shown, CGFloat offset) {
    auto header = header_.lock();
    if (!elements_ || !header)
        return;
    const CGFloat on = shown ? 1 : 0;
    const CGFloat off = shown ? 0 : 1;
    elements_->childTitleLabel->setAlpha(on);
    header->backButton()->setAlpha(on);
    header->titleLabel()->setAlpha(off);
    header->closeButton()->setAlpha(off);
    header->primaryActionButton()->setAlpha(off);
    if (const auto& secondary = header->secondaryActionButton())
        secondary->setAlpha(off);
    elements_->alphaView->setAlpha(shown ? 0.5 : 0);
    elements_->childViewLeading->setConstant(offset);
    elements_->childTitleLabelLeading->setConstant(offset);
}

void DrawerChildPresenter::pop(DrawerViewController& drawer) {
    auto content = contentVC_.lock();
    auto superview = drawer.view()->superview();
    auto header = header_.lock();
    if (!childController_ || !content || !superview || !header)
        return;
    isChildPresented_ = false;
    drawer.setTitle(content->title());
    header->titleLabel()->setAlpha(0);
    drawer.setTitleExtras(std::nullopt);
    if (elements_)
        elements_->childTitleLabel->setAlpha(1);
    auto child = childController_;
    const CGFloat width = superview->frame().size.width;
    UIView::animate(
        DrawerViewController::childDuration,
        [this, content, child, superview, width] {
            auto frame = content->view()->frame();
            frame.origin.x = 0;
            content->view()->setFrame(frame);
            auto childFrame = child->view()->frame();
            childFrame.origin.x = childFrame.size.width;
            child->view()->setFrame(childFrame);
            setChildShown(false, width);
            superview->layoutIfNeeded();
        },
        [this,
         drawerRef = std::weak_ptr<DrawerViewController>(
             std::static_pointer_cast<DrawerViewController>(drawer.shared_from_this())),
         child](bool) {
            auto drawer = drawerRef.lock();
            if (drawer && drawer->childPresenter().get() == this && childController_ == child)
                removeChild();
        });
}

void DrawerChildPresenter::removeChild() {
    isChildPresented_ = false;
    if (childController_) {
        if (childController_->isViewLoaded())
            childController_->view()->removeFromSuperview();
        childController_->removeFromParent();
    }
    childController_ = nullptr;
    if (elements_) {
        elements_->childTitleLabel->removeFromSuperview();
        elements_->alphaView->removeFromSuperview();
    }
    elements_ = std::nullopt;
}
