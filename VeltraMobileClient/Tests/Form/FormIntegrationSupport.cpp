/*
 * Sets up and takes down the surroundings in which a whole form is opened against a test server,
 * and turns the resulting cells into text that tests can compare. Shared theme, screen and locale
 * settings are reset first; then start() brings up the layout, createCase() asks for a case, and
 * openForm() waits until the drawer holds a form with its root cell. Much of this finishes later
 * on the main queue, so the steps pump that queue instead of trusting a call's return. The
 * description functions below walk the view tree only and change nothing.
 */
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace form_test {

WithClientResources::WithClientResources() {
    registerClientBundle();
    registerSDKBundle();
    // The screen depends on no earlier test's theme, skin or proxies.
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    UIScreen::setMainScreenBounds(CGRect::make(0, 0, 390, 844));
    // Layout results depend on size and scale; at 2, half points fall on whole pixels.
    UIScreen::setMainScreenScale(2);
    // The application's locale follows the engine's (the fixture's en-GB) from the start.
    ApplicationLocaleManager::shared()->resetToDeviceSettings();
}

FormScreenFixture::FormScreenFixture(const std::string& formFixture) {
    // The API must be in place before start(), whose configuration points the client at this
    // server.
    server->install(caseApi);
    caseApi->useForm(formFixture);
    window->setBackgroundColor(UIColor::whiteColor());
}

// Taken apart from the outside in: the drawer closes while the layout still works, and the drain
// lets that closing finish before the layout is disposed. The error handler and the logger go
// last, so that trouble during the teardown still reaches them.
FormScreenFixture::~FormScreenFixture() {
    DrawerViewController::shared()->close();
    drainMainQueue();
    // Null when a test never called start(), or when start() failed before making the layout.
    if (layout)
        layout->dispose();
    drainMainQueue();
    window->setRootViewController(nullptr);
    UIAppearance::resetAll();
    ApplicationLocaleManager::shared()->resetToDeviceSettings();
    drainMainQueue();
    orvane::setUncaughtErrorHandler(nullptr);
    orvane::Logger::init(nullptr);
}

// `moreSettings` is a piece of JSON without braces or a leading comma: "a": 1 makes the object end
// in "channelId": "mobile", "a": 1}. Returns false when the settings do not parse, when no
// presenter is made, or when the layout is not initialized before the wait ends.
bool FormScreenFixture::start(const std::string& moreSettings) {
    auto settings =
        VKAConfiguration::fromJSON(R"({"applicationURL": ")" + server->url("/kxweb") +
                                   R"(", "applicationAlias": "OrderApp", "channelId": "mobile")" +
                                   (moreSettings.empty() ? "" : ", " + moreSettings) + "}");
    if (!settings)
        return false;
    // Empty until the second callback answers, which tells "no answer yet" from an answer that is
    // a failure; both lead to false.
    std::optional<Result<std::shared_ptr<OrvaneLayoutPresenter>>> result;
    OrvaneLayoutPresenter::createNewLayoutPresenter(
        [configuration = settings.value()](OrvaneLayoutPresenter& made) {
            return OrvaneLayoutPresenter::makeApplication(made, configuration, false);
        },
        [&result](Result<std::shared_ptr<OrvaneLayoutPresenter>> made) { result = made; });
    if (!pumpMainQueueUntil([&] { return result.has_value(); }) || !*result)
        return false;
    presenter = result->value();
    layout = std::make_shared<TabBarOrvaneLayout>();
    layout->setLayoutPresenter(presenter);
    // The layout already has its presenter here, so both sides know each other when initialization
    // begins.
    presenter->initialize(layout);
    root->addChild(layout);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    layout->view()->setFrame(root->view()->bounds());
    root->view()->addSubview(layout->view());
    // Initialization goes on after the call above returns, so its end is waited for.
    return pumpMainQueueUntil([&] { return layout->isInitialized(); });
}

// Needs a successful start(), since the layout is used unchecked. It only sets the opening going;
// the form appears in the drawer later, and a failed ASSERT ends just this function.
void FormScreenFixture::createCase() {
    auto shell = std::dynamic_pointer_cast<NavigationViewPresenter>(layout->delegate());
    ASSERT_NE(shell, nullptr);
    shell->createCase("Org-App-Work-Order", "qyStartCase");
}

// The first form among the drawer's children, or null. A form can be found here before it has its
// root cell, which is why openForm() asks for both.
std::shared_ptr<FormViewController> FormScreenFixture::shownForm() {
    for (const auto& child : DrawerViewController::shared()->children())
        if (auto form = std::dynamic_pointer_cast<FormViewController>(child))
            return form;
    return nullptr;
}

