/*
 * Reads and writes a channel's navigation items, which share one JSON list but differ in kind.
 * Decoding compares the discriminator with each kind's serial name and hands the whole object to
 * the matching kind's codec; encoding goes the other way through std::visit. Both take the serial
 * names from the kinds' describe(), so the two directions cannot drift apart.
 */
#include "Orvane/Model/Response/ChannelResponse.h"

namespace orvane {

namespace {

using ChannelNavigationItem = ZTChannelResponse::NavigationItem;

// K has to be one of the variant's alternatives. The object passed on still holds the
// discriminator, which K's describe() does not list.
template <class K>
ChannelNavigationItem decodeKind(const JsonElement& e) {
    return ChannelNavigationItem{Codec<K>::decode(e)};
}

template <class K>
constexpr std::string_view serialNameOf() {
    return K::describe().serialName;
}

}  // namespace

ChannelNavigationItem ChannelNavigationItem::Serializer::decode(const JsonElement& e) {
    const JsonElement* discriminator = e.asObject().find(ZTChannelResponse::kDiscriminator);
    if (discriminator == nullptr) {
        throw PolymorphismException(
            "Class discriminator 'qxType' is missing for the polymorphic type "
            "'com.veltra.nzt.response.ZTChannelResponse.NavigationItem'");
    }
    const std::string& name = discriminator->asString();
    // Action means NavigationItem::Action, since the nested scope is searched before namespace
    // orvane. Matching is exact: "mobileview" selects MobileView below, but "MobileView" ends in
    // the throw.
    if (name == serialNameOf<Action>()) {
        return decodeKind<Action>(e);
    }
    if (name == serialNameOf<MobileView>()) {
        return decodeKind<MobileView>(e);
    }
    if (name == serialNameOf<WebView>()) {
        return decodeKind<WebView>(e);
    }
    throw PolymorphismException("Serializer for subclass '" + name +
                                "' is not found in the polymorphic scope of "
                                "'com.veltra.nzt.response.ZTChannelResponse.NavigationItem'");
}

void ChannelNavigationItem::Serializer::encode(JsonWriter& w, const ChannelNavigationItem& item) {
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            w.beginObject();
            w.key(ZTChannelResponse::kDiscriminator);
            w.string(serialNameOf<K>());
            // Adds the kind's members to the object already open, so they sit beside the
            // discriminator and not in a nested object.
            rec::encodeMembers(w, kind);
            w.endObject();
        },
        item.kind);
}

// Compiles only while each kind has a label; the explicit return type makes the lambda return a
// reference instead of a copy.
const std::string& ChannelNavigationItem::label() const {
    return std::visit([](const auto& k) -> const std::string& { return k.label; }, kind);
}

const std::string& ChannelNavigationItem::streamName() const {
    return std::visit([](const auto& k) -> const std::string& { return k.streamName; }, kind);
}

const std::string& ChannelNavigationItem::image() const {
    return std::visit([](const auto& k) -> const std::string& { return k.image; }, kind);
}

const std::string* ChannelNavigationItem::className() const {
    if (const auto* m = std::get_if<MobileView>(&kind)) {
        return &m->className;
    }
    if (const auto* w = std::get_if<WebView>(&kind)) {
        return &w->className;
    }
    return nullptr;
}

}  // namespace orvane
