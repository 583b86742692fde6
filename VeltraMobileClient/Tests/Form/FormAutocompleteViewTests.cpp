// The autocomplete's option list on its own data source, shown as the shared drawer's child
// screen: which rows ask for more options and when, its empty and loading states, the selection
// and the search line's buttons.

#include <gtest/gtest.h>
#include <chrono>
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/SelectableStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPhoneFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSemanticLinkCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextAreaCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

namespace {

using namespace form_test;
using namespace std::chrono_literals;

// The option list on its own data source, shown as the shared drawer's child screen.
class FormAutocompleteViewTest : public VeltraTest {
  protected:
    // The layout, and the drawer over it, in the window: the search field can take the keyboard.
    FormAutocompleteViewTest() {
        shown.root->view()->addSubview(shown.layout->view());
        shown.window->layoutIfNeeded();
    }
    std::shared_ptr<FormAutocompleteView> show(std::vector<FormAutocompleteOption> options,
                                               bool loading = false) {
        source->options.set(std::move(options));
        source->isLoading.set(loading);
        auto list = FormAutocompleteView::make(source);
        const auto& drawer = DrawerViewController::shared();
        drawer->childPresenter()->present(list, *drawer);
        drainMainQueue();
        list->view()->layoutIfNeeded();
        return list;
    }
    static std::vector<FormAutocompleteOption> numbered(int count) {
        std::vector<FormAutocompleteOption> options;
        for (int i = 1; i <= count; ++i)
            options.push_back({"Qx " + std::to_string(i), std::nullopt, std::to_string(i)});
        return options;
    }
    // The views under the search line of a kind.
    template <class V>
    static std::vector<std::shared_ptr<V>> shownUnder(const std::shared_ptr<UIView>& view) {
        std::vector<std::shared_ptr<V>> found;
        for (const auto& subview : view->subviews()) {
            if (auto match = std::dynamic_pointer_cast<V>(subview))
                found.push_back(match);
            auto deeper = shownUnder<V>(subview);
            found.insert(found.end(), deeper.begin(), deeper.end());
        }
        return found;
    }

    // The theme the drawer and the list read comes from the client's bundle.
    bool bundleRegistered = (registerClientBundle(), true);
    SharedDrawerShown shown;
    std::shared_ptr<FormAutocompleteDataSource> source =
        std::make_shared<FormAutocompleteDataSource>();
};

// Only the last two rows of the list ask for more, and none while a search runs.
TEST_F(FormAutocompleteViewTest, OnlyTheLastTwoRowsAskForMoreOptionsWhileNothingLoads) {
    struct Case {
        std::size_t row;  // from 1
        bool loading;
        int asks;
    };
    const Case cases[] = {{20, false, 1}, {19, false, 1}, {18, false, 0},
                          {1, false, 0},  {20, true, 0},  {19, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.loading ? " loading" : ""));
        auto list = show(numbered(20));
        int asks = 0;
        source->loadMoreDataCallback = [&asks] { ++asks; };
        source->isLoading.set(c.loading);
        list->rowDidAppear(c.row - 1);
        EXPECT_EQ(asks, c.asks);
        DrawerViewController::shared()->popChild();
        drainMainQueue();
    }
}

// A row asks as it is scrolled into view, once while it stays there; after a page that failed,
// the last rows ask again when the user scrolls away and back.
TEST_F(FormAutocompleteViewTest, TheLastRowsAskAgainWhenScrolledBackAfterAFailedPage) {
    auto list = show(numbered(40));
    int asks = 0;
    source->loadMoreDataCallback = [&asks] { ++asks; };
    const auto scrolls = shownUnder<UIScrollView>(list->content());
    ASSERT_FALSE(scrolls.empty());
    const auto& scroll = scrolls.front();
    const CGFloat bottom = scroll->contentSize().height - scroll->bounds().size.height;
    ASSERT_GT(bottom, 0);
    EXPECT_EQ(asks, 0);

    // Rows 39 and 40 come into view, and each asks once.
    scroll->setContentOffset({0, bottom});
    EXPECT_EQ(asks, 2);
    scroll->setContentOffset({0, bottom - 1});
    EXPECT_EQ(asks, 2);
    // The page fails: the list loads, then shows the same options again.
    source->isLoading.set(true);
    source->isLoading.set(false);
    drainMainQueue();
    list->view()->layoutIfNeeded();
    EXPECT_EQ(asks, 2);

    scroll->setContentOffset({0, 0});
    scroll->setContentOffset({0, bottom});
    EXPECT_EQ(asks, 4);
}

