/*
 * Builds each kind of value reference and checks how it is visited, compared, validated and
 * written as JSON. Visitors return a result chosen by the kind that accept hands them, and
 * references tied to a field definition arrive as the plain kind they extend. The JSON tests
 * encode a reference under its serial name and look the name up again, either in a closed family
 * of members or in a module. That module comes from one shared helper, which adds a test field
 * definition to the base registrations. The last test covers registering one subclass under
 * several base types at once.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/LocalRecords.h"
#include "Orvane/DataKernel/SerializationModules.h"
#include "Orvane/DataKernel/ValueReference.h"
#include "Orvane/DataKernel/ValueReferenceSuspendedVisitor.h"
#include "Orvane/Tests/DataKernel/KernelModelFixture.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane::kernel {
namespace {

using testing::MemberModel;

// Returns a shared pointer because the indirect and unevaluated kinds hold the reference they lead
// to that way.
ValueReferencePtr directReference(std::string name) {
    return std::make_shared<DirectValueReference>(std::move(name));
}

// Names the kind it was handed, as an integer per kind.
class KindNumber final : public IntValueReferenceVisitor {
  public:
    // The numbers only need to tell the kinds apart. There is no overload for the unevaluated kind
    // or for the field-definition kinds, so the results below show how accept treats those.
    std::int32_t visit(const DirectIndexedValueReference&) override { return 0; }
    std::int32_t visit(const DirectValueReference&) override { return 1; }
    // Hands back the fixed value itself when it is an integer, so 42 gives 42, and -1 for another
    // type, so "text" gives -1. The type test comes first because getIf is dereferenced at once.
    std::int32_t visit(const FixedValueReference& r) override {
        return r.value().is<std::int32_t>() ? *r.value().getIf<std::int32_t>() : -1;
    }
    std::int32_t visit(const IndirectIndexedValueReference&) override { return 3; }
    std::int32_t visit(const IndirectValueReference&) override { return 4; }
};

// A second result type for the same five kinds, so that the boolean form of accept is exercised as
// well as the integer one.
class IsFixed final : public BooleanValueReferenceVisitor {
  public:
    bool visit(const DirectIndexedValueReference&) override { return false; }
    bool visit(const DirectValueReference&) override { return false; }
    bool visit(const FixedValueReference&) override { return true; }
    bool visit(const IndirectIndexedValueReference&) override { return false; }
    bool visit(const IndirectValueReference&) override { return false; }
};

// Takes the value by value on purpose of lifetime: a coroutine keeps its by-value parameters in
// its own frame, whereas a reference to a caller's temporary could dangle by the time the task
// runs.
Task<Value> ready(Value value) {
    co_return value;
}

class SuspendedNames final : public ValueReferenceSuspendedVisitor {
  public:
    // The visit methods are plain functions and only ready is a coroutine. The name is therefore
    // read from r during the call, and the returned task no longer depends on the reference
    // object.
    Task<Value> visit(const DirectIndexedValueReference& r) override {
        return ready("indexed " + r.name());
    }
    Task<Value> visit(const DirectValueReference& r) override {
        return ready("direct " + r.name());
    }
    Task<Value> visit(const FixedValueReference& r) override { return ready(r.value()); }
    Task<Value> visit(const IndirectIndexedValueReference& r) override {
        return ready("indirect indexed " + r.name());
    }
    Task<Value> visit(const IndirectValueReference& r) override {
        return ready("indirect " + r.name());
    }
    // The kind the typed visitors have no overload for. Its name is that of the wrapped reference:
    // around A it reads "unevaluated A".
    Task<Value> visit(const UnevaluatedIndexValueReference& r) override {
        return ready("unevaluated " + r.name());
    }
};

std::shared_ptr<const PropertyDefinition> property(const ClassPtr& cls, const char* name) {
    return cls->property(name);
}

TEST(ValueReferenceVisitors, TypedVisitorsSeeEachKindAndUnevaluatedRefusesThem) {
    KindNumber kind;
    IsFixed isFixed;
    auto unevaluated = UnevaluatedIndexValueReference(directReference("A"));
    EXPECT_EQ(DirectIndexedValueReference("A", Value(1)).accept(kind), 0);
    EXPECT_EQ(directReference("A")->accept(kind), 1);
    EXPECT_EQ(FixedValueReference(Value(42)).accept(kind), 42);
    EXPECT_EQ(FixedValueReference(Value("text")).accept(kind), -1);  // not checked by the kernel
    EXPECT_EQ(IndirectIndexedValueReference("A", Value(1), directReference("B")).accept(kind), 3);
    EXPECT_EQ(IndirectValueReference("A", directReference("B")).accept(kind), 4);
    EXPECT_TRUE(FixedValueReference(Value(1.5)).accept(isFixed));
    try {
        // The typed accept throws before any visit method could run, because those visitors have
        // nothing to receive this kind with.
        unevaluated.accept(kind);
        FAIL();
    } catch (const NotImplementedError& e) {
        EXPECT_STREQ(e.what(), "An operation is not implemented.");
    }
    EXPECT_THROW(unevaluated.accept(isFixed), NotImplementedError);

    SuspendedNames names;
    EXPECT_EQ(test::awaitTask(unevaluated.accept(names)), Value("unevaluated A"));
    // The temporary reference lives until the end of the full expression, which includes
    // awaitTask, so it outlasts the task that visits it.
    EXPECT_EQ(test::awaitTask(IndirectValueReference("A", directReference("B")).accept(names)),
              Value("indirect A"));
    EXPECT_EQ(test::awaitTask(FixedValueReference(Value(3)).accept(names)), Value(3));

    // Field-definition references are visited as their base kinds.
    MemberModel model;
    auto places = property(model.member, "qxPlaces");
    EXPECT_EQ(DirectIndexedFieldDefinitionValueReference(places, Value(2)).accept(kind), 0);
    EXPECT_EQ(FieldDefinitionValueReference("qxPlaces", std::nullopt,
                                            Identifier::Format::CAMEL_CASE, places)
                  .accept(kind),
              1);
    EXPECT_EQ(test::awaitTask(IndirectIndexedFieldDefinitionValueReference(places, Value(1),
                                                                           directReference("B"))
                                  .accept(names)),
              Value("indirect indexed qxPlaces"));
}

TEST(FieldDefinitionReferences, BehaveAsTheirBaseKindsPlusTheDefinition) {
    MemberModel model;
    auto places = property(model.member, "qxPlaces");
    auto tags = property(model.member, "qxTags");
    DirectIndexedFieldDefinitionValueReference indexed(places, Value(2));
    // The subject comes from the definition's identifier: Work and qxPlaces join in camel case as
    // workQxplaces, with the inner capital of the name lowered. toString adds the index in
    // parentheses.
    EXPECT_EQ(indexed.subject(), "workQxplaces");
    EXPECT_EQ(indexed.toString(), "workQxplaces(2)");
    EXPECT_EQ(indexed.length(), 1);
    EXPECT_EQ(indexed.ns(), "Work");

    // length counts the references along the chain. B leading to C makes 2, and the indexed
    // reference in front of them makes 3, while a direct reference counts as 1.
    auto chain = std::make_shared<IndirectValueReference>("B", directReference("C"));
    IndirectIndexedFieldDefinitionValueReference deep(places, Value(1), chain);
    EXPECT_EQ(deep.length(), 3);

    // The plain kind accepts the field-definition one; not the other way round.
    FieldDefinitionValueReference withField("qxPlaces", std::nullopt,
                                            Identifier::Format::CAMEL_CASE, places);
    // equals is decided by the object it is called on. The plain reference compares only what a
    // plain one has, while the field-definition one also demands a definition on the other side.
    DirectValueReference plain("qxPlaces");
    EXPECT_TRUE(plain.equals(withField));
    EXPECT_FALSE(withField.equals(plain));
    // Same name and format, different definition: that alone makes the two unequal.
    FieldDefinitionValueReference otherField("qxPlaces", std::nullopt,
                                             Identifier::Format::CAMEL_CASE, tags);
    EXPECT_FALSE(withField.equals(otherField));
    FieldDefinitionValueReference sameField("qxPlaces", std::nullopt,
                                            Identifier::Format::CAMEL_CASE, places);
    EXPECT_TRUE(withField.equals(sameField));
    // The definition enters the hash too, so references with the same definition agree and the
    // plain one differs.
    EXPECT_EQ(withField.hashCode(), sameField.hashCode());
    EXPECT_NE(withField.hashCode(), plain.hashCode());
    // The plain reference is given its namespace by hand, while the field-definition one gets Work
    // from the field's identifier.
    DirectIndexedValueReference plainIndexed("qxPlaces", Value(2), "Work");
    EXPECT_TRUE(plainIndexed.equals(indexed));
    EXPECT_FALSE(indexed.equals(plainIndexed));

    // No identifier, nothing to take the namespace and format from.
    auto local = std::make_shared<const LocalVariable>("qxLocal", YScalarType::TEXT(), 0);
    EXPECT_THROW(DirectIndexedFieldDefinitionValueReference(local, Value(1)), NullValueException);
}

TEST(FieldDefinitionReferences, IndexValidityFollowsTheFieldType) {
    MemberModel model;
    auto list = property(model.member, "qxPlaces");
    auto group = property(model.member, "qxContacts");
    auto other = property(model.member, "qxHome");
    // A list wants an index that is, or fully parses as, a 32-bit integer. A sign is accepted and
    // negative values pass, but "2147483648" is one above the largest such integer, and " 7" fails
    // because blanks are not trimmed. A group wants a text key, so the integer 7 fails. A field
    // that is neither, such as qxHome, puts no demand on the index.
    const struct {
        PropertyPtr field;
        Value index;
        bool valid;
    } cases[] = {
        {list, Value(0), true},
        {list, Value("7"), true},
        {list, Value("+7"), true},
        {list, Value(-3), true},
        {list, Value("x"), false},
        {list, Value(1.5), false},
        {list, Value("2147483648"), false},
        {list, Value(" 7"), false},
        {group, Value("home"), true},
        {group, Value(7), false},
        {other, Value(7), true},
        {other, Value("x"), true},
    };
    for (const auto& c : cases) {
        // An invalid index does not stop construction; only hasValidIndex reports it. The streamed
        // text says which field and index failed, since the cases share one line.
        EXPECT_EQ(DirectIndexedFieldDefinitionValueReference(c.field, c.index).hasValidIndex(),
                  c.valid)
            << c.field->name() << " " << c.index.toString();
    }
    // The indirect kind applies the same rule: an integer is no key for a group.
    EXPECT_FALSE(IndirectIndexedFieldDefinitionValueReference(group, Value(7), directReference("x"))
                     .hasValidIndex());
}

// baseModule, plus a field definition with an identifier that JSON can carry.
class NamedField final : public FieldDefinition {
  public:
    // One constant is used both for registering the type and as the answer of serialName, so a
    // field is written under the name by which it can be read back.
    static constexpr std::string_view kSerialName = "qx.NamedField";
    NamedField(std::string ns, std::string name, YTypePtr type)
        : identifier_(std::move(ns), std::move(name)), type_(std::move(type)) {}
    // Not null for this class, which the indexed field-definition references rely on: they take
    // namespace and format from the identifier and throw when there is none.
    const Identifier* identifier() const override { return &identifier_; }
    const std::string& name() const override { return identifier_.name(); }
    const YTypePtr& type() const override { return type_; }
    bool equals(const FieldDefinition& other) const override {
        // The cast gives null for another kind of field definition, which makes the two unequal
        // instead of failing.
        auto* o = dynamic_cast<const NamedField*>(&other);
        return o && o->identifier_ == identifier_ && o->type_->equals(*type_);
    }
    // Leaves out the type, which equals does compare. Equal fields still share a hash; fields that
    // differ only in type merely collide.
    std::int32_t hashCode() const override { return identifier_.hashCode(); }
    std::string toString() const override { return "NamedField(" + identifier_.toString() + ")"; }
    std::string_view serialName() const override { return kSerialName; }

  private:
    Identifier identifier_;
    YTypePtr type_;
};

const SerializersModule& moduleWithNamedFields() {
    // A function-local static is built once, on the first call, and lives until the program ends.
    // Contexts can therefore keep a pointer to the module, as the closed-family test does.
    static const SerializersModule module = [] {
        SerializersModule m;
        m.add<FieldDefinition>(
            NamedField::kSerialName,
            {[](const JsonElement& e,
                const SerdeContext& ctx) -> std::shared_ptr<const FieldDefinition> {
                 const JsonObject& o = e.asObject();
                 // Reads the same three keys that the encoder below writes, so both must change
                 // together. The type goes through the polymorphic lookup with the same context,
                 // which lets a field carry a list or group type.
                 return std::make_shared<const NamedField>(
                     o.find("namespace")->asString(), o.find("name")->asString(),
                     Poly<YType>::decode(*o.find("type"), ctx));
             },
             [](const FieldDefinition& f, const SerdeContext& ctx) {
                 JsonObject o;
                 o.appendDistinct("namespace", JsonElement::fromString(f.identifier()->ns()));
                 o.appendDistinct("name", JsonElement::fromString(f.name()));
                 o.appendDistinct("type", Poly<YType>::encode(f.type(), ctx));
                 return JsonElement(std::move(o));
             }});
        // Brings in the entries for the types and references. The field definition added above
        // needs them to encode and decode its own type.
        m.include(baseModule());
        return m;
    }();
    return module;
}

constexpr std::string_view kReferencePrefix = "com.veltra.data.kernel.typesystem.reference.";

TEST(ValueReferenceJson, FieldDefinitionKindsTravelUnderTheirOwnSerialNames) {
    const auto& module = moduleWithNamedFields();
    auto listField =
        std::make_shared<const NamedField>("Work", "qxItems", YListType::make(YScalarType::TEXT()));
    auto groupField = std::make_shared<const NamedField>("Work", "qxByKey",
                                                         YGroupType::make(YScalarType::TEXT()));

    // An integer index on a list field is valid, so encoding succeeds. It is written as text, 2
    // becoming "2", which a list still accepts as an index because it parses as an integer.
    auto indexed = std::make_shared<const IndirectIndexedFieldDefinitionValueReference>(
        listField, Value(2), directReference("qyPrice"));
    const std::string text = encodePolymorphic<ValueReference>(indexed, module);
    EXPECT_EQ(
        text.rfind(
            R"(["com.veltra.data.kernel.typesystem.reference.IndirectFieldDefinitionIndexedValueReference",{"fieldDefinition":["qx.NamedField",)",
            0),
        0u)
        << text;
    EXPECT_NE(text.find(R"("index":"2","next":)"), std::string::npos);
    auto back = decodePolymorphic<ValueReference>(text, module);
    auto typed =
        std::dynamic_pointer_cast<const IndirectIndexedFieldDefinitionValueReference>(back);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->subject(), "workQxitems");
    EXPECT_TRUE(typed->fieldDefinition()->equals(*listField));
    EXPECT_THROW(
        decodePolymorphic<ValueReference>(
            R"(["com.veltra.data.kernel.typesystem.reference.IndirectIndexedFieldDefinitionValueReference",{}])",
            module),
        PolymorphismException);  // the class name is no serial name

    // A group needs a text key, so 7 is invalid here. The reference can still be created and
    // printed; encoding is the step that throws, and its message contains the printed reference.
    auto badIndex =
        std::make_shared<const DirectIndexedFieldDefinitionValueReference>(groupField, Value(7));
    try {
        encodePolymorphic<ValueReference>(badIndex, module);
        FAIL();
    } catch (const IllegalStateException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Invalid index specified for reference " + badIndex->toString() + ".");
    }
    // The object has an index but no fieldDefinition. This indexed kind then reports a null
    // required value, whereas FieldDefinitionValueReference, tried at the end of this test,
    // reports the missing key by name.
    try {
        decodePolymorphic<ValueReference>(
            R"(["com.veltra.data.kernel.typesystem.reference.DirectFieldDefinitionIndexedValueReference",{"index":"1"}])",
            module);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Required value was null.");
    }

    // A field-derived kind, nested in an indirect reference, is found through the module; its
    // base kind's scope reads it too.
    auto withField = std::make_shared<FieldDefinitionValueReference>(
        "qxItems", std::nullopt, Identifier::Format::DOUBLE_UNDERSCORE, listField);
    auto outer = std::make_shared<const IndirectValueReference>("qxOwner", withField);
    const std::string outerText = encodePolymorphic<ValueReference>(outer, module);
    // identifierFormat follows directly after name, so the nullopt passed to the constructor
    // leaves no key in the text.
    EXPECT_NE(
        outerText.find(
            std::string(kReferencePrefix) +
            R"(FieldDefinitionValueReference",{"name":"qxItems","identifierFormat":"DOUBLE_UNDERSCORE","fieldDefinition":)"),
        std::string::npos)
        << outerText;
    auto outerBack = std::dynamic_pointer_cast<const IndirectValueReference>(
        decodePolymorphic<ValueReference>(outerText, module));
    ASSERT_TRUE(outerBack);
    EXPECT_TRUE(outerBack->next()->equals(*withField));
    const std::string nested = encodePolymorphic<ValueReference>(withField, module);
    // Here the lookup starts from DirectValueReference instead of ValueReference, so the serial
    // name has to be known under that base type as well.
    EXPECT_TRUE(decodePolymorphic<DirectValueReference>(nested, module)->equals(*withField));
    try {
        decodePolymorphic<ValueReference>(std::string(R"([")") + std::string(kReferencePrefix) +
                                              R"(FieldDefinitionValueReference",{"name":"x"}])",
                                          module);
        FAIL();
    } catch (const MissingFieldException& e) {
        EXPECT_NE(std::string(e.what()).find("fieldDefinition"), std::string::npos);
    }
}

TEST(ClosedFamilies, TheirMembersOnlyOrTheModuleWhereAllowed) {
    const auto& family = valueReferenceSerializer();
    EXPECT_EQ(family.serialName(), std::string(kReferencePrefix) + "ValueReference");
    // Both the number of members and the place of the first one are pinned, so adding or
    // reordering a member shows up here.
    ASSERT_EQ(family.members().size(), 6u);
    EXPECT_EQ(family.members()[0].serialName,
              std::string(kReferencePrefix) + "DirectIndexedValueReference");
    SerdeContext ctx{&moduleWithNamedFields(), {}};
    // Three kinds nested in one another: each level is written as a pair of serial name and
    // object, and the text index "home" stays as it is. The innermost reference writes nothing but
    // its name.
    auto unevaluated = std::make_shared<const UnevaluatedIndexValueReference>(
        std::make_shared<IndirectIndexedValueReference>("qxItems", Value("home"),
                                                        directReference("qyPrice")));
    const JsonElement written = family.encode(*unevaluated, ctx);
    EXPECT_EQ(writeJson(written),
              std::string(R"([")") + std::string(kReferencePrefix) +
                  R"(UnevaluatedIndexValueReference",{"indexedReference":[")" +
                  std::string(kReferencePrefix) +
                  R"(IndirectIndexedValueReference",{"name":"qxItems","index":"home","next":[")" +
                  std::string(kReferencePrefix) +
                  R"(DirectValueReference",{"name":"qyPrice"}]}]}])");
    EXPECT_TRUE(family.decode(written, ctx)->equals(*unevaluated));
    // Field-definition kinds are no members: the module serves them.
    auto withField = std::make_shared<const FieldDefinitionValueReference>(
        "qxItems", std::nullopt, Identifier::Format::CAMEL_CASE,
        std::make_shared<const NamedField>("Work", "qxItems", YScalarType::TEXT()));
    EXPECT_TRUE(family.decode(family.encode(*withField, ctx), ctx)->equals(*withField));

    // Handle families read their members and nothing else, whatever the module holds.
    auto signature =
        std::make_shared<const YFunctionType>(std::vector<std::shared_ptr<const YTypeVariable>>{},
                                              YScalarType::DECIMAL(), std::vector<YTypePtr>{});
    auto rule =
        std::make_shared<const YRuleHandle>("Work", std::vector<std::string>{"Calc"}, signature);
    auto instance = std::make_shared<const YRuleInstanceHandle>(
        "Work", std::vector<std::string>{"Work", "Claim"}, YNothingType::instance());
    // The rule handle belongs to both families and survives a round trip through either. The
    // instance handle belongs only to the generic one, so text the generic family wrote for it is
    // refused by the function family, even though both use the same context.
    const auto& functions = functionHandleSerializer();
    const auto& generic = genericHandleSerializer();
    EXPECT_EQ(functions.members().size(), 6u);
    EXPECT_EQ(generic.members().size(), 7u);
    EXPECT_TRUE(functions.decode(functions.encode(*rule, ctx), ctx)->equals(*rule));
    EXPECT_TRUE(generic.decode(generic.encode(*rule, ctx), ctx)->equals(*rule));
    EXPECT_TRUE(generic.decode(generic.encode(*instance, ctx), ctx)->equals(*instance));
    EXPECT_THROW(functions.decode(generic.encode(*instance, ctx), ctx), PolymorphismException);

    // Relationships: an empty object under the member's serial name, no key accepted.
    EXPECT_EQ(encodeToString(Relationship::OneToMany, baseModule()),
              R"(["com.veltra.data.kernel.typesystem.calculations.OneToMany",{}])");
    EXPECT_EQ(
        decodeFromString<Relationship>(
            R"(["com.veltra.data.kernel.typesystem.calculations.OneToOne",{}])", baseModule()),
        Relationship::OneToOne);
    EXPECT_THROW(
        decodeFromString<Relationship>(
            R"(["com.veltra.data.kernel.typesystem.calculations.OneToOne",{"x":1}])", baseModule()),
        SerializationException);
}

TEST(KernelExtensions, PolymorphicRunsTheBlockOncePerScopeInOrder) {
    // The unary plus turns a lambda without captures into a plain function pointer, so both scopes
    // receive the same decoder and encoder.
    auto decode = +[](const JsonElement&, const SerdeContext&) {
        return YListType::make(YScalarType::TEXT());
    };
    auto encode = +[](const YListType&, const SerdeContext&) { return JsonElement(JsonObject{}); };
    SerializersModule module;
    std::vector<bool> collectionScope;
    polymorphic<YType, YCollectionType>(module, [&](auto& scope) {
        // The block is a generic lambda, compiled separately for each scope's builder type.
        // decltype(scope) is a reference type, hence the & in the comparison; the list ends as
        // false for YType, then true for YCollectionType.
        collectionScope.push_back(
            std::is_same_v<decltype(scope), PolymorphicModuleBuilder<YCollectionType>&>);
        scope.subclass("qx.List", decode, encode);
    });
    EXPECT_EQ(collectionScope, (std::vector<bool>{false, true}));
    SerdeContext ctx{&module, {}};
    EXPECT_TRUE(Poly<YCollectionType>::decode(parseJson(R"(["qx.List",{}])"), ctx)
                    ->equals(*YListType::make(YScalarType::TEXT())));
    EXPECT_NE(module.find<YType>("qx.List"), nullptr);

    // A conflict in the second scope fails; the first scope keeps its registration.
    SerializersModule conflicting;
    // Takes the name in the second scope only. The call below then succeeds for YType, fails for
    // YCollectionType, and does not undo the first registration.
    PolymorphicModuleBuilder<YCollectionType>(conflicting).subclass("qx.List", decode, encode);
    // The call sits in a lambda because the comma between the template arguments would otherwise
    // split it into separate macro arguments of EXPECT_THROW.
    auto registerAgain = [&] {
        polymorphic<YType, YCollectionType>(
            conflicting, [&](auto& scope) { scope.subclass("qx.List", decode, encode); });
    };
    EXPECT_THROW(registerAgain(), IllegalArgumentException);
    EXPECT_NE(conflicting.find<YType>("qx.List"), nullptr);
}

}  // namespace
}  // namespace orvane::kernel
