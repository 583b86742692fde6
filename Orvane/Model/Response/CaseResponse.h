#pragma once
// The body with which the case API answers every call about one case, assignment or page: the
// case information with its content and the data pages next to it, the UI resources, and what
// follows a submitted form.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/DataKernel/YDecimal.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/Response/UIResources.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Model/StringTypeSerializers.h"

namespace orvane {

// Every field may be null and every key absent.
struct CaseInfo {
    std::optional<std::vector<Assignment>> assignments;
    std::optional<std::vector<Action>> availableActions;
    std::optional<std::vector<Process>> availableProcesses;
    std::optional<std::string> caseTypeID;
    std::optional<std::string> caseTypeName;
    std::optional<YDateTime> createTime;
    std::optional<std::string> createdBy;
    std::optional<std::string> id;
    std::optional<std::string> businessID;
    std::optional<YDateTime> lastUpdateTime;
    std::optional<std::string> lastUpdatedBy;
    std::optional<std::string> name;
    std::optional<std::string> owner;
    std::optional<SLA> sla;
    std::optional<std::string> stage;  // key "stageID"
    std::optional<std::string> stageLabel;
    std::optional<std::vector<ChildCase>> childCases;
    std::optional<std::vector<Stage>> stages;
    std::optional<std::string> status;
    std::optional<YDecimal> urgency;
    std::optional<std::string> errorMessage;
    PageRef content;
    std::optional<Associations> associations;

    bool operator==(const CaseInfo&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CaseInfo>(
            "com.veltra.nzt.response.CaseInfo", "CaseInfo",
            field("assignments", &CaseInfo::assignments),
            field("availableActions", &CaseInfo::availableActions),
            field("availableProcesses", &CaseInfo::availableProcesses),
            field("caseTypeID", &CaseInfo::caseTypeID),
            field("caseTypeName", &CaseInfo::caseTypeName),
            field<DateTimeSerializer::Optional>("createTime", &CaseInfo::createTime),
            field("createdBy", &CaseInfo::createdBy), field("id", "ID", &CaseInfo::id),
            field("businessID", &CaseInfo::businessID),
            field<DateTimeSerializer::Optional>("lastUpdateTime", &CaseInfo::lastUpdateTime),
            field("lastUpdatedBy", &CaseInfo::lastUpdatedBy), field("name", &CaseInfo::name),
            field("owner", &CaseInfo::owner), field("sla", &CaseInfo::sla),
            field("stage", "stageID", &CaseInfo::stage), field("stageLabel", &CaseInfo::stageLabel),
            field("childCases", &CaseInfo::childCases), field("stages", &CaseInfo::stages),
            field("status", &CaseInfo::status),
            field<DecimalSerializer::Optional>("urgency", &CaseInfo::urgency),
            field("errorMessage", &CaseInfo::errorMessage), field("content", &CaseInfo::content),
            field("associations", &CaseInfo::associations));
    }
};

// The "data" object of a case or portal response: the case information under "caseInfo" and
// every other member as a named data page, in member order. Read as a map, it holds the data
// pages only.
struct Data {
    using Pages = OrderedMap<std::string, SerializablePageElement>;

    // "caseInfo" is written first, always; a null data page fails the whole object.
    struct Serializer {
        using Value = Data;
        static Data decode(const JsonElement& e);
        static void encode(JsonWriter& w, const Data& data);
    };

    CaseInfo caseInfo;
    Pages dataPages;

    std::size_t size() const { return dataPages.size(); }
    bool isEmpty() const { return dataPages.empty(); }
    bool containsKey(std::string_view name) const { return dataPages.contains(name); }
    // The data page under name, or null.
    const SerializablePageElement* get(std::string_view name) const { return dataPages.get(name); }
    Pages::const_iterator begin() const { return dataPages.begin(); }
    Pages::const_iterator end() const { return dataPages.end(); }

    bool operator==(const Data&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Data>("Data", "Data", field("caseInfo", &Data::caseInfo),
                            field("dataPages", &Data::dataPages));
    }
};
template <>
struct Codec<Data> : Data::Serializer {};

struct ZTCaseResponse {
    Data data;
    std::optional<std::string> id;
    Ref<UIResources> uiResources;
    std::optional<NextAssignmentInfo> nextAssignmentInfo;
    std::optional<std::string> stageID;
    std::optional<std::string> confirmationNote;
    std::optional<Links> confirmationLinks;

    bool operator==(const ZTCaseResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTCaseResponse>(
            "com.veltra.nzt.response.ZTCaseResponse", "ZTCaseResponse",
            field("data", &ZTCaseResponse::data), field("id", "ID", &ZTCaseResponse::id),
            field("uiResources", &ZTCaseResponse::uiResources),
            field("nextAssignmentInfo", &ZTCaseResponse::nextAssignmentInfo),
            field("stageID", &ZTCaseResponse::stageID),
            field("confirmationNote", &ZTCaseResponse::confirmationNote),
            field("confirmationLinks", &ZTCaseResponse::confirmationLinks));
    }
};

}  // namespace orvane
