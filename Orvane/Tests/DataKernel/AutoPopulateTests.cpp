#include <gtest/gtest.h>

#include "Orvane/DataKernel/AutoPopulate.h"
#include "Orvane/DataKernel/CalculationParameterPage.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/Merge.h"
#include "Orvane/DataKernel/ModelDescriptors.h"
#include "Orvane/DataKernel/SlabPage.h"

namespace orvane::kernel {
namespace {

// Claim.qxRates is loaded from the data page D_Rates with the parameters of RateParams; its
// result is a Rate page.
struct RatesModel {
    ClassPtr rate, params, claim;
    std::shared_ptr<const AutoPopulate> rates;
    std::shared_ptr<const AutoPopulate> rateList;

    RatesModel() {
        ClassModelBuilder builder;
        auto rateShell = builder.declareClass("Work", "Rate", ClassModifier::CONCRETE);
        auto paramsShell = builder.declareClass("Work", "RateParams", ClassModifier::CONCRETE);
        auto claimShell = builder.declareClass("Work", "Claim", ClassModifier::CONCRETE);
        builder.addProperty(rateShell, {"qxAmount", YScalarType::DECIMAL()});
        builder.addProperty(paramsShell, {"qyRegion", YScalarType::TEXT()});
        builder.addProperty(paramsShell, {"qyCount", YScalarType::INTEGER()});
        builder.addProperty(paramsShell, {"qyUnused", YScalarType::TEXT()});
        rates = makeAutoPopulate(rateShell, paramsShell);
        rateList = makeAutoPopulate(YListType::make(rateShell), paramsShell);
        builder.addProperty(claimShell,
                            {"qxRates", std::make_shared<const YCalculatedType>(rates)});
        builder.addProperty(claimShell,
                            {"qxRateList", std::make_shared<const YCalculatedType>(rateList)});
        auto built = builder.build();
        rate = built[0];
        params = built[1];
        claim = built[2];
    }

    static std::shared_ptr<const AutoPopulate> makeAutoPopulate(YTypePtr valueType,
                                                                ClassPtr paramsClass) {
        auto ruleParams = std::make_shared<RuleParams>();
        ruleParams->append("a", Ref<ValueReference>(std::make_shared<DirectValueReference>("qxA")));
        ruleParams->append("b",
                           Ref<ValueReference>(std::make_shared<IndirectValueReference>(
                               "qxOwner", std::make_shared<DirectValueReference>("qyRegion"))));
        ruleParams->append("c", Ref<ValueReference>(std::make_shared<IndirectValueReference>(
                                    "qxOwner", std::make_shared<DirectValueReference>("qyCount"))));
        ruleParams->append("d",
                           Ref<ValueReference>(std::make_shared<IndirectValueReference>(
                               "qxOther", std::make_shared<DirectValueReference>("qyRegion"))));
        return std::make_shared<const AutoPopulate>(
            std::move(valueType),
            std::make_shared<const AutoPopulateStrategyParams>("workQxrates", "D_Rates",
                                                               std::move(ruleParams), paramsClass),
            "qxRates", LoadStrategy::Default, "Work");
    }

