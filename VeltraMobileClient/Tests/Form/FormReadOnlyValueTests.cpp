#include <gtest/gtest.h>

#include "Orvane/WidgetModel/ContainerStates.h"
#include "Orvane/WidgetModel/FieldStates.h"
#include "Orvane/WidgetModel/Widget.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/PropertyObserver.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"

namespace {

using namespace form_test;
namespace view = orvane::view;

// "kind" for a field's item ("text", "valueList"...), "content" for a text-content row; a value
// list's rows follow in brackets.
std::string describe(const std::vector<FieldValueListItemModel>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += ", ";
        if (const auto* field = item.field()) {
            text += valueKindName(field->value);
            if (const auto* list = std::get_if<FieldValueListViewConfig>(&field->value))
                text += "[" + describe(list->items) + "]";
            if (const auto* shown = std::get_if<TextValueViewConfig>(&field->value))
                text += "=" + shown->text.value_or("");
        } else {
            text += "content";
        }
    }
    return text;
}

class FormReadOnlyValueTest : public VeltraTest {
  protected:
    WidgetTreeRef hiddenField(std::int64_t number) {
        return engine.spiedField<view::TextState>(
            number, "qxValue", [](view::TextState& state) { state.visible = false; });
    }
    FormReadOnlyValueTest() { registerClientBundle(); }

    WidgetTreeRef address(std::optional<std::string> lineConfig) {
        return engine.containerTree(
            1, engine.addressState({2}, true, lineConfig, "qxAddress", true, "Main St 1, Town"),
            {2});
    }

    FormEngine engine;
};

TEST_F(FormReadOnlyValueTest, TheRowsOfReadOnlyWidgets) {
    struct Case {
        const char* name;
        std::function<WidgetTreeRef()> tree;
        bool observes;
        const char* expected;
    };
    const Case cases[] = {
        {"a view without children",
         [&] { return engine.containerTree(1, engine.viewState({}), {}); }, false, "valueList[]"},
        {"an invisible field, not observed", [&] { return hiddenField(1); }, false, ""},
        {"an invisible field, observed", [&] { return hiddenField(1); }, true, "text=qxValue"},
        {"a single-line address", [&] { return address("single"); }, false, "text=Main St 1, Town"},
        {"the same word in other letter case", [&] { return address("Single"); }, false,
         "valueList[text=]"},
        {"an address without configuration", [&] { return address(std::nullopt); }, false,
         "valueList[text=]"},
        {"a region holding a field and a group",
         [&] {
             auto group = engine.containerTree(3, engine.groupState({4}, true, "qxGroup"), {4});
             return engine.nestedTree(1, engine.regionState({2, 3}, "qxRegion"),
                                      {engine.fieldTree(2), group});
         },
         false, "text=, valueList[text=]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = engine.makeWidget<view::Widget>(c.tree());
        engine.drain();
        EXPECT_EQ(describe(FieldValueListItemModel::dispatch(widget, c.observes, nullptr)),
                  c.expected);
    }
}

TEST_F(FormReadOnlyValueTest, AnObservedInvisibleFieldCarriesItsVisibility) {
    auto widget = engine.makeWidget<view::FieldWidget>(hiddenField(1));
    engine.drain();
    const auto items = FieldValueListItemModel::dispatch(widget, true, nullptr);
    engine.drain();
    ASSERT_EQ(items.size(), 1u);
    const auto& sources = changeSourcesOf(items.front().field()->value);
    ASSERT_TRUE(sources.has_value());
    ASSERT_NE(sources->visibilityChangedSource, nullptr);
    std::vector<bool> seen;
    sources->visibilityChangedSource->subscribeForPropertyChange(
        [&seen](const bool& visible) { seen.push_back(visible); });
    auto shown =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*widget->state()));
    shown->visible = true;
    engine.publish(widget, shown);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// The subscriptions of read-only rows end with the rows: a rebuilt row list leaves no callback
// behind.
TEST_F(FormReadOnlyValueTest, AnObserverEndsItsSubscriptionWithItself) {
    auto widget = engine.makeWidget<view::FieldWidget>(engine.fieldTree(1));
    engine.drain();
    int calls = 0;
    auto observer = PropertyObserver<std::string>::make(
        widget, [](const view::Widget& w) { return std::optional(w.state()->toString()); },
        [&calls](const std::string&) { ++calls; });
    engine.drain();
    const int before = calls;
    observer.reset();
    auto changed =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*widget->state()));
    changed->value = "qxChanged";
    engine.publish(widget, changed);
    EXPECT_EQ(calls, before);
}

TEST_F(FormReadOnlyValueTest, ALongScalarListFoldsAt120UTF16Units) {
    std::vector<FieldValueListItemModel> items;
    // Twelve values of nine UTF-16 units ("é" is one): eleven with their separators take 119.
    for (int i = 10; i < 22; ++i)
        items.push_back({FieldViewField{
            "qxItem", TextValueViewConfig{"qxItem\u00e9" + std::to_string(i), {}, {}}}});
    auto list = FieldValueScalarListView::make(items);
    const auto folded = list->attributedText().string();
    EXPECT_NE(folded.find("qxItem\u00e920"), std::string::npos);
    EXPECT_EQ(folded.find("qxItem\u00e921"), std::string::npos);
    EXPECT_NE(folded.find("Show more"), std::string::npos);

    list->handleLink(std::string(FieldValueScalarListView::linkPrefix) + "-toggleHandler");
    EXPECT_TRUE(list->isExpanded());
    const auto expanded = list->attributedText().string();
    EXPECT_NE(expanded.find("qxItem\u00e921"), std::string::npos);
    EXPECT_NE(expanded.find("Show less"), std::string::npos);
}

TEST(FormStatusTag, TheWordsOfAStatusChooseItsColours) {
    registerClientBundle();
    struct Case {
        const char* status;
        const char* background;
        const char* text;
    };
    const Case cases[] = {
        {"Resolved-Completed", "#D4F7D5", "#156F35"},
        {"Pending-Approval", "#F1E9FB", "#681FC3"},
        {"Resolved-Rejected", "#FEEDE2", "#B54703"},
        {"BLOCKED", "#FFDBDE", "#A6020D"},
        {"New", "#E9EEF3", "#4C5A67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto [background, text] = TagView::colors(c.status);
        EXPECT_EQ(background, c.background);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(upperCased("straße"), "STRASSE");
}

}  // namespace
