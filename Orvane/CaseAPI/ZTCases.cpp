#include "Orvane/CaseAPI/ZTCases.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"
// Complete for the vtable of ZTCaseAction's parametrized base.
#include "Orvane/CaseAPI/ZTAssignments.h"

namespace orvane {

const ZTCases::PostSerialization& ZTCases::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        ViewTypeParameter::Factory::shared(), Serializer<CreateCaseRequest>::of(),
        Serializer<ZTCaseResponse>::of(), HeadersContainer::Empty::factory(),
        ResourceCreatedContainer::Factory::shared());
    return serialization;
}

const ZTCases::PostSerialization& ZTCases::postSerialization() const {
    return POST_SERIALIZATION();
}

const PathElement::Children& ZTCasesWithId::children() const {
    return children_.get([this] {
        return Children{
            {"actions", actions()},        {"processes", processes()}, {"views", views()},
            {"followers", followers()},    {"updates", updates()},     {"stages", stages()},
            {"attachments", attachments()}};
    });
}

const ZTCasesWithId::GetSerialization& ZTCasesWithId::getSerialization() const {
    return CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
}

const ZTCasesWithId::DeleteSerialization& ZTCasesWithId::deleteSerialization() const {
    return CommonSerializationStrategies::EMPTY();
}

const ZTCaseProcessWithId::PostSerialization& ZTCaseProcessWithId::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        ViewTypeParameter::Factory::shared(), kEmptySerializer, Serializer<ZTCaseResponse>::of(),
        HeadersContainer::Empty::factory(), ETagContainer::Factory::shared());
    return serialization;
}

const ZTCaseProcessWithId::PostSerialization& ZTCaseProcessWithId::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTCaseViewWithId::GetSerialization& ZTCaseViewWithId::GET_SERIALIZATION() {
    static const GetSerialization serialization(ReturnContentOnlyParameter::Factory::shared(),
                                                kEmptySerializer, Serializer<ZTCaseResponse>::of(),
                                                HeadersContainer::Empty::factory(),
                                                HeadersContainer::Empty::factory());
    return serialization;
}

const PathElement::Children& ZTCaseViewWithId::children() const {
    return children_.get([this] { return Children{{"refresh", refresh()}}; });
}

const ZTCaseViewWithId::GetSerialization& ZTCaseViewWithId::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTCaseViewWithIdRefresh::PatchSerialization& ZTCaseViewWithIdRefresh::PATCH_SERIALIZATION() {
    static const PatchSerialization serialization(
        URLParameters::Empty::factory(),
        Serializer<ZTAssignmentPatchRequest>::of<ZTAssignmentPatchRequest::Serializer>(),
        Serializer<ZTCaseResponse>::of(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTCaseViewWithIdRefresh::PatchSerialization& ZTCaseViewWithIdRefresh::patchSerialization()
    const {
    return PATCH_SERIALIZATION();
}

const ZTCaseFollowers::GetSerialization& ZTCaseFollowers::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        URLParameters::Empty::factory(), kEmptySerializer, Serializer<ZTFollowersGetResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTCaseFollowers::PostSerialization& ZTCaseFollowers::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), Serializer<AddFollowerRequest>::of(),
        Serializer<ZTFollowersPostResponse>::of(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTCaseFollowers::GetSerialization& ZTCaseFollowers::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTCaseFollowers::PostSerialization& ZTCaseFollowers::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTCaseFollower::DeleteSerialization& ZTCaseFollower::deleteSerialization() const {
    return CommonSerializationStrategies::EMPTY();
}

const ZTCaseUpdate::DeleteSerialization& ZTCaseUpdate::deleteSerialization() const {
    return CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE();
}

const ZTCaseStages::GetSerialization& ZTCaseStages::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        URLParameters::Empty::factory(), kEmptySerializer, Serializer<ZTCaseStagesResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const PathElement::Children& ZTCaseStages::children() const {
    return children_.get([this] { return Children{{"next", next()}}; });
}

const ZTCaseStages::GetSerialization& ZTCaseStages::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTCaseStageNext::PostSerialization& ZTCaseStageNext::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        ViewTypeParameter::Factory::shared(), kEmptySerializer, Serializer<ZTCaseResponse>::of(),
        IfMatchContainer::Factory::shared(), ETagContainer::Factory::shared());
    return serialization;
}

const ZTCaseStageNext::PostSerialization& ZTCaseStageNext::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTCaseStage::PutSerialization& ZTCaseStage::PUT_SERIALIZATION() {
    static const PutSerialization serialization(
        ViewTypeParameter::Factory::shared(), kEmptySerializer, Serializer<ZTCaseResponse>::of(),
        IfMatchContainer::Factory::shared(), ETagContainer::Factory::shared());
    return serialization;
}

const ZTCaseStage::PutSerialization& ZTCaseStage::putSerialization() const {
    return PUT_SERIALIZATION();
}

const ZTCaseAttachments::GetSerialization& ZTCaseAttachments::GET_SERIALIZATION() {
    static const GetSerialization serialization(URLParameters::Empty::factory(), kEmptySerializer,
                                                Serializer<ZTCaseAttachmentsGetResponse>::of(),
                                                HeadersContainer::Empty::factory(),
                                                HeadersContainer::Empty::factory());
    return serialization;
}

const ZTCaseAttachments::PostSerialization& ZTCaseAttachments::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), Serializer<AddAttachmentRequest>::of(), kEmptySerializer,
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTCaseAttachments::GetSerialization& ZTCaseAttachments::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTCaseAttachments::PostSerialization& ZTCaseAttachments::postSerialization() const {
    return POST_SERIALIZATION();
}

}  // namespace orvane
