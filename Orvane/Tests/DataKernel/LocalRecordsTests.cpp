/*
 * Decodes a symbol table from JSON and uses it both to create stack frames and to look up their
 * fields, then checks a parameter page that stores values by parameter name and a manifest that
 * leaves default values out of its text. Expected texts are compared exactly, so they pin key
 * order as well as content.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/LocalRecords.h"
#include "Orvane/DataKernel/SerializationModules.h"

namespace orvane::kernel {
namespace {

// Serves as input and as expected output: the re-encoded table must equal it character for
// character, so key order and the lack of spaces matter.
constexpr std::string_view kTable =
    R"(["com.veltra.data.kernel.typesystem.records.locals.YSymbolTable",{"symbols":{"total":{"name":"total","ytype":)"
    R"(["com.veltra.data.kernel.typesystem.YScalarType","INTEGER"],"position":1},"rate":{"name":"rate","ytype":)"
    R"(["com.veltra.data.kernel.typesystem.YScalarType","DOUBLE"],"position":0}},"maxes":[2,1,0],"declNames":["total"]}])";

TEST(SymbolTable, DecodesIntoFramesOverSlabs) {
    auto table = std::dynamic_pointer_cast<const YSymbolTable>(
        decodePolymorphic<YType>(kTable, baseModule()));
    ASSERT_TRUE(table);
    EXPECT_EQ(encodePolymorphic<YType>(table, baseModule()), kTable);
    auto frame = table->newInstance();
    auto total = table->getField("total");
    // A new frame counts the field as present before any write and reads it as zero, unlike the
    // parameter page below.
    EXPECT_TRUE(frame->hasInteger(*total));
    EXPECT_EQ(frame->get("total"), Value(0));
    frame->put("total", 5);
    frame->put("rate", 2.5);
    EXPECT_EQ(frame->get("total"), Value(5));
    frame->unsetDouble(*table->getField("rate"));
    EXPECT_EQ(frame->get("rate"), Value(0.0));
    try {
        table->getField("missing");
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(),
                     "The property named missing does not exist on record type LocalStackFrame");
    }
    try {
        std::string bad(kTable);
        // The 9 characters of ["total"] occur only in declNames. Afterwards declNames names p,
        // which symbols does not define, and decoding fails.
        bad.replace(bad.find(R"(["total"])"), 9, R"(["p"])");
        decodePolymorphic<YType>(bad, baseModule());
        FAIL();
    } catch (const UndefinedFieldException& e) {
        EXPECT_STREQ(e.what(), "The property named p does not exist on record type Parameter");
    }
    // A frame field's wrong value names the local variable, not a class.
    try {
        frame->put("total", "x");
        FAIL();
    } catch (const WrongTypeException& e) {
        EXPECT_STREQ(e.what(), "Cannot write String value to field named total of type INTEGER");
    }
}

TEST(ParameterPage, KeysByNameAndRefusesKeyAccess) {
    auto page = YParamRecordType::instance()->newInstance();
    // The two definitions differ only in type and still act as one key, so what is written through
    // one is read through the other.
    ParamDefinition p(YScalarType::INTEGER(), "p");
    ParamDefinition sameName(YScalarType::TEXT(), "p");
    EXPECT_FALSE(page->hasInteger(p));
    EXPECT_TRUE(page->readPointer(p).isAbsent());
    EXPECT_THROW(page->readInteger(p), NullValueException);
    page->writeInteger(p, 5);
    // Presence is kept per name and not per width: hasDouble holds after an integer write, while
    // readDouble still refuses the integer.
    EXPECT_TRUE(page->hasDouble(p));
    EXPECT_EQ(page->readInteger(sameName), 5);
    EXPECT_THROW(page->readDouble(p), TypeCastException);
    // Writing an absent value does not remove the entry.
    page->writePointer(sameName, Value());
    EXPECT_TRUE(page->hasPointer(p));
    EXPECT_THROW(page->get("p"), UnsupportedOperationException);
    EXPECT_THROW(page->getMetadata(Metadata::DB_ID), UnsupportedOperationException);
    EXPECT_TRUE(p.equals(sameName));
    EXPECT_EQ(p.hashCode(), sameName.hashCode());
}

}  // namespace
}  // namespace orvane::kernel

#include "Orvane/DataKernel/RuleSetManifest.h"

namespace orvane::kernel {
namespace {

TEST(RuleSetManifest, DefaultsAreLeftOutAndRequiredKeysAreNamed) {
    const RuleSetManifest& platform = RuleSetManifest::DEFAULT_PLATFORM();
    const std::string text = encodeToString(platform, classMapDSLModule());
    EXPECT_EQ(
        text,
        R"({"namespace":"GLOBAL","version":"0.7.0","id":"3f2b8c1e-5a4d-4c6b-9e7f-0d1a2b3c4d5e",)"
        R"("classifier":"Platform","dependencies":[]})");
    RuleSetManifest back = decodeFromString<RuleSetManifest>(text, classMapDSLModule());
    EXPECT_EQ(back, platform);
    EXPECT_TRUE(back.useDefault);
    // useDefault takes no part in equality or the hash, so flipping it leaves both unchanged.
    back.useDefault = false;
    EXPECT_EQ(back, platform);
    EXPECT_EQ(back.hashCode(), platform.hashCode());
    try {
        // One exception gathers both missing keys, in the order in which they are written.
        decodeFromString<RuleSetManifest>(R"({"namespace":"n","version":"1","dependencies":[]})",
                                          classMapDSLModule());
        FAIL();
    } catch (const MissingFieldException& e) {
        EXPECT_EQ(e.missingFields(), (std::vector<std::string>{"id", "classifier"}));
    }
}

}  // namespace
}  // namespace orvane::kernel
