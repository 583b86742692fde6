/*
 * Posts keyboard frame notifications and records the height of window that the keyboard handler
 * reports as covered. That height runs from the keyboard's top edge to the window's bottom, so a
 * frame starting 300 above the bottom reports 300 and one starting at the bottom reports 0. The
 * fixture posts through its own notification centre, and clears the recorded animations first
 * because they are static state that outlives a test.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIView.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"

namespace {

class KeyboardHandlerTest : public VeltraTest {
  protected:
    KeyboardHandlerTest() { UIView::clearRecordedAnimations(); }

    void post(UserInfo userInfo) {
        center->post(UIKeyboard::willChangeFrameNotification, nullptr, std::move(userInfo));
    }
    // The name is stored with each height, so a test can tell which listener spoke and in what
    // order.
    std::shared_ptr<KeyboardHandler> handlerRecording(std::string name) {
        return KeyboardHandler::make(
            [this, name](CGFloat height) { heard.emplace_back(name, height); }, center);
    }

    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::vector<std::pair<std::string, CGFloat>> heard;
    const CGFloat windowHeight = currentWindowBounds().size.height;
};

TEST_F(KeyboardHandlerTest, ListenersHearTheCoveredHeightInOrderInsideTheKeyboardsAnimation) {
    auto handler = handlerRecording("first");
    handler->heightChangeListeners().push_back(
        [this](CGFloat height) { heard.emplace_back("second", height); });
    post({{UIKeyboard::frameEndUserInfoKey, CGRect::make(0, windowHeight - 300, 390, 300)},
          {UIKeyboard::animationDurationUserInfoKey, 0.25},
          {UIKeyboard::animationCurveUserInfoKey, std::uint64_t{7}}});
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, CGFloat>>{{"first", 300}, {"second", 300}}));
    ASSERT_EQ(UIView::recordedAnimations().size(), 1u);
    const auto animation = UIView::recordedAnimations().front();
    EXPECT_EQ(animation.duration, 0.25);
    EXPECT_EQ(animation.delay, 0);
    // The keyboard's own curve, unnamed by the platform, moves on unchanged.
    EXPECT_EQ(animation.options.curve(), 7u);
    // The curve sits in the options from bit 16 upwards, so curve 7 is stored as 7 << 16, which is
    // 458752.
    EXPECT_EQ(animation.options, UIViewAnimationOptions{std::uint64_t{7} << 16});
}

// A missing frame and a value of the wrong type are both treated as a covered height of 0. The
// listener is still called for each, so a layout that had moved up can come back down.
TEST_F(KeyboardHandlerTest, AKeyboardBelowTheWindowOrWithoutAFrameCoversNothing) {
    auto handler = handlerRecording("only");
    const UserInfo cases[] = {
        {{UIKeyboard::frameEndUserInfoKey, CGRect::make(0, windowHeight, 390, 300)},
         {UIKeyboard::animationDurationUserInfoKey, 0.25}},
        {{UIKeyboard::animationDurationUserInfoKey, 0.25}},
        {{UIKeyboard::frameEndUserInfoKey, std::string("not a rectangle")}},
    };
    for (const auto& userInfo : cases)
        post(userInfo);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, CGFloat>>{
                         {"only", 0}, {"only", 0}, {"only", 0}}));
    EXPECT_EQ(UIView::recordedAnimations().back().duration, 0);  // no duration: none
    EXPECT_EQ(UIView::recordedAnimations().back().options, UIViewAnimationOptions{});
}

TEST_F(KeyboardHandlerTest, WithoutUserInfoOrListenersOrAfterReleaseNothingHappens) {
    auto silent = KeyboardHandler::make(nullptr, center);
    post({{UIKeyboard::frameEndUserInfoKey, CGRect::make(0, 500, 390, 300)}});  // nothing to call
    auto handler = handlerRecording("gone");
    // Empty user info does not reach the listener at all, unlike user info that merely lacks a
    // frame, which reports 0.
    post({});
    EXPECT_TRUE(heard.empty());
    // The notification centre does not keep the handler alive, so dropping the last pointer ends
    // its listening.
    handler.reset();
    post({{UIKeyboard::frameEndUserInfoKey, CGRect::make(0, 500, 390, 300)}});
    EXPECT_TRUE(heard.empty());
}

}  // namespace
