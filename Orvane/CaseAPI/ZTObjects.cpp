/*
 * Supplies the follower calls' serializations and the child lookup of a single object. Those for
 * GET and POST are function-local statics, built on the first call and then shared by all
 * instances, while DELETE takes a common empty one.
 */
#include "Orvane/CaseAPI/ZTObjects.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const PathElement::Children& ZTObjectsWithId::children() const {
    // followers() is pure virtual in this class, so children() must not be called while a base
    // constructor runs, when no implementation is in place yet.
    return children_.get([this] { return Children{{"followers", followers()}}; });
}

const ZTObjectFollowers::GetSerialization& ZTObjectFollowers::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        URLParameters::Empty::factory(), kEmptySerializer, Serializer<ZTFollowersGetResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTObjectFollowers::PostSerialization& ZTObjectFollowers::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), Serializer<AddFollowerRequest>::of(),
        Serializer<std::vector<ZTAddObjectFollowerResponse>>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTObjectFollowers::GetSerialization& ZTObjectFollowers::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTObjectFollowers::PostSerialization& ZTObjectFollowers::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTObjectFollower::DeleteSerialization& ZTObjectFollower::deleteSerialization() const {
    return CommonSerializationStrategies::EMPTY();
}

}  // namespace orvane
