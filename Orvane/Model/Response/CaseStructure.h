/*
 * Models the nested parts of a case as value structs, each with a describe() that ties its members
 * to JSON keys. Stages hold process sequences, which hold processes, which hold steps, and
 * VisitedStatus marks progress at the stage, process and step levels. Member types and field flags
 * work together: an optional marked Required needs its key but admits null, and a field without
 * the flag does not insist on its key. A member and its entry in describe() have to be changed
 * together.
 */
#pragma once
// The records that describe a case's structure in the case API's responses: assignments and
// their assignees, actions, processes, stages and steps, child cases, SLAs, associations, the
// next assignment, and hypermedia links.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/DataKernel/YDecimal.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/StringTypeSerializers.h"

namespace orvane {

// A hypermedia link; records keep links in maps keyed by the link's name ("open").
struct Link {
    // The four members are plain strings without the Required flag, so a link cannot show whether
    // an empty one was missing or sent empty.
    std::string href;
    std::string rel;
    std::string title;
    std::string type;

    // Compares member by member, so a member added later takes part without further code.
    bool operator==(const Link&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // With one string, as here, the member name is also the JSON key. The form with two
        // strings, used further down, gives the member name first and then the key, as in "id",
        // "ID".
        return record<Link>("com.veltra.nzt.response.Link", "Link", field("href", &Link::href),
                            field("rel", &Link::rel), field("title", &Link::title),
                            field("type", &Link::type));
    }
};

using Links = OrderedMap<std::string, Link>;

// How far the case has come through a stage, process or step.
enum class VisitedStatus { past, completed, active, future };
// The views returned refer to string literals, so they stay valid for the whole run.
std::string_view toString(VisitedStatus status);

// Reads any letter case, with "success" for completed and "current" for active; any other text
// is future. Writes the value's name.
struct VisitedStatusSerializer {
    using Value = VisitedStatus;
    // A status the enum lacks does not throw: it is read as future and would be written back as
    // "future", so the text received is lost.
    static VisitedStatus decode(const JsonElement& e);
    static void encode(JsonWriter& w, VisitedStatus status) { w.string(toString(status)); }
};
// Makes this serializer the default for VisitedStatus, which is why the visitedStatus fields below
// name none. It has to stand before the first use of Codec<VisitedStatus>, since a specialization
// declared after that is ill-formed.
template <>
struct Codec<VisitedStatus> : VisitedStatusSerializer {};

// Deadline and goal stay the server's text.
struct SLA {
    // Equality is on the text, so one instant written in two formats counts as two different
    // deadlines.
    std::optional<std::string> deadline;
    std::optional<std::string> goal;

    bool operator==(const SLA&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<SLA>("com.veltra.nzt.response.SLA", "SLA", field("deadline", &SLA::deadline),
                           field("goal", &SLA::goal));
    }
};

struct AssigneeInfo {
    // Not marked Required, so unlike id and type its key may be left out altogether.
    std::optional<std::string> name;
    std::optional<std::string> id;    // present, possibly null
    std::optional<std::string> type;  // present, possibly null

    bool operator==(const AssigneeInfo&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<AssigneeInfo>("com.veltra.nzt.response.AssigneeInfo", "AssigneeInfo",
                                    field("name", &AssigneeInfo::name),
                                    field("id", "ID", &AssigneeInfo::id, Required),
                                    field("type", &AssigneeInfo::type, Required));
    }
};

struct Action {
    std::string id;
    // A plain map, so an action sent without links looks the same as one sent with an empty links
    // object.
    Links links;
    std::string name;
    std::string type;

    bool operator==(const Action&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Action>(
            "com.veltra.nzt.response.Action", "Action", field("id", "ID", &Action::id, Required),
            field("links", &Action::links), field("name", &Action::name, Required),
            field("type", &Action::type, Required));
    }
};

struct Assignment {
    std::vector<Action> actions;
    std::string id;
    Links links;
    std::optional<std::string> name;
    // Starts as false and its field is not Required, so code reading it cannot tell a refusal from
    // a missing key.
    bool canPerform = false;
    // Held as a decimal, with DecimalSerializer::Optional named in describe() to convert it and to
    // allow for no value.
    std::optional<YDecimal> urgency;
    std::optional<AssigneeInfo> assigneeInfo;
    std::optional<SLA> sla;
    std::optional<std::string> instructions;
    std::optional<std::string> processID;
    std::optional<std::string> processName;
    std::optional<std::string> context;
    bool isMultiStep = false;

    bool operator==(const Assignment&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // Only ID is marked Required; an assignment may come without the other keys, so check the
        // optionals before using them.
        return record<Assignment>(
            "com.veltra.nzt.response.Assignment", "Assignment",
            field("actions", &Assignment::actions), field("id", "ID", &Assignment::id, Required),
            field("links", &Assignment::links), field("name", &Assignment::name),
            field("canPerform", &Assignment::canPerform),
            field<DecimalSerializer::Optional>("urgency", &Assignment::urgency),
            field("assigneeInfo", &Assignment::assigneeInfo), field("sla", &Assignment::sla),
            field("instructions", &Assignment::instructions),
            field("processID", &Assignment::processID),
            field("processName", &Assignment::processName), field("context", &Assignment::context),
            field("isMultiStep", &Assignment::isMultiStep));
    }
};

struct Step {
    std::string id;
    // The initial value is also what decode returns for text it does not know.
    VisitedStatus visitedStatus = VisitedStatus::future;
    std::string name;
    std::optional<SLA> sla;