// Without options the list shows the empty state of the search's kind, or the large spinner
// alone while a search runs; options that are still loading keep their rows above a spinner.
TEST_F(FormAutocompleteViewTest, AnEmptyListSaysWhyAndALoadingOneSpins) {
    struct Case {
        const char* name;
        int options;
        bool loading;
        const char* search;
        const char* message;  // nothing: no empty state
        EmptyListControllerView::Kind kind;
        std::size_t spinners;
    };
    using Kind = EmptyListControllerView::Kind;
    const Case cases[] = {
        {"no items", 0, false, "", "No items", Kind::noItems, 0},
        {"no results", 0, false, "qz", "No results found", Kind::noResults, 0},
        {"first search", 0, true, "qz", nullptr, Kind::noItems, 1},
        {"more loading", 3, true, "", nullptr, Kind::noItems, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->searchText.set(c.search);
        auto list = show(numbered(c.options), c.loading);
        const auto empty = shownUnder<EmptyListControllerView>(list->content());
        if (c.message) {
            ASSERT_EQ(empty.size(), 1u);
            EXPECT_EQ(empty.front()->messageLabel()->text(), c.message);
            EXPECT_EQ(empty.front()->listKind(), c.kind);
            EXPECT_NE(empty.front()->imageView()->image(), nullptr);
        } else {
            EXPECT_TRUE(empty.empty());
        }
        const auto spinners = shownUnder<UIActivityIndicatorView>(list->content());
        EXPECT_EQ(spinners.size(), c.spinners);
        if (c.loading && c.options == 0) {
            ASSERT_EQ(spinners.size(), 1u);
            EXPECT_EQ(spinners.front()->style(), UIActivityIndicatorView::Style::large);
        }
        EXPECT_EQ(list->rows().size(), static_cast<std::size_t>(c.options));
        DrawerViewController::shared()->popChild();
        drainMainQueue();
    }
}

// A tap on the selected row clears the selection, a tap on another picks it; either way the
// owner hears the new selection and the list goes.
TEST_F(FormAutocompleteViewTest, TappingTheSelectedRowClearsTheSelection) {
    const auto options = std::vector<FormAutocompleteOption>{
        {"Amsterdam", "NL", "AMS"}, {"Amsterdam", "NY", "AMS"}, {"Berlin", std::nullopt, "BER"}};
    struct Case {
        std::size_t tapped;
        FormAutocompleteOption reported;
    };
    const Case cases[] = {{0, FormAutocompleteOption::empty()}, {1, options[1]}, {2, options[2]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        source->selectedOption.set(options[0]);
        auto list = show(options);
        std::vector<FormAutocompleteOption> reported;
        source->onClose = [&reported](const FormAutocompleteOption& option) {
            reported.push_back(option);
        };
        list->selectRow(c.tapped);
        drainMainQueue();
        EXPECT_EQ(reported, std::vector<FormAutocompleteOption>{c.reported});
        EXPECT_EQ(source->selectedOption.get(), c.reported);
        EXPECT_EQ(SharedDrawerShown::child<FormAutocompleteView>(), nullptr);
    }
}

// While editing, the field takes the focused border and shows its clear button, which empties
// the search; cancel also ends editing and takes the keyboard down. The placeholder and the
// clear button are in the theme's placeholder colour.
TEST_F(FormAutocompleteViewTest, TheClearButtonEmptiesTheSearchAndCancelEndsEditing) {
    const auto theme = MobileTheme::current();
    const auto& input = theme->search.input;
    ASSERT_NE(input.focusedBorderColor, input.borderColor);
    auto list = show(numbered(3));
    const auto& field = list->searchField();
    ASSERT_TRUE(field->attributedPlaceholder());
    EXPECT_EQ(field->placeholder(), "Search");
    const auto& attributes = field->attributedPlaceholder()->attributes(0);
    const auto color = attributes.find(NSForegroundColorAttributeName);
    ASSERT_NE(color, attributes.end());
    EXPECT_EQ(std::any_cast<UIColor>(color->second), input.placeholderColor);
    EXPECT_EQ(list->clearButton()->tintColor(), input.placeholderColor);
    const auto clear = list->clearButton()->image(UIControlState::normal);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_TRUE(list->clearButton()->isHidden());
    EXPECT_TRUE(list->cancelButton()->isHidden());
    EXPECT_EQ(list->searchBox()->layer().borderColor, input.borderColor);

    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("qx");
    drainMainQueue();
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(source->searchText.get(), "qx");
    EXPECT_FALSE(list->clearButton()->isHidden());
    EXPECT_FALSE(list->cancelButton()->isHidden());
    EXPECT_EQ(list->searchBox()->layer().borderColor, input.focusedBorderColor);

    list->clearButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(source->searchText.get(), "");
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(field->isFirstResponder());

    field->insertText("qy");
    list->cancelButton()->sendActions(UIControlEvent::touchUpInside);
    drainMainQueue();
    EXPECT_EQ(source->searchText.get(), "");
    EXPECT_FALSE(list->isEditing());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::frameInScreen());
    EXPECT_TRUE(list->clearButton()->isHidden());
    EXPECT_EQ(list->searchBox()->layer().borderColor, input.borderColor);
}

}  // namespace
