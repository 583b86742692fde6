/*
 * Builds the JSON text that the data-model tests decode and compare with the encoder's output.
 * dataModelDocument() joins raw string pieces, splices in kSignature where a handle needs a
 * signature, and sends the whole through expandSerialNames() as its last step. Tests that write
 * short fragments of their own run them through the same expansion. Nothing is parsed here, so a
 * slip in the text shows up when a test decodes it.
 */
#pragma once
// A data-model document that uses every property type descriptor kind, constraint descriptors,
// expressions, handles and literals, in the compact form the encoder writes without defaults.
// "§" stands for the serial-name prefix "com.veltra.data.kernel.typesystem.".

#include <string>
#include <string_view>

namespace orvane::kernel::testing {

// Copies the text in one pass and puts the full prefix in place of each marker, so "§YListType"
// becomes "com.veltra.data.kernel.typesystem.YListType". Text without a marker comes back
// unchanged and empty text stays empty. The prefix itself holds no marker, so expanding a text
// twice gives the same result as expanding it once.
inline std::string expandSerialNames(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The marker is one character but two bytes in UTF-8, hence the comparison of two bytes.
        // At the last byte compare() shortens the range to what is left, so a single byte is
        // compared and does not match, with no read past the end.
        if (text.compare(i, 2, "§") == 0) {
            out += "com.veltra.data.kernel.typesystem.";
            // Steps over the marker's second byte; with the loop's own increment, i moves on by
            // two. Otherwise that byte would be copied behind the prefix and spoil the serial
            // name.
            ++i;
        } else {
            // Everything else is copied byte by byte. The marker's first byte can only start a
            // character in UTF-8, so a match never begins in the middle of another one.
            out += text[i];
        }
    }
    return out;
}

// A signature without type parameters or arguments that returns DECIMAL. It still contains the
// marker, so whoever uses it must expand it. It is a bare object that fits behind a "signature"
// key; where a polymorphic type is expected it needs its serial name in front, as in
// ["§YFunctionType",{...}].
inline constexpr std::string_view kSignature =
    R"({"typeParameters":[],"returnType":["§YScalarType","DECIMAL"],"parameters":[]})";

