/*
 * Checks that a data model survives the way from JSON to objects and back, that its descriptors
 * resolve to types, that bad input is refused, and that models order by their requirements. The
 * first three tests share the text from dataModelDocument(). The module passed to a decode or
 * encode call decides which polymorphic names are known, so a round trip uses the same module both
 * ways. The ordering tests skip JSON and fill DataModel objects directly, while the handle test
 * decodes small fragments with the base module.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/AutoPopulate.h"
#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/SerializationModules.h"
#include "Orvane/Tests/DataKernel/DataModelDocument.h"

namespace orvane::kernel {
namespace {

using testing::dataModelDocument;
using testing::expandSerialNames;

// Makes the encoder write keys that hold their default; calls without a configuration leave them
// out, as the document does.
constexpr JsonConfiguration kWithDefaults{true, true};

TEST(DataModelJson, DecodesWithTheClassMapModuleAndReEncodesIdentically) {
    const std::string document = dataModelDocument();
    DataModel model = decodeFromString<DataModel>(document, classMapDSLModule());
    EXPECT_EQ(model.toString(),
              "DataModel( name=Claims, version=1.2.0, classes=Party,Claim,Auditable )");
    ASSERT_EQ(model.classDefinitions.size(), 3u);
    EXPECT_EQ(model.classDefinitions[1].propertyDefs.size(), 8u);
    // Auditable has neither a modifier nor a namespace key, so this and the next line show the
    // defaults.
    EXPECT_EQ(model.classDefinitions[2].modifier, ClassModifier::ABSTRACT);
    EXPECT_EQ(model.classDefinitions[2].ns, "GLOBAL");
    EXPECT_EQ(encodeToString(model, classMapDSLModule()), document);

    // With defaults written, the document grows and is itself stable.
    const std::string full = encodeToString(model, classMapDSLModule(), kWithDefaults);
    EXPECT_NE(full, document);
    // Each of these keys must turn up somewhere in the longer text, which a mere difference from
    // the document would not prove.
    for (const char* key :
         {R"("modifier":"ABSTRACT")", R"("usesPatternInheritance":false)", R"("traits":[])",
          R"("identifierFormat":"CAMEL_CASE")", R"("propertyNamespace":"GLOBAL")",
          R"("width":"POINTER")", R"("keyType":"TEXT")", R"("type":"Automation")"}) {
        if (std::string(key) == R"("type":"Automation")") {
            continue;  // no platform function handle in the document
        }
        EXPECT_NE(full.find(key), std::string::npos) << key;
    }
    // Reading the long form and writing the short one gives the first document again, so a default
    // that is spelled out decodes to the same state as a missing key.
    DataModel again = decodeFromString<DataModel>(full, classMapDSLModule());
    EXPECT_EQ(encodeToString(again, classMapDSLModule(), kWithDefaults), full);
    EXPECT_EQ(encodeToString(again, classMapDSLModule()), document);
    EXPECT_EQ(again.classDefinitions, model.classDefinitions);
}

// The same document decodes with classMapDSLModule() above; with the base module an unregistered
// descriptor name stops decoding instead of being skipped.
TEST(DataModelJson, BaseModuleAloneKnowsNoPropertyTypeDescriptor) {
    EXPECT_THROW(decodeFromString<DataModel>(dataModelDocument(), baseModule()),
                 PolymorphismException);
}

// A decoded descriptor holds only class names. getYType() turns namespace and name into a key with
// keyOf, looks the class up in the map, and throws when it is absent.
TEST(DataModelJson, DescriptorsTurnIntoTypesAgainstAClassMap) {
    DataModel model = decodeFromString<DataModel>(dataModelDocument(), classMapDSLModule());
    ClassModelBuilder builder;
    auto party = builder.declareClass("Work", "Party", ClassModifier::CONCRETE);
    auto claim = builder.declareClass("Work", "Claim", ClassModifier::CONCRETE, party);
    // Rate and RateParams are built with the others but stay out of the map at first, so that each
    // lookup failure can be seen in turn.
    auto rate = builder.declareClass("Work", "Rate", ClassModifier::CONCRETE);
    auto rateParams = builder.declareClass("Work", "RateParams", ClassModifier::CONCRETE);
    builder.addProperty(rateParams, {"qyRegion", YScalarType::TEXT()});
    builder.build();
    ClassMap classes{{"Work:Party", party}, {"Work:Claim", claim}};
    // The key format is the test's own choice; it must agree with the keys in classes, such as
    // "Work:Party".
    KeyFunction keyOf = [](const std::string& ns, const std::string& name) {
        return ns + ":" + name;
    };
    const auto& defs = model.classDefinitions[1].propertyDefs;
    // Captures classes by reference, so later calls see the classes added further down.
    auto typeOf = [&](const char* name) {
        return defs.get(std::string(name))->type->getYType(classes, keyOf);
    };
    // A record descriptor yields the very class object from the map, so pointers are compared;
    // list and group types are newly made and need equals().
    EXPECT_EQ(typeOf("qxOwner"), party);
    EXPECT_TRUE(typeOf("qxParties")->equals(*YListType::make(party)));
    EXPECT_TRUE(typeOf("qxByRole")->equals(*YGroupType::make(party)));
    // Each V2 list descriptor wraps the type of the one inside it, so two levels around DATE give
    // a list of lists.
    EXPECT_EQ(typeOf("qxDates")->toString(), "YListType(YListType(DATE))");
    EXPECT_EQ(typeOf("qxCounts")->toString(), "YListType(INTEGER)");
    auto reference = std::dynamic_pointer_cast<const YCalculatedType>(typeOf("qxOwnerRef"));
    ASSERT_TRUE(reference);
    // rfind with position 0 tests for a prefix: it returns 0 when the text starts with it and npos
    // otherwise.
    EXPECT_EQ(reference->toString().rfind("YCalculatedType( Reference(name: qxOwnerRef, from: ", 0),
              0u);
    // The value type's class is looked up first, then the parameter class.
    try {
        typeOf("qxRates");
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(), "Class Rate in namespace Work is not defined");
    }
    // With Rate present the same call gets one step further and fails on RateParams.
    classes.emplace("Work:Rate", rate);
    try {
        typeOf("qxRates");
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(), "Class RateParams in namespace Work is not defined");
    }
    classes.emplace("Work:RateParams", rateParams);
    auto rates = std::dynamic_pointer_cast<const YCalculatedType>(typeOf("qxRates"));
    ASSERT_TRUE(rates);
    auto autoPopulate = std::dynamic_pointer_cast<const AutoPopulate>(rates->calculationStrategy());
    ASSERT_TRUE(autoPopulate);
    EXPECT_TRUE(autoPopulate->valueType()->equals(*YGroupType::make(rate)));
    EXPECT_EQ(autoPopulate->loadStrategy(), LoadStrategy::PerElement);
    EXPECT_EQ(autoPopulate->ns(), "Work");  // no namespace given: the parameters' one
    EXPECT_EQ(autoPopulate->name(), "RateParams");
    // All four parameters of qxRates arrive here: qyRegion, qyDay, qyItem and qyPrice. In qyPrice
    // the indirect reference is nested inside another one, so it adds no field below.
    EXPECT_EQ(autoPopulate->calculationStrategyParams()->ruleParams().size(), 4u);
    ASSERT_EQ(autoPopulate->fields().size(), 1u);  // the one indirect parameter
    EXPECT_EQ(autoPopulate->fields()[0]->name(), "qyRegion");
    // typeOf is bound to the filled map, so the lookup in an empty one calls getYType() directly.
    ClassMap empty;
    try {
        defs.get(std::string("qxOwner"))->type->getYType(empty, keyOf);
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(), "Class Party in namespace Work is not defined");
    }
}

TEST(DataModelJson, ChecksRunOnDecoding) {
    // Supplies the text up to the minor version, so rest must begin with that number and close
    // both the version and the document.
    auto model = [](std::string_view rest) {
        return decodeFromString<DataModel>(
            std::string(R"({"name":"M","version":{"major":1,"minor":)") + std::string(rest),
            classMapDSLModule());
    };
    try {
        // Both minor and patch are negative; the message names minor, so the first failing check
        // ends the decoding.
        model(R"(-1,"patch":-2},"namespace":"W"})");
        FAIL();
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "minor must be greater than or equal to zero");
    }
    try {
        // Three blanks, not an empty string: whitespace alone counts as blank.
        model(R"(0,"patch":0},"namespace":"   "})");
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Namespace for data model M cannot be blank");
    }
    try {
        // Both missing keys are reported together, and optional ones such as "requires" are not
        // listed.
        decodeFromString<DataModel>(R"({"name":"M"})", classMapDSLModule());
        FAIL();
    } catch (const MissingFieldException& e) {
        EXPECT_EQ(e.missingFields(), (std::vector<std::string>{"version", "namespace"}));
    }
    // A qualified name read from JSON goes through the same checks as a computed one.
    EXPECT_THROW(
        decodeFromString<DataModel>(
            R"({"name":"M","version":{"major":1,"minor":0,"patch":0},"namespace":"W","expressionsByID":[{"namespace":"W","name":"x","qualifiedName":"  "},[]]})",
            classMapDSLModule()),
        IllegalArgumentException);
    DataModel bare = model(R"(0,"patch":0},"namespace":"W"})");
    EXPECT_TRUE(bare.requires_.empty());
    EXPECT_EQ(bare.identifierFormat, Identifier::Format::CAMEL_CASE);
}

// Sets just the fields that ordering looks at. Every model gets the namespace "W", so a
// requirement {"W", "A"} points to the model named A. createdSeconds counts from the Unix epoch,
// and only its relative size matters here.
DataModel named(std::string name, std::vector<ModelIdentifier> requires_,
                std::int64_t createdSeconds) {
    DataModel model;
    model.name = std::move(name);
    model.ns = "W";
    model.requires_ = std::move(requires_);
    model.createdOn = YDateTime(std::chrono::sys_seconds(std::chrono::seconds(createdSeconds)));
    return model;
}

TEST(DataModelJson, ModelsSortTopologicallyOverRequirementsNotByCompareTo) {
    DataModel a = named("A", {}, 30);
    DataModel b = named("B", {{"W", "A"}}, 10);
    DataModel c = named("C", {{"W", "B"}}, 20);
    DataModel d = named("D", {}, 5);
    // B requires A, so A comes first even though B was created earlier, 10 against 30.
    EXPECT_EQ(a.compareTo(b), -1);
    EXPECT_EQ(b.compareTo(a), 1);
    // compareTo falls back to creation instants: D < A by time, but D and C are unrelated, so the
    // relation is not transitive and must never reach a sort.
    auto sorted = sortByRequirements({&c, &d, &b, &a});
    std::vector<std::string> names;
    for (const DataModel* m : sorted) {
        names.push_back(m->name);
    }
    // The chain fixes A before B before C, although the input lists them the other way round; D
    // requires nothing and is expected in front.
    EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "B", "C"}));
    // A cycle keeps the given order instead of failing.
    DataModel x = named("X", {{"W", "Y"}}, 1);
    DataModel y = named("Y", {{"W", "X"}}, 2);
    EXPECT_EQ(sortByRequirements({&x, &y}).front(), &x);
}

// Neither names the other: the one whose requirements the other's contain comes first, whatever
// the creation instants; without containment the instants decide.
TEST(DataModelJson, CompareToOrdersByContainedRequirementsBeforeTime) {
    // [X] lies within [X, Y], so a precedes b in spite of its later instant, 50 against 10.
    const DataModel a = named("A", {{"W", "X"}}, 50);
    const DataModel b = named("B", {{"W", "X"}, {"W", "Y"}}, 10);
    EXPECT_EQ(a.compareTo(b), -1);
    EXPECT_EQ(b.compareTo(a), 1);
    const DataModel c = named("C", {{"W", "Y"}, {"W", "Z"}}, 10);
    EXPECT_EQ(a.compareTo(c), 1);  // [X] is not within [Y, Z]: the later instant sorts last
    EXPECT_EQ(c.compareTo(a), -1);
    // An equal namespace and name give 0 at once, although requirements and instants differ and
    // either would give an order.
    const DataModel sameName = named("A", {}, 99);
    EXPECT_EQ(a.compareTo(sameName), 0);
}

// Shows that the requested base type, not just the module, limits which handles may be decoded.
TEST(HandlesJson, FamiliesAndDefaults) {
    const auto& module = baseModule();
    const std::string platform = expandSerialNames(
        R"(["§function.PlatformFunctionHandle",{"namespace":"Work","functionName":"qyNow","signature":)" +
        std::string(testing::kSignature) + "}]");
    // The text has no "type" key, so "Automation" is the default, and encoding leaves it out
    // again. The identifier is the namespace followed by the function name.
    auto handle = decodePolymorphic<YFunctionHandle>(platform, module);
    EXPECT_EQ(handle->type(), "Automation");
    EXPECT_EQ(handle->identifier(), (std::vector<std::string>{"Work", "qyNow"}));
    EXPECT_EQ(encodePolymorphic<YFunctionHandle>(handle, module), platform);
    const std::string instance = expandSerialNames(
        R"(["§function.YRuleInstanceHandle",{"namespace":"W","identifier":["W"],"type":["§YValueType",{}]}])");
    // A rule instance handle is a generic handle but not a function handle, so the same text fails
    // here and decodes on the next line.
    EXPECT_THROW(decodePolymorphic<YFunctionHandle>(instance, module), PolymorphismException);
    EXPECT_NO_THROW(decodePolymorphic<YGenericHandle>(instance, module));
    try {
        decodePolymorphic<YFunctionHandle>(
            expandSerialNames(
                R"(["§function.PlatformFunctionHandle",{"namespace":"W","signature":)" +
                std::string(testing::kSignature) + "}]"),
            module);
        FAIL();
    } catch (const MissingFieldException& e) {
        EXPECT_EQ(e.missingFields(), std::vector<std::string>{"functionName"});
        EXPECT_EQ(e.serialName(),
                  "com.veltra.data.kernel.typesystem.function.PlatformFunctionHandle");
    }
    // An empty name list is accepted on construction. The signature is decoded as a YType, which
    // needs the serial name in front, and then cast down to the function type.
    YRuleHandle empty("W", {},
                      std::dynamic_pointer_cast<const YFunctionType>(decodePolymorphic<YType>(
                          expandSerialNames(R"(["§YFunctionType",)") +
                              expandSerialNames(std::string(testing::kSignature)) + "]",
                          module)));
    // With no name parts the identifier is the namespace alone, whereas type() below has no
    // element to take and throws.
    EXPECT_EQ(empty.identifier(), std::vector<std::string>{"W"});
    try {
        empty.type();
        FAIL();
    } catch (const NoSuchElementException& e) {
        EXPECT_STREQ(e.what(), "Array is empty.");
    }
}

}  // namespace
}  // namespace orvane::kernel