    std::shared_ptr<CalculationParameterPage> newRatesPage() const {
        return std::dynamic_pointer_cast<CalculationParameterPage>(rates->newInstance());
    }
    PropertyPtr param(const char* name) const { return params->property(name); }
};

TEST(AutoPopulate, DeclaredFieldsAreTheIndirectParametersByQualifiedName) {
    RatesModel model;
    const auto& rates = *model.rates;
    auto fields = rates.fields();
    ASSERT_EQ(fields.size(), 2u);  // the direct parameter is skipped, the repeated one held once
    EXPECT_TRUE(fields[0]->equals(*model.param("qyRegion")));
    EXPECT_TRUE(fields[1]->equals(*model.param("qyCount")));
    const std::string regionKey = model.param("qyRegion")->id().qualifiedName();
    EXPECT_TRUE(rates.getField(regionKey)->equals(*model.param("qyRegion")));
    try {
        rates.getField("qyUnused");
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(),
                     "The property named qyUnused does not exist on class RateParams in namespace "
                     "Work");
    }
    EXPECT_EQ(rates.name(), "RateParams");
    EXPECT_EQ(rates.identifier(), Identifier("Work", "qxRates"));
    EXPECT_EQ(rates.width(), TypeWidth::POINTER);
    EXPECT_THROW(rates.isAncestorOf(model.claim.get()), UnsupportedOperationException);
    EXPECT_EQ(relevantRecordType(model.rates), model.rate);
    EXPECT_EQ(relevantRecordType(model.rateList), model.rate);
}

TEST(AutoPopulate, EqualityBindAndIdentifier) {
    RatesModel model;
    auto bound = std::dynamic_pointer_cast<const AutoPopulate>(model.rates->bind({}));
    ASSERT_TRUE(bound);
    EXPECT_TRUE(bound->equals(*model.rates));
    EXPECT_EQ(bound->hashCode(), model.rates->hashCode());
    EXPECT_EQ(bound->identifier(), model.rates->identifier());
    AutoPopulate perElement(model.rate, model.rates->calculationStrategyParams(), "qxRates",
                            LoadStrategy::PerElement, "Work");
    EXPECT_FALSE(perElement.equals(*model.rates));
    AutoPopulate noNamespace(model.rate, model.rates->calculationStrategyParams(), "qxRates");
    EXPECT_THROW(noNamespace.identifier(), NullValueException);
    EXPECT_THROW(noNamespace.identifier(), NullValueException);  // nothing was kept
    EXPECT_EQ(noNamespace.toString().rfind("AutoPopulate(valueType=Rule-Obj-Class(", 0), 0u);
    EXPECT_NE(noNamespace.toString().find(", loadStrategy=Default, namespace=null)"),
              std::string::npos);

    auto& b = *model.rates->calculationStrategyParams()->ruleParams().get("b")->get();
    AutoPopulate::IndirectValueSelfReference self(dynamic_cast<const IndirectValueReference&>(b));
    EXPECT_TRUE(self.equals(b));
    EXPECT_TRUE(b.equals(self));
    EXPECT_EQ(self.hashCode(), b.hashCode());
    EXPECT_EQ(self.toString(), "qxOwner.qyRegion");
}

TEST(CalculationParameterPage, ParametersResultAndRefusals) {
    RatesModel model;
    auto page = model.newRatesPage();
    ASSERT_TRUE(page);
    EXPECT_NE(page, model.newRatesPage());
    EXPECT_EQ(page->type(), model.rates);
    const auto& region = *model.param("qyRegion");
    const auto& count = *model.param("qyCount");
    EXPECT_FALSE(page->hasInteger(count));
    EXPECT_EQ(page->readInteger(count), 0);

    const auto& result = page->calculatedPage();
    EXPECT_EQ(result->name(), "CalculationParameterPage result for Class workRate");
    EXPECT_EQ(result->ns(), "com.veltra.generated");
    EXPECT_EQ(result->type(), model.rate);
    auto loaded = model.rate->newInstance();
    page->writePointer(*result, Value(loaded));
    page->put(region.id().qualifiedName(), "North");
    EXPECT_FALSE(page->hasPointer(*result));  // a parameter write drops the loaded result
    page->writePointer(*result, Value(loaded));
    EXPECT_EQ(page->get(region.id().qualifiedName()), Value("North"));  // the result keeps them
    EXPECT_EQ(page->readPointer(*result).object<DataProvider>(), loaded);

    // Equal to the result property, but not the result property itself, and no parameter.
    PropertyDefinition lookalike(model.rate, result->id(), model.rate,
                                 PropertyAccessModifier::READ_WRITE);
    try {
        page->writeInteger(lookalike, 1);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()), lookalike.toString() +
                                             " is not a defined as a parameter on " +
                                             model.rates->toString());
    }
    EXPECT_THROW(page->writePointer(region, Value()), NullValueException);
    EXPECT_EQ(page->get(region.id().qualifiedName()), Value("North"));
    page->unsetInteger(count);  // never written: accepted, changes nothing
    EXPECT_THROW(page->readInteger(region), TypeCastException);

    page->putMetadata(Metadata::VERSION, Value(2));
    EXPECT_TRUE(page->hasMetadata(Metadata::VERSION));
    auto same = std::make_shared<CalculationParameterPage>(
        std::make_shared<ImmutableCalculationParameterPage::ParamValues>(page->paramValues()),
        model.rates);
    EXPECT_TRUE(same->equals(*page));  // metadata does not count
    EXPECT_EQ(same->hashCode(), page->hashCode());
    ImmutableCalculationParameterPage readOnly(
        std::make_shared<ImmutableCalculationParameterPage::ParamValues>(page->paramValues()),
        model.rates);
    EXPECT_FALSE(readOnly.equals(*page));
    EXPECT_FALSE(page->equals(readOnly));
}

