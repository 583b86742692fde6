/*
 * Models the request bodies as plain value structs whose describe() lists the members that make up
 * the JSON. The record codec works from that list: a field marked Required is written even at its
 * default value, the others are left out when they equal it. Nested structs describe themselves,
 * so a request is written by walking from its own list into those of its parts. Equality is
 * defaulted and compares members, not the list, so a new member takes part in it at once but
 * reaches the JSON only when describe() names it too.
 */
#pragma once
// The JSON bodies of case creation, case attachments, followers and data-view queries. Written
// without the optional members that equal their defaults; read ignoring undeclared members.
// (The PATCH body has a codec of its own: ZTAssignmentPatchRequest.h.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

// POST /cases. The nodes name it ZTCases::CreateCaseRequest.
struct CreateCaseRequest {
    // Written even when empty, since its field is Required.
    std::string caseTypeID;
    // The initialiser runs for each new request, so the page is there from the start without the
    // caller setting one.
    PageRef content = SerializablePage::make();

    bool operator==(const CreateCaseRequest&) const = default;
    // Both fields are Required, so a request whose content was never touched still carries the
    // "content" key. The page member names its serializer explicitly, while the text member relies
    // on the one for its type.
    static constexpr auto describe() {
        using namespace rec;
        return record<CreateCaseRequest>(
            "com.veltra.nzt.cases.ZTCases.CreateCaseRequest", "CreateCaseRequest",
            field("caseTypeID", &CreateCaseRequest::caseTypeID, Required),
            field<SerializablePageSerializer>("content", &CreateCaseRequest::content, Required));
    }
};

// One attachment to add to a case (ZTCaseAttachments::ZTAttachmentMetadata).
struct ZTAttachmentMetadata {
    // Declaring the constructor below removes the implicit default one, so it is asked for by
    // name; it leaves type empty and the rest unset.
    ZTAttachmentMetadata() = default;
    // Only the type has to be given; explicit keeps a bare string from turning into an attachment
    // by itself. In the initialiser list the outer name is the member and the inner one the
    // parameter. The last four parameters share one type, so a skipped one needs a nullopt in its
    // place.
    explicit ZTAttachmentMetadata(std::string type,
                                  std::optional<std::string> category = std::nullopt,
                                  std::optional<std::string> id = std::nullopt,
                                  std::optional<std::string> name = std::nullopt,
                                  std::optional<std::string> url = std::nullopt)
        : type(std::move(type)),
          category(std::move(category)),
          id(std::move(id)),
          name(std::move(name)),
          url(std::move(url)) {}

    std::string type;
    // This and the three members below stay out of the JSON while they are nullopt; an empty
    // string differs from nullopt and is written.
    std::optional<std::string> category;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> url;

    bool operator==(const ZTAttachmentMetadata&) const = default;
    // The id field has two names, the member's and then the JSON key "ID". For example, type
    // "File" with id "F-1" and nothing else gives {"type":"File","ID":"F-1"}.
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTAttachmentMetadata>(
            "com.veltra.nzt.cases.ZTCaseAttachments.ZTAttachmentMetadata", "ZTAttachmentMetadata",
            field("type", &ZTAttachmentMetadata::type, Required),
            field("category", &ZTAttachmentMetadata::category),
            field("id", "ID", &ZTAttachmentMetadata::id),
            field("name", &ZTAttachmentMetadata::name), field("url", &ZTAttachmentMetadata::url));
    }
};

// POST /cases/{ID}/attachments (ZTCaseAttachments::AddAttachmentRequest).
struct AddAttachmentRequest {
    // An empty list is still written, as {"attachments":[]}, because the field is Required.
    std::vector<ZTAttachmentMetadata> attachments;

    bool operator==(const AddAttachmentRequest&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<AddAttachmentRequest>(
            "com.veltra.nzt.cases.ZTCaseAttachments.AddAttachmentRequest", "AddAttachmentRequest",
            field("attachments", &AddAttachmentRequest::attachments, Required));
    }
};

// POST of a case's or an object's followers.
struct AddFollowerRequest {
    // An object around the id and not a bare string, so each entry of the list becomes
    // {"ID":"..."}.
    struct User {
        std::string id;

        bool operator==(const User&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<User>("com.veltra.nzt.common.AddFollowerRequest.User", "User",
                                field("id", "ID", &User::id, Required));
        }
    };

    // Starts with no users; the list is written all the same, as an empty array.
    AddFollowerRequest() = default;
    explicit AddFollowerRequest(std::vector<User> users) : users(std::move(users)) {}
    // One user: the body the follow use cases send.
    explicit AddFollowerRequest(std::string userId) : users{User{std::move(userId)}} {}

    std::vector<User> users;

    bool operator==(const AddFollowerRequest&) const = default;
    // Built from the single id "u-1", the request is written as {"users":[{"ID":"u-1"}]}.
    static constexpr auto describe() {
        using namespace rec;
        return record<AddFollowerRequest>("com.veltra.nzt.common.AddFollowerRequest",
                                          "AddFollowerRequest",
                                          field("users", &AddFollowerRequest::users, Required));
    }
};

// POST of a data view and of its count (ZTDataViewsWithId::DataViewsRequest). Data-page caches
// are keyed by Query and Paging, so their equality and hash follow every field.
struct DataViewsRequest {
    // An aggregate of two integers of the same type, filled by position: Paging{2, 50} is page
    // number 2 with page size 50.
    struct Paging {
        std::int32_t pageNumber = 0;
        std::int32_t pageSize = 0;

