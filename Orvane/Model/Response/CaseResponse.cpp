#include "Orvane/Model/Response/CaseResponse.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

Data Data::Serializer::decode(const JsonElement& e) {
    const JsonObject& object = e.asObject();
    Data data;
    data.dataPages.reserve(object.size());
    for (const auto& [name, value] : object) {
        if (name == "caseInfo") {
            if (!value.isObject()) {
                throw JsonDecodingException("Expected an object for 'caseInfo', but found " +
                                            std::string(value.kindName()));
            }
            data.caseInfo = Codec<CaseInfo>::decode(value);
            continue;
        }
        OptionalPageElement page = toSerializablePageElement(value);
        if (!page) {
            throw NullValueException("Data page '" + name + "' is null");
        }
        data.dataPages.append(name, std::move(*page));
    }
    return data;
}

void Data::Serializer::encode(JsonWriter& w, const Data& data) {
    w.beginObject();
    // A data page named "caseInfo" (only possible when built in code) takes that first member.
    w.key("caseInfo");
    if (const SerializablePageElement* replacement = data.dataPages.get("caseInfo")) {
        replacement->writeJson(w);
    } else {
        Codec<CaseInfo>::encode(w, data.caseInfo);
    }
    for (const auto& [name, page] : data.dataPages) {
        if (name != "caseInfo") {
            w.key(name);
            page.writeJson(w);
        }
    }
    w.endObject();
}

}  // namespace orvane