TEST(CalculationParameterPage, AScalarCalculationRefusesWritesButUnsetsParameters) {
    RatesModel model;
    auto scalar = std::make_shared<const AutoPopulate>(YScalarType::TEXT(),
                                                       model.rates->calculationStrategyParams(),
                                                       "qxRates", LoadStrategy::Default, "Work");
    auto page = std::dynamic_pointer_cast<CalculationParameterPage>(scalar->newInstance());
    const auto& count = *model.param("qyCount");
    try {
        page->writeInteger(count, 1);
        FAIL();
    } catch (const UnsupportedOperationException& e) {
        EXPECT_STREQ(e.what(), "TEXT is not a supported reference type.");
    }
    EXPECT_FALSE(page->hasInteger(count));
    page->unsetInteger(count);
}

TEST(CalculationParameterPage, AssignmentAndMergeOfAutoPopulatedFields) {
    RatesModel model;
    auto source = model.claim->newInstance();
    auto wrong = model.rate->newInstance();
    EXPECT_THROW(source->put("qxRates", Value(wrong)), WrongTypeException);
    source->put("qxRates", Value());
    auto ratesPage = model.newRatesPage();
    ratesPage->put(model.param("qyCount")->id().qualifiedName(), 4);
    ratesPage->putMetadata(Metadata::DB_ID, Value("db-1"));
    source->put("qxRates", Value(ratesPage));

    auto target = model.claim->newInstance();
    target->merge(*source);
    auto merged = target->get("qxRates").object<CalculationParameterPage>();
    ASSERT_TRUE(merged);
    EXPECT_NE(merged, ratesPage);  // a copy
    EXPECT_EQ(merged->get(model.param("qyCount")->id().qualifiedName()), Value(4));
    EXPECT_EQ(merged->getMetadata(Metadata::DB_ID), Value("db-1"));
    EXPECT_TRUE(merged->equals(*ratesPage));
}

TEST(AutoPopulate, DescriptorsBuildTheCalculationAndMarkSelfReferences) {
    RatesModel model;
    ClassMap classMap{{"Work.Rate", model.rate}, {"Work.RateParams", model.params}};
    KeyFunction keyOf = [](const std::string& ns, const std::string& name) {
        return ns + "." + name;
    };
    AutoPopulateTypeDescriptor descriptor;
    descriptor.name = "qxRates";
    descriptor.dataPageName = "D_Rates";
    descriptor.propertyType = "Rate";
    descriptor.paramsType = "RateParams";
    descriptor.propertyNamespace = "Work";
    descriptor.paramsNamespace = "Work";
    auto self = std::make_shared<IndirectValueReference>(
        "Rates", std::make_shared<DirectValueReference>("qyRegion"), "Work",
        Identifier::Format::DOUBLE_UNDERSCORE);
    descriptor.params.append("self", Ref<ValueReference>(self));
    descriptor.params.append("other",
                             Ref<ValueReference>(std::make_shared<IndirectValueReference>(
                                 "qxOwner", std::make_shared<DirectValueReference>("qyCount"))));
    KeyFunction selfKey = [](const std::string& ns, const std::string& name) {
        return ns == "Work" && name == "qxRates" ? "Work__Rates" : ns + "." + name;
    };

    auto built =
        std::dynamic_pointer_cast<const YCalculatedType>(descriptor.getYType(classMap, selfKey));
    ASSERT_TRUE(built);
    auto plain = std::dynamic_pointer_cast<const AutoPopulate>(built->calculationStrategy());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->valueType(), model.rate);
    EXPECT_EQ(plain->loadStrategy(), LoadStrategy::Default);
    EXPECT_EQ(plain->ns(), "Work");
    EXPECT_EQ(plain->calculationStrategyParams()->ruleParams().get("self")->shared(), self);

    descriptor.loadStrategy = LoadStrategy::PerElement;
    auto marked = std::dynamic_pointer_cast<const AutoPopulate>(
        std::dynamic_pointer_cast<const YCalculatedType>(descriptor.getYType(classMap, selfKey))
            ->calculationStrategy());
    const auto& params = marked->calculationStrategyParams()->ruleParams();
    EXPECT_TRUE(
        dynamic_cast<const AutoPopulate::IndirectValueSelfReference*>(params.get("self")->get()));
    EXPECT_FALSE(
        dynamic_cast<const AutoPopulate::IndirectValueSelfReference*>(params.get("other")->get()));
    EXPECT_EQ(marked->fields().size(), 2u);

    descriptor.loadStrategy = LoadStrategy::Element;
    descriptor.params.insertOrAssign("self",
                                     Ref<ValueReference>(std::make_shared<DirectValueReference>(
                                         "Rates", "Work", Identifier::Format::DOUBLE_UNDERSCORE)));
    EXPECT_THROW(descriptor.getYType(classMap, selfKey), TypeCastException);

    descriptor.paramsType = "Missing";
    EXPECT_THROW(descriptor.getYType(classMap, keyOf), UndefinedFieldException);
}

}  // namespace
}  // namespace orvane::kernel
