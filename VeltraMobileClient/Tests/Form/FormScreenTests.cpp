#include <gtest/gtest.h>

#include <thread>

#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/WidgetModel/ContainerStates.h"
#include "Orvane/WidgetModel/FieldStates.h"
#include "Orvane/WidgetModel/Widget.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"

namespace {

using namespace form_test;
namespace view = orvane::view;

class FormScreenTest : public VeltraTest {
  protected:
    FormScreenTest() {
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
    }

    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

TEST_F(FormScreenTest, ATabIsMarkedWhileAFieldInsideItHasAnError) {
    auto root = engine.makeWidget<view::ViewWidget>(engine.tabbedTree({"qxOne", "qxTwo"}));
    auto cell = FormTabbedContainerCell::make(root, form.screen->cellFactory());
    engine.drain();
    const auto tabs = cell->tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_TRUE(tabs[1]->errorMark()->isHidden());

    // The second tab's view reports an error of a field inside it.
    auto second = view::find(root, engine.id(4));
    auto failing = std::make_shared<view::ViewWidgetState>(
        static_cast<const view::ViewWidgetState&>(*second->state()));
    failing->fieldErrors.insertOrAssign(engine.id(9), view::FieldStateError::required());
    engine.publish(second, failing);
    EXPECT_TRUE(cell->tabs()[0]->errorMark()->isHidden());
    EXPECT_FALSE(cell->tabs()[1]->errorMark()->isHidden());

    auto fixed = std::make_shared<view::ViewWidgetState>(*failing);
    fixed->fieldErrors.clear();
    engine.publish(second, fixed);
    EXPECT_TRUE(cell->tabs()[1]->errorMark()->isHidden());
}

// A keystroke's state reaches the edited field's cell alone: one cell lays out again, inside
// the cells' 0.35 s animation.
TEST_F(FormScreenTest, AKeystrokeRedrawsOneCell) {
    std::vector<std::int64_t> fields;
    for (std::int64_t number = 2; number < 22; ++number)
        fields.push_back(number);
    auto root = engine.makeWidget<view::ViewWidget>(
        engine.containerTree(1, engine.viewState(fields), fields));
    auto cell = form.screen->cellFactory()->createCell(root);
    form.screen->view()->addSubview(cell);
    engine.drain();
    drainMainQueue();
    auto edited = std::dynamic_pointer_cast<FormTextFieldCell>(
        std::static_pointer_cast<FormContainerCell>(cell)->stackView()->arrangedSubviews()[5]);
    ASSERT_NE(edited, nullptr);
    ASSERT_TRUE(edited->textField()->becomeFirstResponder());
    drainMainQueue();
    engine.drain();
    UIView::clearRecordedAnimations();

    edited->textField()->insertText("x");
    drainMainQueue();
    engine.drain();
    drainMainQueue();
    const auto animations = UIView::recordedAnimations();
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations.front().duration, 0.35);
}

using FormScreenDeathTest = FormScreenTest;

TEST_F(FormScreenDeathTest, TheFormRendersOnTheMainThreadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const orvane::FormModelReady ready(nullptr, {});
    EXPECT_DEATH(std::thread([&] { form.screen->render(ready); }).join(),
                 "API called from a background thread");
}

TEST_F(FormScreenDeathTest, NoCellIsMadeForAGoneForm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto widget = engine.makeWidget<view::Widget>(engine.fieldTree(2));
    auto factory = FormCellFactory::make(FormViewController::make());
    EXPECT_DEATH(factory->createCell(widget),
                 "Tried to create cell, but formViewController already deallocated.");
}

}  // namespace
