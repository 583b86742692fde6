/*
 * Describes three answers about data views: a page of rows, a count, and the metadata that lists
 * fields and parameters. The rows are decoded through SerializablePageSerializer into PageRef
 * values and read through data(), which hides the difference between null and no rows. Optional
 * members keep "not sent" apart from zero or false, so paging code has to test them before use.
 */
#pragma once
// Data-view answers: rows, their count, and the metadata of a data view.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Model/StringTypeSerializers.h"

namespace orvane {

// The body of POST /data_views/{ID}. "data" must be present, possibly null.
struct ZTDataViewsResponse {
    // Must have a value, hence DateTimeSerializer::Required in describe() and not the Optional
    // form used for a stage's times.
    YDateTime fetchDateTime;
    std::optional<std::int32_t> resultCount;
    // Keeps null distinct from an empty list, which data() does not. The underscore leaves the
    // name data free for the method, while the JSON key is still "data".
    std::optional<std::vector<PageRef>> _data;
    // No value means that the answer did not say, so do not read it as false when deciding whether
    // to fetch another page.
    std::optional<bool> hasMoreResults;
    std::optional<std::int32_t> pageNumber;
    std::optional<std::int32_t> pageSize;

    // The rows; empty when "data" was null.
    const std::vector<PageRef>& data() const;

    // Compares _data itself and not data(), so an answer with null rows differs from one with an
    // empty list.
    bool operator==(const ZTDataViewsResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTDataViewsResponse>(
            "com.veltra.nzt.response.ZTDataViewsResponse", "ZTDataViewsResponse",
            field<DateTimeSerializer::Required>("fetchDateTime",
                                                &ZTDataViewsResponse::fetchDateTime, Required),
            field("resultCount", &ZTDataViewsResponse::resultCount),
            field<NullableOf<ListOf<SerializablePageSerializer>>>(
                "_data", "data", &ZTDataViewsResponse::_data, Required),
            field("hasMoreResults", &ZTDataViewsResponse::hasMoreResults),
            field("pageNumber", &ZTDataViewsResponse::pageNumber),
            field("pageSize", &ZTDataViewsResponse::pageSize));
    }
};

// The body of POST /data_views/{ID}/count; compares by identity. fetchDateTime stays text.
struct ZTDataViewsCountResponse {
    // A YDateTime in ZTDataViewsResponse but text here, so comparing the two needs a conversion.
    std::string fetchDateTime;
    // The zero is only the initial value, as the key is Required. The type holds at most
    // 2147483647.
    std::int32_t resultCount = 0;
    bool hasMoreResults = false;

    static constexpr auto describe() {
        using namespace rec;
        return record<ZTDataViewsCountResponse>(
            "com.veltra.nzt.response.ZTDataViewsCountResponse", "ZTDataViewsCountResponse",
            field("fetchDateTime", &ZTDataViewsCountResponse::fetchDateTime, Required),
            field("resultCount", &ZTDataViewsCountResponse::resultCount, Required),
            field("hasMoreResults", &ZTDataViewsCountResponse::hasMoreResults, Required));
    }
};

// The body of GET /data_views/{ID}/metadata.
struct ZTDataViewsMetadataResponse {
    struct Parameter {
        std::string name;
        std::string dataType;
        // A value sent by the server; the capitalised Required in describe() is the flag that
        // insists on a key, and the two are unrelated.
        bool required = false;

        bool operator==(const Parameter&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Parameter>(
                "com.veltra.nzt.response.ZTDataViewsMetadataResponse.Parameter", "Parameter",
                field("name", &Parameter::name, Required),
                field("dataType", &Parameter::dataType, Required),
                field("required", &Parameter::required, Required));
        }
    };

    struct Field {
        std::string fieldID;
        std::string name;
        std::string dataType;
        std::optional<std::string> fieldType;
        // Neither optional nor marked Required, so a missing category cannot be told from an empty
        // one.
        std::string category;
        std::optional<std::string> description;
        std::optional<std::string> displayAs;
        bool isReadOnly = false;
        // No value means that no maximum was given; treating it as zero would forbid any text.
        std::optional<std::int32_t> maxLength;

        bool operator==(const Field&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Field>(
                "com.veltra.nzt.response.ZTDataViewsMetadataResponse.Field", "Field",
                field("fieldID", &Field::fieldID, Required), field("name", &Field::name, Required),
                field("dataType", &Field::dataType, Required),
                field("fieldType", &Field::fieldType), field("category", &Field::category),
                field("description", &Field::description), field("displayAs", &Field::displayAs),
                field("isReadOnly", &Field::isReadOnly), field("maxLength", &Field::maxLength));
        }
    };

    std::string classID;
    std::string className;
    std::string structure;
    bool isQueryable = false;
    // Not marked Required, unlike isQueryable, so false may also mean that the key was missing.
    bool isSearchable = false;
    std::string name;
    Links links;
    // Neither this list nor parameters is Required, so an empty one does not prove that the server
    // sent it.
    std::vector<Field> fields;
    std::vector<Parameter> parameters;

    bool operator==(const ZTDataViewsMetadataResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // Only the first four keys are insisted on; code that needs name, links, fields or
        // parameters must cope with empty ones.
        return record<ZTDataViewsMetadataResponse>(
            "com.veltra.nzt.response.ZTDataViewsMetadataResponse", "ZTDataViewsMetadataResponse",
            field("classID", &ZTDataViewsMetadataResponse::classID, Required),
            field("className", &ZTDataViewsMetadataResponse::className, Required),
            field("structure", &ZTDataViewsMetadataResponse::structure, Required),
            field("isQueryable", &ZTDataViewsMetadataResponse::isQueryable, Required),
            field("isSearchable", &ZTDataViewsMetadataResponse::isSearchable),
            field("name", &ZTDataViewsMetadataResponse::name),
            field("links", &ZTDataViewsMetadataResponse::links),
            field("fields", &ZTDataViewsMetadataResponse::fields),
            field("parameters", &ZTDataViewsMetadataResponse::parameters));
    }
};

}  // namespace orvane
