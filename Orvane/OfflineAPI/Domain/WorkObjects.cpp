/*
 * Turns stored pages into linked objects and follows the links between them. A case reaches its
 * assignment through its flow page, an assignment reaches its flow rule through an instance key, a
 * flow rule joins shapes by name, and a view finds other views through its context metadata. The
 * coroutines are free functions that take values or shared pointers, so a suspended read does not
 * depend on the caller keeping the source object. Members that return a task without being
 * coroutines run their checks, and throw, during the call itself.
 */
#include "Orvane/OfflineAPI/Domain/WorkObjects.h"

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/OfflineAPI/Utils/DataIntegrityUtil.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane::offline {
namespace {

// Passed over only when a case has several flows; a sole flow is taken even under this name.
constexpr std::string_view kInternalCaseFlow = "qzInternalCaseFlow";
constexpr std::string_view kAssignmentShapeClass = "Data-MO-Activity-Assignment-WorkAction";

// The result keeps the order of the names but may be shorter: if the second of three classes has
// no metadata, the page at index 1 belongs to the third. Callers must not match pages to names by
// index.
Task<std::vector<PageRef>> readPropertiesMetadata(Shared<WorkItem> item,
                                                  std::vector<std::string> classNames) {
    std::vector<PageRef> pages;
    for (const auto& className : classNames) {
        PageRef page = co_await getPropertiesMetadata(item->bridge(), className);
        if (page)
            pages.push_back(std::move(page));
    }
    co_return pages;
}

// Null means that the case has no flow page or that the reader found no assignment. A flow page
// from which no flow can be chosen is an error instead.
Task<Shared<WorkAssignment>> readAssignment(Shared<WorkItem> item) {
    PageRef flows = item->qxFlow();
    if (!flows)
        co_return nullptr;
    std::optional<std::string> current;
    // With one flow there is nothing to choose, so its name is not checked. With several, the
    // first in page order that is not the internal one wins: "qzInternalCaseFlow" followed by
    // "Review" gives "Review".
    if (flows->size() == 1) {
        current = flows->entries().begin()->first;
    } else {
        for (const auto& [name, unused] : *flows) {
            if (name != kInternalCaseFlow) {
                current = name;
                break;
            }
        }
    }
    // Names in a page are unique, so two or more flows include one that is not internal; an empty
    // flow page is what ends here.
    if (!current)
        throw NoSuchElementException("The case has no current flow");
    std::string key = flows->getPage(*current)->getString("qxAssignmentKey");
    co_return co_await getAssignmentOrNull(item->bridge(), std::move(key));
}

}  // namespace

// Needs the case to be owned by a shared pointer already; on a stack object shared_from_this()
// throws.
Shared<WorkItem> WorkItem::self() const {
    return std::static_pointer_cast<const WorkItem>(shared_from_this());
}

// Case type and view lookups use this form of the name, not the stored spelling. The returned
// reference must not outlive the case.
const std::string& WorkItem::className() const {
    return className_.get([this] { return uppercaseRoot(getString("qxObjClass")); });
}

std::optional<std::string> WorkItem::qyLabel() const {
    return getStringOrNull(*this, "qyLabel");
}
std::optional<std::string> WorkItem::qyStatusWork() const {
    return getStringOrNull(*this, "qyStatusWork");
}
std::optional<YDecimal> WorkItem::qxUrgencyWork() const {
    return getDecimalOrNull(*this, "qxUrgencyWork");
}
std::optional<std::string> WorkItem::qxCurrentStage() const {
    return getStringOrNull(*this, "qxCurrentStage");
}
std::optional<std::string> WorkItem::qxCurrentStageLabel() const {
    return getStringOrNull(*this, "qxCurrentStageLabel");
}
std::optional<std::string> WorkItem::qxCreateOperator() const {
    return getStringOrNull(*this, "qxCreateOperator");
}
std::optional<YDateTime> WorkItem::qxCreateDateTime() const {
    return getDateTimeOrNull(*this, "qxCreateDateTime");
}
std::optional<std::string> WorkItem::qxUpdateOperator() const {
    return getStringOrNull(*this, "qxUpdateOperator");
}
std::optional<YDateTime> WorkItem::qxUpdateDateTime() const {
    return getDateTimeOrNull(*this, "qxUpdateDateTime");
}
PageRef WorkItem::qxFlow() const {
    return getPageOrNull(*this, "qxFlow");
}
std::optional<YDateTime> WorkItem::qySLAGoal() const {
    return getDateTimeOrNull(*this, "qySLAGoal");
}
std::optional<YDateTime> WorkItem::qySLADeadline() const {
    return getDateTimeOrNull(*this, "qySLADeadline");
}

// Passes a shared pointer rather than `this`, so the case stays alive while the task is suspended.
Task<std::vector<PageRef>> WorkItem::getPropertiesMetadata(
    std::vector<std::string> classNames) const {
    return readPropertiesMetadata(self(), std::move(classNames));
}

Task<Shared<CaseType>> WorkItem::getCaseType() const {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return offline::getCaseType(bridge_, className());
}

Task<Shared<ViewRule>> WorkItem::getView(std::string viewName) const {
    return getViewRule(bridge_, className(), std::move(viewName));
}

Task<Shared<WorkAssignment>> WorkItem::getAssignment() const {
    return readAssignment(self());
}

std::optional<YDecimal> WorkAssignment::qxUrgencyAssign() const {
    return getDecimalOrNull(*this, "qxUrgencyAssign");
}

ListRef WorkAssignment::qyAssignActions() const {
    ListRef actions = getListOrNull(*this, "qyAssignActions");
    return actions ? actions : std::make_shared<const SerializableList>();
}

// Splits the key at each single blank, so "AA BB CC" becomes "AA BB!CC". Two blanks in a row
// produce an empty part, which counts towards the three.
Task<Shared<FlowRule>> WorkAssignment::getFlow() const {
    std::vector<std::string> parts;
    const std::string& key = qxFlowInsKey();
    for (std::size_t from = 0;;) {
        const std::size_t blank = key.find(' ', from);
        parts.emplace_back(
            key.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
        // No further blank means the tail has just been added. An empty key therefore still gives
        // one part, an empty one.
        if (blank == std::string::npos)
            break;
        from = blank + 1;
    }
    // Guards the index 2 below; parts after the third are ignored.
    if (parts.size() < 3)
        throw IndexOutOfBoundsException("The flow instance key \"" + key +
                                        "\" has fewer than three parts");
    return getFlowRule(bridge_, parts[0] + " " + parts[1] + "!" + parts[2]);
}

// The base takes over the map first, so the class must be read through qxObjClass() and not from
// the moved `map`. The flag is fixed here and compares the whole name, case included.
FlowShape::FlowShape(Map map)
    : SerializablePage(std::move(map)), isAssignmentShape_(qxObjClass() == kAssignmentShapeClass) {}

bool FlowRule::isScreenFlow() const {
    const std::string& category = qyCategory();
    return category.find("ScreenFlow") != std::string::npos || category == "LegacyScreen";
}

// Builds a new object on each call, so shapes should be compared by qxSubscript() and not by
// pointer. A name absent from "qyShapes" fails, and the two searches below fail with it.
Shared<FlowShape> FlowRule::getFlowShape(std::string_view name) const {
    PageRef shape = qyModelProcess()->getPage("qyShapes")->getPage(name);
    return std::make_shared<const FlowShape>(shape->entries());
}

// Stops at the first entry whose "qyFromTaskName" matches; a later entry with the same name adds
// nothing.
std::vector<Shared<FlowShape>> FlowRule::getConnectedToFlowShapes(const FlowShape& shape) const {
    for (const auto& entry : *qyFromTasks()) {
        // An entry may be null or something other than a page; both are skipped before anything is
        // read from them.
        const PageRef* page = entry ? entry->page() : nullptr;
        if (!page || (*page)->getString("qyFromTaskName") != shape.qxSubscript())
            continue;
        std::vector<Shared<FlowShape>> shapes;
        if (PageRef targets = getPageOrNull(**page, "qyToTasks")) {
            // The target names are the keys of the page, so the values are not needed.
            for (const auto& [name, unused] : *targets)
                shapes.push_back(getFlowShape(name));
        }
        return shapes;
    }
    return {};
}

// Looks at every entry, because several shapes can lead to the same one. If A leads to B and C,
// and D leads to C, asking for C gives A and D.
std::vector<Shared<FlowShape>> FlowRule::getConnectedFromFlowShapes(const FlowShape& shape) const {
    std::vector<Shared<FlowShape>> shapes;
    for (const auto& entry : *qyFromTasks()) {
        const PageRef* page = entry ? entry->page() : nullptr;
        if (!page)
            continue;
        PageRef targets = getPageOrNull(**page, "qyToTasks");
        if (targets && targets->containsKey(shape.qxSubscript()))
            shapes.push_back(getFlowShape((*page)->getString("qyFromTaskName")));
    }
    return shapes;
}

// Decoded on first use, so a missing text fails here and not when the rule is built.
const PageRef& ViewRule::qxViewMetadata() const {
    return viewMetadata_.get([this] { return decodePage(getString("qxViewMetadata")); });
}

const PageRef& ViewRule::qxContextMetadata() const {
    return contextMetadata_.get([this] { return decodePage(getString("qxContextMetadata")); });
}

const std::vector<std::string>& ViewRule::referencedViewsList() const {
    return referencedViews_.get([this] {
        std::vector<std::string> names;
        // The set only answers whether a name was seen, while the vector keeps first-seen order:
        // B, A, B gives B, A.
        OrderedSet<std::string> seen;
        for (const auto& view : getPageList(*qxContextMetadata(), "$views")) {
            const std::string& name = view->getString("name");
            if (!seen.contains(name)) {
                seen.insert(name);
                names.push_back(name);
            }
        }
        return names;
    });
}

namespace {

Task<Shared<ViewRule>> readReferencedView(BridgePtr bridge, std::string className,
                                          std::string ruleName) {
    co_return co_await getViewRule(std::move(bridge), std::move(className), std::move(ruleName));
}

}  // namespace

// The name must be listed in "$views" exactly as given, leading dot included. For ".Sub" the
// case's property "Sub" then supplies the rule name. The case is read only for such dotted names.
Task<Shared<ViewRule>> ViewRule::getReferencedView(std::string name,
                                                   Shared<WorkItem> workItem) const {
    PageRef entry;
    for (const auto& view : getPageList(*qxContextMetadata(), "$views")) {
        if (view->getString("name") == name) {
            entry = view;
            break;
        }
    }
    if (!entry) {
        throw IllegalArgumentException("NZTIO Is unable to find referenced view \"" + name +
                                       "\" for a view \"" + qxInsName() + "\"");
    }
    // The class of this view applies unless the entry names a non-empty one of its own.
    std::string className = viewClassForClientStore_;
    if (auto ruleClass = getStringOrNull(*entry, "ruleClass"); ruleClass && !ruleClass->empty())
        className = *ruleClass;
    std::string ruleName = name;
    if (!name.empty() && name.front() == '.') {
        auto property = getStringOrNull(*workItem, std::string_view(name).substr(1));
        // An unset property is a normal state and gives a finished task with null, without a store
        // read; an unlisted name throws above.
        if (!property || property->empty())
            return readyTask(Shared<ViewRule>());
        ruleName = *property;
    }
    return readReferencedView(bridge_, std::move(className), std::move(ruleName));
}

std::optional<std::string> CaseType::qyLabel() const {
    return getStringOrNull(*this, "qyLabel");
}

const std::vector<PageRef>& PageListDataView::records() const {
    return records_.get([this] { return getPageList(*this, "records"); });
}

// One unknown type fails the whole map. When a "fieldID" repeats, the later page wins.
const PageListDataViewMetadata::TypesMap& PageListDataViewMetadata::typesMap() const {
    return typesMap_.get([this] {
        TypesMap types;
        for (const auto& field : getPageList(*this, "fields")) {
            const std::string& dataType = field->getString("dataType");
            auto type = objects::fieldTypeFrom(dataType);
            if (!type) {
                throw IllegalStateException("PageListDataViewMetadata:: Unknown property type: " +
                                            dataType);
            }
            types.insert_or_assign(field->getString("fieldID"), *type);
        }
        return types;
    });
}

// Values are taken in declared order, so the order of entries in `parameters` does not matter and
// undeclared ones are ignored. For a = "1", b missing and c empty, the hashed text is
// "1~^|^~null~^|^~null". Changing the separator, the order or the filler changes the resulting
// names.
std::string PageListDataViewMetadata::getSnapshotHashName(
    const SerializablePage& parameters) const {
    std::string joined;
    bool first = true;
    for (const auto& parameter : getPageList(*this, "parameters")) {
        auto value = getStringOrNull(parameters, parameter->getString("name"));
        if (!first)
            joined += "~^|^~";
        first = false;
        joined += value && !value->empty() ? *value : "null";
    }
    return DataIntegrityUtil::shared().sha512(joined);
}

}  // namespace orvane::offline
