#include "Orvane/CaseAPI/ZTAttachments.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const PathElement::Children& ZTAttachments::children() const {
    return children_.get([this] { return Children{{"upload", upload()}}; });
}

const ZTUploadAttachment::PostSerialization& ZTUploadAttachment::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), std::nullopt, Serializer<ZTAttachmentResponse>::of(),
        HeadersContainer::Empty::factory(), ExpirationContainer::Factory::shared());
    return serialization;
}

const ZTUploadAttachment::PostSerialization& ZTUploadAttachment::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTAttachment::GetSerialization& ZTAttachment::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        AttachmentModeParameter::Factory::shared(), kEmptySerializer,
        Serializer<ZTAttachmentResponse>::of(), HeadersContainer::Empty::factory(),
        ContentContainer::Factory::shared());
    return serialization;
}

const ZTAttachment::GetSerialization& ZTAttachment::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTAttachment::DeleteSerialization& ZTAttachment::deleteSerialization() const {
    return CommonSerializationStrategies::EMPTY();
}

}  // namespace orvane
