#include <gtest/gtest.h>

#include "Platform/UIKit/UIStackView.h"

namespace {

TEST(UIStackView, KeepsTheArrangedViewsAmongItsSubviews) {
    auto stack = UIStackView::make();
    auto a = UIView::make();
    auto b = UIView::make();
    auto c = UIView::make();
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(b);
    stack->insertArrangedSubview(c, 1);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{a, c, b}));
    EXPECT_EQ(c->superview(), stack);

    // Out of the list but still a subview, until it leaves the tree.
    stack->removeArrangedSubview(c);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{a, b}));
    EXPECT_EQ(c->superview(), stack);
    // A view removed from the tree leaves the list too; one added again moves to the end.
    a->removeFromSuperview();
    stack->addArrangedSubview(b);
    stack->addArrangedSubview(c);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{b, c}));
    EXPECT_EQ(stack->subviews().size(), 2u);

    auto other = UIView::make();
    other->addSubview(b);
    EXPECT_EQ(stack->arrangedSubviews(), std::vector<std::shared_ptr<UIView>>{c});
    stack->insertArrangedSubview(a, 9);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{c, a}));

    // An index counts only the views still arranged: those that left the tree take no place.
    auto d = UIView::make();
    stack->insertArrangedSubview(b, 0);
    c->removeFromSuperview();
    stack->insertArrangedSubview(d, 1);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{b, d, a}));
    other->addSubview(a);
    stack->insertArrangedSubview(c, 2);
    EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{b, d, c}));
}

}  // namespace
