/*
 * Shows a user's details in the drawer: an avatar with initials in the header and a list of text
 * and link rows in the view. setState() drives the screen; a state set before the view is loaded
 * is only stored, and viewDidLoad() applies it. A loaded state rebuilds the whole content through
 * render(), any other state lays the loading indicator over what is there. The avatar does not
 * watch its public fields, so whoever changes them must call rebuildContent() and showInitial()
 * afterwards.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"

#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Orvane/Widgets/View/View.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UTF8.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

std::vector<std::string> words(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < name.size()) {
        // Without a further space, find() returns npos and min() turns it into the end of the
        // name. Runs of spaces give no empty words: in "Ada  Lovelace" the second space is found
        // at its own start and skipped.
        const std::size_t end = std::min(name.find(' ', start), name.size());
        if (end > start)
            parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string firstCharacter(const std::string& text) {
    return text.substr(0, utf8CharacterLength(text));
}

}  // namespace

// Takes the first and the last word: "Ada King Lovelace" gives "AL", "ada" gives "A". An empty
// name or one made of spaces gives no initial.
std::optional<InitialView::Initial> InitialView::Initial::make(const std::string& name) {
    const auto parts = words(name);
    if (parts.empty())
        return std::nullopt;
    std::string initials = firstCharacter(parts.front());
    if (parts.size() > 1)
        initials += firstCharacter(parts.back());
    return Initial{upperCased(initials)};
}

std::shared_ptr<InitialView> InitialView::make() {
    auto view = std::make_shared<InitialView>();
    view->rebuildContent();
    return view;
}

InitialView::InitialView() : label_(UILabel::make()) {
    label_->setTextColor(MobileTheme::current()->avatar.titleColor);
    label_->setFont(requiredFont("OpenSans-Regular", 18));
}

void InitialView::rebuildContent() {
    // Iterates over a copy, because removing a subview changes the list being walked. Clearing
    // first also lets this run repeatedly, as it does for the avatar in render(), without stacking
    // label and image.
    for (const auto& subview : std::vector(subviews()))
        subview->removeFromSuperview();
    const auto& avatar = MobileTheme::current()->avatar;
    if (fromWorkbasket) {
        auto image = UIImageView::make();
        image->setImage(imageWithVeltraIcon("pi pi-inbox-data-solid", {25, 25}, avatar.titleColor));
        ::addSubview(*this, image, {}, {},
                     {Constraint::equal(NSLayoutAttribute::centerX),
                      Constraint::equal(NSLayoutAttribute::centerY)});
    } else {
        ::addSubview(*this, label_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::centerX),
                      Constraint::equal(NSLayoutAttribute::centerY)});
    }
    setBackgroundColor(avatar.backgroundColor);
}

void InitialView::showInitial() {
    label_->setText(initial ? std::optional(initial->initialString) : std::nullopt);
    // The label is only centred, with no fixed size, so it has to be measured again for the new
    // text.
    label_->invalidateIntrinsicContentSize();
}

void InitialView::layoutSubviews() {
    UIView::layoutSubviews();
    // Half the width makes a square view a circle, for example a radius of 20 at a width of 40. It
    // is set on each layout pass because the width is known only then.
    layer().cornerRadius = frame().size.width / 2;
}

std::shared_ptr<UserDetailsController> UserDetailsController::make() {
    return std::make_shared<UserDetailsController>();
}

UserDetailsController::UserDetailsController()
    : loadingIndicator_(UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large)) {}

void UserDetailsController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The white is partly transparent, so when loading starts again the earlier details stay
    // visible, but dimmed, under the indicator.
    loadingIndicator_->setBackgroundColor(UIColor::white(1, 0.6));
    view()->setAccessibilityIdentifier("vka_user_detail_Controller");
    view()->setBackgroundColor(UIColor::whiteColor());
    setState(state_);
}

void UserDetailsController::setDetailsSubscription(
    std::shared_ptr<orvane::view::Subscriber> subscription) {
    // The controller holds the subscription as long as it lives or until another one is set in its
    // place.
    detailsSubscription_ = orvane::view::ownedSubscription(std::move(subscription));
}

// Runs later on the main queue, even when called from the main thread, so nothing is shown yet
// when this returns. The queued block does not keep the controller alive: if its last owner lets
// go first, the completion receives false. The completion is called without a check and must not
// be empty.
void UserDetailsController::present(bool inFormContext, std::function<void(bool)> completion) {
    std::weak_ptr<UserDetailsController> weak =
        std::static_pointer_cast<UserDetailsController>(shared_from_this());
    DispatchQueue::main()->async([weak, inFormContext, completion = std::move(completion)] {
        auto controller = weak.lock();
        const auto& drawer = DrawerViewController::shared();
        if (!controller) {
            completion(false);
            return;
        }
        if (inFormContext) {
            const auto& presenter = drawer->childPresenter();
            if (presenter)
                presenter->present(controller, *drawer);
            drawer->setChildPopHandler(nullptr);
            completion(true);
            return;
        }
        drawer->requestPresentation(controller, false,
                                    [completion](bool shown) { completion(shown); });
    });
}

void UserDetailsController::setState(State state) {
    state_ = std::move(state);
    // Must come before any use of view(), which would load the view early; viewDidLoad() calls
    // this again with the stored state.
    if (!isViewLoaded())
        return;
    if (const auto* loaded = std::get_if<Loaded>(&state_)) {
        loadingIndicator_->removeFromSuperview();
        loadingIndicator_->stopAnimating();
        render(*loaded);
        return;
    }
    ::addSubview(*view(), loadingIndicator_, {}, {}, Constraint::allEdges());
    loadingIndicator_->startAnimating();
}

// Replaces the content instead of updating it, so a second loaded state leaves no rows of the
// first behind. The drawer's header is set along with the controller's own title.
void UserDetailsController::render(const Loaded& loaded) {
    const auto& details = loaded.details;
    setTitle(details.userName);
    const auto& drawer = DrawerViewController::shared();
    drawer->setTitle(details.userName);
    auto avatar = InitialView::make();
    avatar->initial = InitialView::Initial::make(details.userName);
    avatar->fromWorkbasket = false;
    // make() has already built the content from the default fields; this repeats it for the values
    // just set, and showInitial() then fills the label.
    avatar->rebuildContent();
    avatar->showInitial();
    drawer->setTitleExtras(DrawerHeader::TitleExtras{details.title.value_or(""), avatar});
    for (const auto& subview : std::vector(view()->subviews()))
        subview->removeFromSuperview();
    const auto context = loaded.context.lock();
    std::vector<FieldValueListItemModel> items;
    // A missing value adds no row, so the list shows no empty entries. The name serves as the
    // localization key.
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value)
            items.push_back(
                {FieldViewField{VKTLocalizedString(name), TextValueViewConfig{*value}}});
    };
    const auto link = [&](const char* name, const std::string& value, const std::string& url) {
        // The row's closures outlive this call, so they copy value and url but hold the context
        // weakly: an open list does not keep the context alive, and a handler made after it has
        // gone receives null.
        std::weak_ptr<GadgetContext> weak = context;
        items.push_back(
            {FieldViewField{VKTLocalizedString(name),
                            LinkValueViewConfig{[value] { return value; },
                                                [value, url, weak]() -> std::function<void()> {
                                                    return field_value_builders::makeLinkHandler(
                                                        url, value, weak.lock());
                                                },
                                                std::nullopt}}});
    };
    // The order of these calls is the order of the rows. Phone depends on a number being there,
    // while the email row is added in every case.
    text("Position", details.position);
    text("Organization", details.organization);
    text("Reports to", details.reportToUserName);
    if (details.telephone)
        link("Phone", *details.telephone, field_value_builders::phoneLinkURL(*details.telephone));
    link("Email", details.emailAddress, field_value_builders::emailLinkURL(details.emailAddress));
    auto list = FieldValueListView::make();
    list->add(items);
    ::addSubview(*view(), list, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top, 16)});
    // An upper limit, not an equality: a short list keeps its own height instead of being
    // stretched. In a view 800 points high it may end anywhere down to 784.
    list->bottomAnchor().constraintLessThanOrEqualTo(view()->bottomAnchor(), -16)->setActive(true);
}
