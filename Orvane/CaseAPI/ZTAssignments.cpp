#include "Orvane/CaseAPI/ZTAssignments.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const PathElement::Children& ZTAssignments::children() const {
    return children_.get([this] { return Children{{"next", next()}}; });
}

const ZTNextAssignment::GetSerialization& ZTNextAssignment::getSerialization() const {
    return CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
}

const PathElement::Children& ZTAssignment::children() const {
    return children_.get([this] {
        return Children{{"actions", actions()}, {"navigation_steps", navigation_steps()}};
    });
}

const ZTAssignment::GetSerialization& ZTAssignment::getSerialization() const {
    return CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
}

const ZTAssignmentAction::PatchSerialization& ZTAssignmentAction::PATCH_SERIALIZATION() {
    static const PatchSerialization serialization(
        OutcomeParameter::Factory::shared(),
        Serializer<ZTAssignmentPatchRequest>::of<ZTAssignmentPatchRequest::Serializer>(),
        Serializer<ZTCaseResponse>::of(), IfMatchContainer::Factory::shared(),
        ResourceCreatedContainer::Factory::shared());
    return serialization;
}

const PathElement::Children& ZTAssignmentAction::children() const {
    return children_.get([this] { return Children{{"refresh", refresh()}, {"save", save()}}; });
}

const ZTAssignmentAction::GetSerialization& ZTAssignmentAction::getSerialization() const {
    return CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
}

const ZTAssignmentAction::PatchSerialization& ZTAssignmentAction::patchSerialization() const {
    return PATCH_SERIALIZATION();
}

const ZTAssignmentActionRefresh::PatchSerialization&
ZTAssignmentActionRefresh::PATCH_SERIALIZATION() {
    static const PatchSerialization serialization(
        ViewTypeParameter::Factory::shared(),
        Serializer<ZTAssignmentPatchRequest>::of<ZTAssignmentPatchRequest::Serializer>(),
        Serializer<ZTCaseResponse>::of(), IfMatchContainer::Factory::shared(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTAssignmentActionRefresh::PatchSerialization& ZTAssignmentActionRefresh::patchSerialization()
    const {
    return PATCH_SERIALIZATION();
}

const ZTAssignmentActionSave::PatchSerialization& ZTAssignmentActionSave::PATCH_SERIALIZATION() {
    static const PatchSerialization serialization(
        URLParameters::Empty::factory(),
        Serializer<ZTAssignmentPatchRequest>::of<ZTAssignmentPatchRequest::Serializer>(),
        Serializer<ZTCaseResponse>::of(), IfMatchContainer::Factory::shared(),
        ETagContainer::Factory::shared());
    return serialization;
}

const ZTAssignmentActionSave::PatchSerialization& ZTAssignmentActionSave::patchSerialization()
    const {
    return PATCH_SERIALIZATION();
}

const PathElement::Children& ZTAssignmentNavigationSteps::children() const {
    return children_.get([this] { return Children{{"previous", previous()}}; });
}

const ZTAssignmentNavigationStep::PatchSerialization&
ZTAssignmentNavigationStep::PATCH_SERIALIZATION() {
    static const PatchSerialization serialization(
        ViewTypeParameter::Factory::shared(),
        Serializer<ZTAssignmentPatchRequest>::of<ZTAssignmentPatchRequest::Serializer>(),
        Serializer<ZTCaseResponse>::of(), IfMatchContainer::Factory::shared(),
        ETagContainer::Factory::shared());
    return serialization;
}

const ZTAssignmentNavigationStep::PatchSerialization&
ZTAssignmentNavigationStep::patchSerialization() const {
    return PATCH_SERIALIZATION();
}

const ZTAssignmentNavigationStepPrevious::PatchSerialization&
ZTAssignmentNavigationStepPrevious::patchSerialization() const {
    return ZTAssignmentNavigationStep::PATCH_SERIALIZATION();
}

}  // namespace orvane