    bool operator==(const Step&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // The status key is visited_status in snake case, here as in Process and Stage, while the
        // other keys keep the member's spelling or use "ID".
        return record<Step>(
            "com.veltra.nzt.response.Step", "Step", field("id", "ID", &Step::id, Required),
            field("visitedStatus", "visited_status", &Step::visitedStatus, Required),
            field("name", &Step::name, Required), field("sla", &Step::sla));
    }
};

struct Process {
    std::string id;
    // Optional here, unlike the links of Action, Assignment and Stage, so a process without links
    // differs under == from one with an empty map.
    std::optional<Links> links;
    std::string name;
    // No value means that no status was given, which is not the same as future. Step and Stage
    // require a status.
    std::optional<VisitedStatus> visitedStatus;
    std::optional<SLA> sla;
    // No value and an empty list are distinct states and compare unequal.
    std::optional<std::vector<Step>> steps;

    bool operator==(const Process&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Process>(
            "com.veltra.nzt.response.Process", "Process", field("id", "ID", &Process::id, Required),
            field("links", &Process::links), field("name", &Process::name, Required),
            field("visitedStatus", "visited_status", &Process::visitedStatus),
            field("sla", &Process::sla), field("steps", &Process::steps));
    }
};

struct ProcessSequence {
    // The key is Required, but the list may be empty.
    std::vector<Process> processes;

    bool operator==(const ProcessSequence&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ProcessSequence>("com.veltra.nzt.response.ProcessSequence", "ProcessSequence",
                                       field("processes", &ProcessSequence::processes, Required));
    }
};

struct Stage {
    // The two stage times become YDateTime values, while the times in sla remain text, so
    // comparing them needs a conversion first. Either may be unset.
    std::optional<YDateTime> entryTime;
    std::optional<YDateTime> completedTime;
    std::string id;
    Links links;
    std::string name;
    std::string type;
    VisitedStatus visitedStatus = VisitedStatus::future;
    std::optional<std::string> transitionType;
    std::optional<SLA> sla;
    // Sequences form a level of their own between stage and process: to reach the steps, walk each
    // sequence, then its processes, then each process's steps. Test this optional and the one
    // around steps before dereferencing, as doing so without a value is undefined behaviour.
    std::optional<std::vector<ProcessSequence>> processSequences;

    bool operator==(const Stage&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Stage>(
            "com.veltra.nzt.response.Stage", "Stage",
            field<DateTimeSerializer::Optional>("entryTime", &Stage::entryTime),
            field<DateTimeSerializer::Optional>("completedTime", &Stage::completedTime),
            field("id", "ID", &Stage::id, Required), field("links", &Stage::links),
            field("name", &Stage::name, Required), field("type", &Stage::type, Required),
            field("visitedStatus", "visited_status", &Stage::visitedStatus, Required),
            field("transitionType", &Stage::transitionType), field("sla", &Stage::sla),
            field("processSequences", &Stage::processSequences));
    }
};

// The body of GET /cases/{ID}/stages.
struct ZTCaseStagesResponse {
    std::vector<Stage> stages;

    bool operator==(const ZTCaseStagesResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTCaseStagesResponse>(
            "com.veltra.nzt.response.ZTCaseStagesResponse", "ZTCaseStagesResponse",
            field("stages", &ZTCaseStagesResponse::stages, Required));
    }
};

struct ChildCase {
    std::string id;
    // Uses the same Assignment record as elsewhere. No value is kept apart from an empty list, so
    // "not sent" need not be taken for "no assignments".
    std::optional<std::vector<Assignment>> assignments;
    Links links;
    std::optional<std::string> name;  // key "Name", capital N
    std::optional<std::string> caseTypeID;

    bool operator==(const ChildCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // The two capitalised keys are ID and Name; caseTypeID is spelled as its member is.
        return record<ChildCase>(
            "com.veltra.nzt.response.ChildCase", "ChildCase",
            field("id", "ID", &ChildCase::id, Required),
            field("assignments", &ChildCase::assignments), field("links", &ChildCase::links),
            field("name", "Name", &ChildCase::name), field("caseTypeID", &ChildCase::caseTypeID));
    }
};

struct Associations {
    bool follows = false;

    bool operator==(const Associations&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Associations>("com.veltra.nzt.response.Associations", "Associations",
                                    field("follows", &Associations::follows, Always));
    }
};

// The assignment to work on next; "ID" must be present but may be null.
struct NextAssignmentInfo {
    // A plain string marked Required, so it has no state for null, as id does.
    std::string context;
    // Test it before use: having a NextAssignmentInfo does not mean that there is an ID to open.
    std::optional<std::string> id;
    Links links;

    bool operator==(const NextAssignmentInfo&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<NextAssignmentInfo>("com.veltra.nzt.response.NextAssignmentInfo",
                                          "NextAssignmentInfo",
                                          field("context", &NextAssignmentInfo::context, Required),
                                          field("id", "ID", &NextAssignmentInfo::id, Required),
                                          field("links", &NextAssignmentInfo::links));
    }
};

}  // namespace orvane
