/*
 * Checks how types relate, compare and bind, and how an Identifier builds and limits its qualified
 * name. Built-in types are shared instances, so several checks compare pointers, while list and
 * group types are made on each call and compare through equals. Binding takes a set of type
 * variables and returns a new type with the matching variables replaced. The failure checks pin
 * whole messages or fragments of them, so rewording an exception breaks these tests.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel {
namespace {

TEST(TypeModel, SubtypesFollowTheListedHierarchies) {
    const auto& dateTime = *YScalarType::DATETIME();
    const auto& date = *YScalarType::DATE();
    // The relation runs one way: a DATETIME counts as a DATE, not the reverse.
    EXPECT_TRUE(dateTime.isSubtypeOf(date));
    EXPECT_FALSE(date.isSubtypeOf(dateTime));
    EXPECT_TRUE(date.isSupertypeOf(dateTime));
    // Pins the length of the supertype list, so adding or dropping an entry for DATETIME shows up
    // here.
    EXPECT_EQ(dateTime.getYTypes().size(), 3u);
    EXPECT_TRUE(YScalarType::DECIMAL()->isSubtypeOf(*YNumberType::instance()));
    // Numeric widening is not subtyping. An INTEGER reaches a DOUBLE through a converter instead.
    EXPECT_FALSE(YScalarType::INTEGER()->isSubtypeOf(*YScalarType::DOUBLE()));
    EXPECT_FALSE(YScalarType::TRUEFALSE()->isSubtypeOf(*YNumberType::instance()));
    // YNothingType does not act as a bottom type that fits everywhere.
    EXPECT_FALSE(YNothingType::instance()->isSubtypeOf(*YScalarType::TEXT()));
    EXPECT_FALSE(YValueType::instance()->isSubtypeOf(*YNumberType::instance()));
    // A list does not inherit the relation of its elements. It is a subtype of YValueType whatever
    // it holds here, but not of a list with a wider element type.
    EXPECT_FALSE(YListType::make(YScalarType::INTEGER())
                     ->isSubtypeOf(*YListType::make(YNumberType::instance())));
    EXPECT_TRUE(YListType::make(YScalarType::INTEGER())->isSubtypeOf(*YValueType::instance()));
    EXPECT_EQ(YScalarType::DOUBLE()->width(), TypeWidth::DWORD);
    EXPECT_EQ(YScalarType::TRUEFALSE()->width(), TypeWidth::WORD);
    EXPECT_EQ(YScalarType::valueOf("DATETIME"), YScalarType::DATETIME());
}

TEST(TypeModel, CollectionsCompareByKindAndValueType) {
    auto list = YListType::make(YScalarType::INTEGER());
    EXPECT_TRUE(list->equals(*YListType::make(YScalarType::INTEGER())));
    EXPECT_EQ(list->hashCode(), YListType::make(YScalarType::INTEGER())->hashCode());
    EXPECT_FALSE(list->equals(*YGroupType::make(YScalarType::INTEGER())));
    // Equality looks at the kind and the value type. The differing width and third argument leave
    // the two lists equal.
    EXPECT_TRUE(
        list->equals(YListType(YScalarType::INTEGER(), TypeWidth::WORD, YScalarType::TEXT())));
    EXPECT_EQ(YGroupType::make(YScalarType::TEXT())->toString(), "YGroupType(TEXT)");
}

TEST(TypeModel, BindingReplacesTypeVariables) {
    auto t = std::make_shared<const YTypeVariable>("T", YValueType::instance());
    // A binding is itself a type variable whose bound is the replacement. The match goes by name,
    // since the two variables called T have different bounds.
    Bindings bindings{std::make_shared<const YTypeVariable>("T", YScalarType::DECIMAL())};
    EXPECT_EQ(t->bind(bindings), YScalarType::DECIMAL());
    try {
        // An unmatched variable is an error and is not left in place. The message prints the
        // variable with its own bound.
        t->bind({});
        FAIL();
    } catch (const MissingTypeParameterException& e) {
        EXPECT_STREQ(
            e.what(),
            "No matching type parameter for bindings: [YTypeVariable(name=T, bound=YValueType)]");
    }
    // T stands in the type parameters, the return type and the first parameter. Binding empties
    // the first list and puts DECIMAL in the other two places, while INTEGER passes through
    // unchanged.
    YFunctionType function({t}, t, {t, YScalarType::INTEGER()});
    auto bound = std::dynamic_pointer_cast<const YFunctionType>(function.bind(bindings));
    // The cast gives null for another kind of type, so the test must stop here before
    // dereferencing it.
    ASSERT_TRUE(bound);
    EXPECT_TRUE(bound->typeParameters().empty());
    EXPECT_EQ(bound->returnType(), YScalarType::DECIMAL());
    EXPECT_EQ(
        bound->toString(),
        "YFunctionType(typeParameters=[], returnType=DECIMAL, parameters=[DECIMAL, INTEGER])");
    // Binding reaches into the element type of a collection.
    EXPECT_EQ(YListType::make(t)->bind(bindings)->toString(), "YListType(DECIMAL)");
    // A variable takes its width from its bound, here the DWORD of DOUBLE.
    EXPECT_EQ(std::make_shared<const YTypeVariable>("T", YScalarType::DOUBLE())->width(),
              TypeWidth::DWORD);
}

TEST(TypeModel, TheThrowingVisitorRefusesAndForwardsCalculatedTypes) {
    ExceptionThrowingYTypeVisitor visitor;
    try {
        YScalarType::INTEGER()->accept(visitor);
        FAIL();
    } catch (const UnexpectedTypeException& e) {
        EXPECT_STREQ(e.what(), "Unexpected type: INTEGER");
        // The exception keeps the refused type itself, not just its text.
        EXPECT_EQ(e.type(), YScalarType::INTEGER());
    }
    EXPECT_STREQ(UndefinedFieldException("age", "LocalStackFrame").what(),
                 "The property named age does not exist on record type LocalStackFrame");
    EXPECT_STREQ(UndefinedFieldException(Identifier("Sales", "Customer")).what(),
                 "Class Customer in namespace Sales is not defined");
}

TEST(Identifier, QualifiedNamesUnderBothFormats) {
    // Camel case lowers the start of the namespace and raises the start of the name. The inner
    // capital L is lowered as well. The double underscore form keeps both parts as written.
    EXPECT_EQ(Identifier("Work", "qyLabel").qualifiedName(), "workQylabel");
    EXPECT_EQ(Identifier("Work", "qyLabel", Identifier::Format::DOUBLE_UNDERSCORE).qualifiedName(),
              "Work__qyLabel");
    EXPECT_EQ(Identifier("A", "b").qualifiedName(), "aB");
    // An underscore has no title case, so it stays and the b after it is not raised.
    EXPECT_EQ(Identifier("A", "_b").qualifiedName(), "a_b");
    EXPECT_EQ(Identifier("", "x").qualifiedName(), "X");
    // The title case of a digraph is a character of its own.
    EXPECT_EQ(Identifier("n", "ǆa").qualifiedName(), "nǅa");
    try {
        Identifier("Work", "  ");
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(),
                     "Namespace Work contains a name of a class, property, or rule that is blank");
    }
    // The limit applies to the joined name: 100 + 2 + 98 = 200 passes and 99 gives 201. In the
    // last case 97 plus one two-unit character also makes 201, where counting code points would
    // give 200 and pass.
    const std::string ns(100, 'n');
    EXPECT_NO_THROW(Identifier(ns, std::string(98, 'x'), Identifier::Format::DOUBLE_UNDERSCORE));
    try {
        Identifier(ns, std::string(99, 'x'), Identifier::Format::DOUBLE_UNDERSCORE);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_NE(
            std::string(e.what()).find(") is 201 characters long and needs to be no more than 200"),
            std::string::npos);
    }
    // A character outside the basic plane counts two UTF-16 units.
    EXPECT_THROW(
        Identifier(ns, std::string(97, 'x') + "\U0001F600", Identifier::Format::DOUBLE_UNDERSCORE),
        IllegalArgumentException);
    // Equality ignores the qualified name: one side computes aB and the other was handed a
    // different text.
    EXPECT_EQ(Identifier("A", "b"),
              Identifier::withQualifiedName("A", "b", Identifier::Format::CAMEL_CASE, "other"));
}

TEST(Identifier, AQualifiedNameReadFromJsonIsValidatedLikeAComputedOne) {
    EXPECT_THROW(Identifier::withQualifiedName("A", "b", Identifier::Format::CAMEL_CASE, " "),
                 IllegalArgumentException);
    // One character over the limit of 200.
    EXPECT_THROW(Identifier::withQualifiedName("A", "b", Identifier::Format::CAMEL_CASE,
                                               std::string(201, 'q')),
                 IllegalArgumentException);
}

}  // namespace
}  // namespace orvane::kernel