// The text has to match the encoder's output character for character: no blanks between tokens,
// keys in the encoder's order, and keys that hold their default left out. Adding "traits":[] to
// Auditable, for example, would still decode but would break the round-trip comparison. Tests also
// count on the content: the classes Party, Claim and Auditable in that order, eight properties on
// Claim, and the class names that its descriptors refer to.
inline std::string dataModelDocument() {
    // Polymorphic values are two-element arrays, serial name first and content second, as in
    // ["Int",2]; a null stands bare. Maps keyed by an identifier are arrays in which keys and
    // values alternate, since a JSON object can only have string keys: constraintDefinitionsByID
    // holds one key object followed by its list. Rate and RateParams are named by qxRates but have
    // no class definition here, so they matter only once that descriptor is resolved to a type.
    // The first piece is made a std::string because two literals cannot be joined with +.
    std::
        string doc = std::string(
                         R"({"name":"Claims","version":{"major":1,"minor":2,"patch":0},"namespace":"Work",)") +
                     R"("requires":[{"namespace":"Base","name":"Core"}],)" +
                     R"("classDefinitions":[)" +
                     // A concrete class with scalar properties, a constraint descriptor, an
                     // expression and attributes holding literals, handles and a data list.
                     R"({"name":"Party","directedParent":null,"propertyDefs":{)" +
                     R"("qxName":{"name":"qxName","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.ScalarPropertyTypeDescriptor",{"type":["§YScalarType","TEXT"]}]},)" +
                     R"("qxEmail":{"name":"qxEmail","accessModifier":"READ_ONLY","namespace":"Work","type":["§builders.models.ScalarPropertyTypeDescriptor",{"type":["§YScalarType","TEXT"]}],"attributes":{"alias":["String","E-mail"],"qxWeight":["Double",2.5],"qxUnset":null}})" +
                     R"(},"modifier":"CONCRETE",)" +
                     R"("propertyConstraints":[{"constraints":[["§records.classes.ValidEmailConstraint",{}],["§records.classes.EnumeratedPointerConstraint",{"values":[["String","a"],["Int",2],["Boolean",true],["§objects.decimal.BigDecimal",{"value":"12.5"}],["§objects.time.Instant",{"value":"2024-01-31T09:05:00.000Z"}],null]}],["§records.classes.PromptListPointerConstraint",{"pairs":[{"first":["Int",1],"second":["String","One"]}]}]],"name":"qxEmail","type":["§YScalarType","TEXT"],"namespace":"Work"}],)" +
                     R"("expressions":[{"name":"qyTotal","type":{"typeParameters":[{"name":"T","bound":["§YValueType",{}]}],"returnType":["§YTypeVariable",{"name":"T","bound":["§YNumberType",{}]}],"parameters":[["§YScalarType","INTEGER"],["§collections.YGroupType",{"valueType":["§YScalarType","TEXT"]}]]},"expressionName":"TotalOf","expressionRuleType":"Declare"}],)" +
                     R"("namespace":"Work",)" +
                     R"("attributes":{"qxRule":["§function.YRuleHandle",{"namespace":"Work","name":["Rule-Declare-Expressions","Total"],"signature":)" +
                     std::string(kSignature) + R"(}],)" +
                     R"("qxMono":["§function.YMonomorphicRuleHandle",{"namespace":"Work","type":"Activity","name":["Calc"],"signature":)" +
                     std::string(kSignature) + R"(,"scope":null}],)" +
                     R"("qxPoly":["§function.YPolymorphicRuleHandle",{"namespace":"Work","type":"When","name":["Ready"],"signature":)" +
                     std::string(kSignature) + R"(}],)" +
                     R"("qxAnon":["§function.YAnonymousRuleHandle",{"signature":)" +
                     std::string(kSignature) +
                     R"(,"executor":["String","run"],"additionalArgs":[]}],)" +
                     R"("qxInstance":["§function.YRuleInstanceHandle",{"namespace":"Work","identifier":["Work","Claim"],"type":["§YNothingType",{}]}],)" +
                     R"("qxList":["§objects.providers.DataList",{"type":{"valueType":["§YScalarType","TEXT"]},"delegate":[["String","x"],null]}],)" +
                     R"("qxDay":["§objects.time.YDate",{"value":"2024-01-31"}]}},)" +
                     // A derived class with one property of every descriptor kind.
                     R"({"name":"Claim","directedParent":"Party","propertyDefs":{)" +
                     R"("qxOwner":{"name":"qxOwner","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.RecordPropertyTypeDescriptor",{"type":"Party","namespace":"Work"}]},)" +
                     R"("qxParties":{"name":"qxParties","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.ListPropertyTypeDescriptor",{"type":"Party","namespace":"Work"}]},)" +
                     R"("qxByRole":{"name":"qxByRole","accessModifier":"INTERNAL","namespace":"Work","type":["§builders.models.GroupPropertyTypeDescriptor",{"type":"Party","namespace":"Work"}]},)" + R"("qxDates":{"name":"qxDates","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.V2ListPropertyTypeDescriptor",{"type":["§builders.models.V2ListPropertyTypeDescriptor",{"type":["§builders.models.ScalarPropertyTypeDescriptor",{"type":["§YScalarType","DATE"]}]}]}]},)" + R"("qxCounts":{"name":"qxCounts","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.ScalarPropertyTypeDescriptor",{"type":["§collections.YListType",{"valueType":["§YScalarType","INTEGER"],"keyType":"TEXT"}]}]},)" +
                     R"("qxKind":{"name":"qxKind","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.ScalarPropertyTypeDescriptor",{"type":["§YAnonymousType",{"type":["String","Kind"],"width":"WORD"}]}]},)" +
                     R"("qxOwnerRef":{"name":"qxOwnerRef","accessModifier":"READ_ONLY","namespace":"Work","type":["§builders.models.ReferenceTypeDescriptor",{"name":"qxOwnerRef","definedOn":"Claim","type":["§builders.models.RecordPropertyTypeDescriptor",{"type":"Party","namespace":"Work"}],"namespace":"Work"}]},)" +
                     R"("qxRates":{"name":"qxRates","accessModifier":"READ_WRITE","namespace":"Work","type":["§builders.models.AutoPopulateTypeDescriptor",{"name":"qxRates","dataPageName":"D_Rates","propertyType":"Rate","paramsType":"RateParams","params":{)" +
                     R"("qyRegion":["§reference.IndirectValueReference",{"name":"qxOwner","next":["§reference.DirectValueReference",{"name":"qyRegion"}],"namespace":"Work"}],)" +
                     R"("qyDay":["§reference.FixedValueReference",{"value":["§objects.time.YDate",{"value":"2024-01-31"}]}],)" +
                     R"("qyItem":["§reference.DirectIndexedValueReference",{"name":"qyItems","index":"2"}],)" +
                     R"("qyPrice":["§reference.UnevaluatedIndexValueReference",{"indexedReference":["§reference.IndirectIndexedValueReference",{"name":"qyItems","index":"home","next":["§reference.DirectValueReference",{"name":"qyPrice","identifierFormat":"DOUBLE_UNDERSCORE"}],"namespace":"Work"}],"name":"qyOther"}])" +
                     R"(},"propertyNamespace":"Work","paramsNamespace":"Work","valueType":["§builders.models.GroupPropertyTypeDescriptor",{"type":"Rate","namespace":"Work"}],"loadStrategy":"PerElement"}]})" +
                     R"(},"modifier":"CONCRETE","usesPatternInheritance":true,"traits":["Auditable"],"namespace":"Work",)" +
                     R"("directedParents":[{"namespace":"Work","name":"Party"}],"traitsWithNamespace":[{"namespace":"Work","name":"Auditable","format":"DOUBLE_UNDERSCORE"}],"identifierFormat":"DOUBLE_UNDERSCORE"},)" +
                     // An abstract class with nothing but its required keys.
                     R"({"name":"Auditable","directedParent":null,"propertyDefs":{}}],)" +
                     R"("constraintDefinitionsByID":[{"namespace":"Work","name":"qxEmail"},[{"constraints":[["§records.classes.ValidURLConstraint",{}],["§records.classes.ValidPhoneNumberConstraint",{}],["§records.classes.ValidSocialSecurityNumberConstraint",{}]],"name":"qxEmail","type":["§YScalarType","TEXT"],"namespace":"Work"}]],)" +
                     R"("expressionsByID":[{"namespace":"Work","name":"qyTotal","qualifiedName":"work_total"},[{"name":"qyTotal","type":{"typeParameters":[],"returnType":["§YScalarType","INTEGER"],"parameters":[]},"namespace":"Other"}]],)" +
                     R"("createdOn":"2024-01-31T09:05:00.000Z"})";
    // Expanding the finished text also covers the markers inside the spliced copies of kSignature,
    // which are still in short form at this point.
    return expandSerialNames(doc);
}

}  // namespace orvane::kernel::testing
