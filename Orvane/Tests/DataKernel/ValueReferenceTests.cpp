/*
 * Checks how references to values print, compare and travel as JSON. A reference is a chain: each
 * indirect kind holds a name, perhaps an index, and the next reference, and a direct or fixed kind
 * ends it. Subject and text are derived from the name and optional namespace, and the subject is
 * kept once computed. The JSON forms go through the base module, which resolves the stored type
 * names to reference kinds.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/SerializationModules.h"
#include "Orvane/DataKernel/ValueReference.h"

namespace orvane::kernel {
namespace {

// Builds the plain reference that ends most chains here. Without a namespace the name is used
// unchanged as the subject, and with one it is joined by the given format.
ValueReferencePtr direct(std::string name, std::optional<std::string> ns = std::nullopt,
                         Identifier::Format format = Identifier::Format::CAMEL_CASE) {
    return std::make_shared<DirectValueReference>(std::move(name), std::move(ns), format);
}

TEST(ValueReference, SubjectsTextFormsAndLengths) {
    EXPECT_EQ(direct("Status")->subject(), "Status");
    EXPECT_EQ(direct("Status", "Work")->subject(), "workStatus");
    EXPECT_EQ(direct("Status", "Work", Identifier::Format::DOUBLE_UNDERSCORE)->subject(),
              "Work__Status");
    IndirectValueReference customer("Customer", direct("Name"));
    EXPECT_EQ(customer.toString(), "Customer.Name");
    // The length counts the links of the chain, Customer and Name.
    EXPECT_EQ(customer.length(), 2);
    IndirectIndexedValueReference items("Items", Value(1), direct("Price"));
    EXPECT_EQ(items.toString(), "Items(1).Price");
    EXPECT_EQ(DirectIndexedValueReference("Address", Value("home")).toString(), "Address(home)");
    FixedValueReference five(Value(5));
    // A fixed reference has no name of its own and uses the text of its value, which is why the
    // text form shows 5 on both sides.
    EXPECT_EQ(five.name(), "5");
    EXPECT_EQ(five.toString(), "5=5");
    EXPECT_EQ(five.length(), 1);
    EXPECT_EQ(FixedValueReference(Value()).name(), "null");
    auto chain = std::make_shared<IndirectValueReference>(
        "A", std::make_shared<IndirectValueReference>("B", direct("C")));
    // The wrapper adds no link: A, B and C give a length of 3, and name and text come from the
    // wrapped chain.
    UnevaluatedIndexValueReference unevaluated(chain);
    EXPECT_EQ(unevaluated.length(), 3);
    EXPECT_EQ(unevaluated.toString(), "A.B.C");
    EXPECT_EQ(unevaluated.name(), "A");
}

TEST(ValueReference, EqualityIsAsymmetricAcrossKindsAsSpecified) {
    auto plain = direct("Customer");
    IndirectValueReference indirect("Customer", direct("Name"));
    // The base rule accepts any kind with an equal subject; the indirect kind demands its own.
    EXPECT_TRUE(plain->equals(indirect));
    // The result depends on which side is asked, so swapping the operands changes the answer.
    EXPECT_FALSE(indirect.equals(*plain));
    DirectIndexedValueReference indexed("Customer", Value(1));
    EXPECT_TRUE(plain->equals(indexed));
    EXPECT_FALSE(indexed.equals(*plain));
    // Fixed references compare values and namespaces, not formats.
    EXPECT_TRUE(FixedValueReference(Value(2), std::nullopt, Identifier::Format::DOUBLE_UNDERSCORE)
                    .equals(FixedValueReference(Value(2))));
}

TEST(ValueReference, ASubjectOnceComputedIgnoresALaterNamespace) {
    auto reference = direct("Status", "Work");
    // This first call fixes the text and must come before setNamespace, or the test would not show
    // that the value is kept.
    EXPECT_EQ(reference->subject(), "workStatus");
    reference->setNamespace("Other");
    EXPECT_EQ(reference->subject(), "workStatus");
    EXPECT_EQ(reference->toString(), "workStatus");
}

TEST(ValueReference, JsonFormsRoundTripThroughTheModule) {
    const auto& module = baseModule();
    auto indirect =
        std::make_shared<const IndirectValueReference>("Customer", direct("Name", "Work"));
    // Each reference is written as a pair of type name and fields, and the next reference nests in
    // the same way. An absent namespace and the default format leave no key behind.
    std::string text = encodePolymorphic<ValueReference>(indirect, module);
    EXPECT_EQ(
        text,
        R"(["com.veltra.data.kernel.typesystem.reference.IndirectValueReference",{"name":"Customer","next":)"
        R"(["com.veltra.data.kernel.typesystem.reference.DirectValueReference",{"name":"Name","namespace":"Work"}]}])");
    // Decoding returns a new object, so the check uses equals and not pointer comparison.
    EXPECT_TRUE(decodePolymorphic<ValueReference>(text, module)->equals(*indirect));

    // An integer index travels as text and reads back as text.
    auto indexed = std::make_shared<const DirectIndexedValueReference>("Items", Value(3));
    std::string indexedText = encodePolymorphic<ValueReference>(indexed, module);
    EXPECT_NE(indexedText.find(R"("index":"3")"), std::string::npos);
    auto back = std::dynamic_pointer_cast<const DirectIndexedValueReference>(
        decodePolymorphic<ValueReference>(indexedText, module));
    // The index is available on the concrete kind, so the cast must succeed before it is read.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index(), Value("3"));
    // The index 3 went out as a number and came back as text, and values of different kinds are
    // not equal.
    EXPECT_FALSE(back->equals(*indexed));

    try {
        // The index key is missing, and decoding reports that instead of building a reference
        // without one.
        decodePolymorphic<ValueReference>(
            R"(["com.veltra.data.kernel.typesystem.reference.DirectIndexedValueReference",{"name":"x"}])",
            module);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Required value was null.");
    }
    auto fixed = std::make_shared<const FixedValueReference>(Value("abc"), "Work");
    auto fixedBack =
        decodePolymorphic<ValueReference>(encodePolymorphic<ValueReference>(fixed, module), module);
    // The namespace of a fixed reference is not carried through JSON: Work goes in and nothing
    // comes back.
    EXPECT_FALSE(fixedBack->ns().has_value());
}

}  // namespace
}  // namespace orvane::kernel