std::shared_ptr<FormViewController> FormScreenFixture::openForm() {
    if (!start())
        return nullptr;
    createCase();
    std::shared_ptr<FormViewController> form;
    // The wait's own result is not used, because the form and its root cell are checked again
    // below. On a timeout `form` keeps what the last look found.
    pumpMainQueueUntil(
        [&] {
            form = shownForm();
            return form && form->rootCell();
        },
        std::chrono::seconds{20});
    drainMainQueue();
    // On failure the requests received so far are listed, which shows how far the client got
    // before it stalled.
    if (!form || !form->rootCell()) {
        for (const auto& request : server->requests())
            ADD_FAILURE() << "request " << request.method << " " << request.path;
        ADD_FAILURE() << "drawer children " << DrawerViewController::shared()->children().size()
                      << " form " << (form ? "yes" : "no");
    }
    return form && form->rootCell() ? form : nullptr;
}

namespace {

// Adds a cell before the cells inside it, and looks through plain views as well, so cells nested
// in stack views are found.
void collect(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<FormCell>>& cells) {
    if (auto cell = std::dynamic_pointer_cast<FormCell>(view))
        cells.push_back(cell);
    for (const auto& child : view->subviews())
        collect(child, cells);
}

// Empty both for a cell without a widget and for a widget whose state has no label; callers cannot
// tell the two apart.
std::string fieldLabel(const FormCell& cell) {
    const auto* widgetCell = dynamic_cast<const FormWidgetCell*>(&cell);
    if (!widgetCell)
        return "";
    const auto* labeled = orvane::view::stateAs<orvane::view::LabeledWidgetState>(
        widgetCell->widget()->state().get());
    return labeled ? labeled->label : "";
}

// The text inputs and text views inside a cell, in order, as they show; with `labels`, the
// labels' texts too.
void shownTexts(const UIView& view, bool labels, std::vector<std::string>& texts) {
    // A hidden text view is left out, but a text field is listed even when hidden.
    if (const auto* field = dynamic_cast<const UITextField*>(&view))
        texts.push_back(field->text());
    else if (const auto* text = dynamic_cast<const UITextView*>(&view); text && !text->isHidden())
        texts.push_back(text->text());
    else if (const auto* label = dynamic_cast<const UILabel*>(&view); labels && label)
        texts.push_back(label->text().value_or(""));
    // Stops at nested cells, which describeCells() gives lines of their own; otherwise their texts
    // would show up twice. The view passed in is not tested, so the walk can start at a cell.
    for (const auto& child : view.subviews())
        if (!dynamic_cast<const FormCell*>(child.get()))
            shownTexts(*child, labels, texts);
}

// Counts the cells strictly between the view and the root. A field in one container cell under the
// root has depth 1, however many plain views lie between.
int depthOf(const UIView& view, const UIView& root) {
    int depth = 0;
    for (auto parent = view.superview(); parent && parent.get() != &root;
         parent = parent->superview())
        if (dynamic_cast<const FormCell*>(parent.get()))
            ++depth;
    return depth;
}

}  // namespace

std::vector<std::shared_ptr<FormCell>> cellsUnder(const std::shared_ptr<UIView>& view) {
    std::vector<std::shared_ptr<FormCell>> cells;
    collect(view, cells);
    return cells;
}

// One line per cell, two spaces deeper for each enclosing cell, such as: kind "City" hidden
// [Berlin]. Empty texts are skipped, so an empty input leaves no brackets.
std::string describeCells(const std::shared_ptr<UIView>& root) {
    std::string text;
    for (const auto& cell : cellsUnder(root)) {
        text += std::string(2 * depthOf(*cell, *root), ' ') + cell->kind();
        if (const auto label = fieldLabel(*cell); !label.empty())
            text += " \"" + label + "\"";
        if (cell->isHidden())
            text += " hidden";
        std::vector<std::string> texts;
        // Cells of no field show their texts in labels.
        shownTexts(*cell, !dynamic_cast<const FormWidgetCell*>(cell.get()), texts);
        for (const auto& shown : texts)
            if (!shown.empty())
                text += " [" + shown + "]";
        text += "\n";
    }
    return text;
}

// The outermost and earliest match, hidden or not. An empty `label` matches the first cell that
// has none.
std::shared_ptr<FormCell> cellLabelledAny(const std::shared_ptr<UIView>& root,
                                          const std::string& label) {
    for (const auto& cell : cellsUnder(root))
        if (fieldLabel(*cell) == label)
            return cell;
    return nullptr;
}

}  // namespace form_test