        bool operator==(const Paging&) const = default;
        // Both are Required, so a page number of 0 is written although it equals the default. Left
        // optional, it would vanish from the body.
        static constexpr auto describe() {
            using namespace rec;
            return record<Paging>(
                "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Paging", "Paging",
                field("pageNumber", &Paging::pageNumber, Required),
                field("pageSize", &Paging::pageSize, Required));
        }
    };

    // What to return and how: columns, order and filter. Its fields are all optional, so a query
    // names only what departs from the defaults.
    struct Query {
        struct Select {
            std::string field;

            // Compares the text exactly, so column names that differ in letter case make different
            // queries.
            bool operator==(const Select&) const = default;
            // The helper is called as rec::field because the member named field hides it inside
            // this struct, even where a using directive for rec is in force.
            static constexpr auto describe() {
                return rec::record<Select>(
                    "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Query.Select",
                    "Select", rec::field("field", &Select::field, rec::Required));
            }
        };

        // One sort key; its place in the sortBy list counts in equality, so the same keys in
        // another order make a different query.
        struct SortBy {
            std::string field;
            std::string type;  // "ASC" or "DESC"

            bool operator==(const SortBy&) const = default;
            // Both texts are Required: an entry always states its direction and never leaves it to
            // a default.
            static constexpr auto describe() {
                using namespace rec;
                return record<SortBy>(
                    "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Query.SortBy",
                    "SortBy", rec::field("field", &SortBy::field, Required),
                    rec::field("type", &SortBy::type, Required));
            }
        };

        struct Filter {
            // Leaves logic empty and gives the filter an empty page of its own.
            Filter() = default;
            // The default argument is evaluated on each call, so two filters made without
            // conditions do not start from one shared page object.
            explicit Filter(std::string logic, PageRef filterConditions = SerializablePage::make())
                : logic(std::move(logic)), filterConditions(std::move(filterConditions)) {}

            // Left out of the JSON while empty.
            std::string logic;
            // The named conditions; a built page never equals the plain empty default.
            PageRef filterConditions = SerializablePage::make();

            bool operator==(const Filter&) const = default;
            static constexpr auto describe() {
                using namespace rec;
                return record<Filter>(
                    "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Query.Filter",
                    "Filter", rec::field("logic", &Filter::logic),
                    rec::field<SerializablePageSerializer>("filterConditions",
                                                           &Filter::filterConditions));
            }
        };

        Query() = default;
        // Leaves the filter at its default; the overload below takes one. Explicit, since a lone
        // bool would otherwise convert to a query.
        explicit Query(bool distinctResultsOnly, std::vector<Select> select = {},
                       std::vector<SortBy> sortBy = {})
            : distinctResultsOnly(distinctResultsOnly),
              select(std::move(select)),
              sortBy(std::move(sortBy)) {}
        Query(bool distinctResultsOnly, std::vector<Select> select, std::vector<SortBy> sortBy,
              Filter filter)
            : distinctResultsOnly(distinctResultsOnly),
              select(std::move(select)),
              sortBy(std::move(sortBy)),
              filter(std::move(filter)) {}

        bool distinctResultsOnly = false;
        // Vectors compare element by element in order, so listing the same columns differently
        // gives an unequal query and with it a separate cache key.
        std::vector<Select> select;
        std::vector<SortBy> sortBy;
        Filter filter;

        bool operator==(const Query&) const = default;
        // With distinctResultsOnly true and one Select for "Name", "distinctResultsOnly" and
        // "select" are written, and "sortBy" is left out because the empty list is its default.
        static constexpr auto describe() {
            using namespace rec;
            return record<Query>(
                "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Query", "Query",
                rec::field("distinctResultsOnly", &Query::distinctResultsOnly),
                rec::field("select", &Query::select), rec::field("sortBy", &Query::sortBy),
                rec::field("filter", &Query::filter));
        }
    };

    DataViewsRequest() = default;
    // Without paging the member stays nullopt and the body has no "paging" key, which differs from
    // a Paging of zeros: that one is written in full.
    explicit DataViewsRequest(std::vector<PageRef> dataViewParameters,
                              std::optional<Paging> paging = std::nullopt)
        : dataViewParameters(std::move(dataViewParameters)), paging(std::move(paging)) {}
    DataViewsRequest(std::vector<PageRef> dataViewParameters, std::optional<Paging> paging,
                     Query query)
        : dataViewParameters(std::move(dataViewParameters)),
          paging(std::move(paging)),
          query(std::move(query)) {}

    // A list of pages, each one a set of parameters; left out when empty.
    std::vector<PageRef> dataViewParameters;
    std::optional<Paging> paging;
    Query query;

    bool operator==(const DataViewsRequest&) const = default;
    // ListOf applies the page serializer to each element of the list. No field is Required, so the
    // parameters and paging appear only once they are set.
    static constexpr auto describe() {
        using namespace rec;
        return record<DataViewsRequest>(
            "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest", "DataViewsRequest",
            rec::field<ListOf<SerializablePageSerializer>>("dataViewParameters",
                                                           &DataViewsRequest::dataViewParameters),
            rec::field("paging", &DataViewsRequest::paging),
            rec::field("query", &DataViewsRequest::query));
    }
};

}  // namespace orvane
