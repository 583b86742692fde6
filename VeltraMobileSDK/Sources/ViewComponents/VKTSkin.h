#pragma once
// The server's skin: styles for buttons, containers, inputs, labels, links and menus, each keyed by
// a format name ("strong", "mobile header"), decoded from the skin document (a JSON object) and
// laid over the SDK's bundled "default-skin.json". A value of the wrong type, a colour text that
// reads as no colour or an absurd font size is ignored with a warning, and the default stays.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIColor.h"

// A format key: any text. The tag keeps the six key types apart.
template <class Tag>
struct VKTSkinKey {
    std::string rawValue;

    VKTSkinKey() = default;
    explicit VKTSkinKey(std::string raw) : rawValue(std::move(raw)) {}
    bool operator==(const VKTSkinKey&) const = default;
};

struct VKTSkinKeyHash {
    template <class Tag>
    std::size_t operator()(const VKTSkinKey<Tag>& key) const noexcept {
        return std::hash<std::string>()(key.rawValue);
    }
};

struct VKTSkinStyle {
    std::optional<UIColor> backgroundColor;
    // At most NSFontAttributeName and NSForegroundColorAttributeName once decoded.
    TextAttributes textAttributes;
    std::optional<UIColor> tintColor;

    VKTSkinStyle() = default;
    VKTSkinStyle(std::optional<UIColor> background, std::optional<UIColor> tint,
                 std::optional<TextAttributes> attributes)
        : backgroundColor(std::move(background)),
          textAttributes(attributes ? std::move(*attributes) : TextAttributes{}),
          tintColor(std::move(tint)) {}

    // Never fails.
    static VKTSkinStyle decode(const PropertyList::Dictionary& object);
    std::optional<UIColor> foregroundColor() const;
};

struct VKTSkinButtonFormat {
    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
        static const Key mobileLogin, mobilePIN, mobilePINUnlock, standard, simple, primary,
            primarySwipeAction, secondarySwipeAction, tertiarySwipeAction, fab,
            mobileOfflineIndicator, mobileSyncingIndicator, mobileSyncedIndicator,
            mobileSyncFailedIndicator;
    };
    VKTSkinStyle defaultStyle;

    // Throws CocoaError::coderValueNotFound without a "default" object.
    static VKTSkinButtonFormat decode(const PropertyList::Dictionary& object);
};

struct VKTSkinContainerFormat {
    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
        static const Key errors, mobileHeader, mobileLogin, mobilePIN, notifications, workarea;
    };
    VKTSkinStyle header;
    VKTSkinStyle content;
    VKTSkinStyle box;

    static VKTSkinContainerFormat decode(const PropertyList::Dictionary& object);
};

struct VKTSkinInputFormat {
    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
    };
    VKTSkinStyle defaultStyle;

    static VKTSkinInputFormat decode(const PropertyList::Dictionary& object);
};

struct VKTSkinLabelFormat {
    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
        static const Key mobileLogin, mobilePIN;
    };
    VKTSkinStyle label;

    // Throws CocoaError::coderValueNotFound without a "label" object.
    static VKTSkinLabelFormat decode(const PropertyList::Dictionary& object);
};

struct VKTSkinLinkFormat {
    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
    };
    VKTSkinStyle defaultStyle;

    static VKTSkinLinkFormat decode(const PropertyList::Dictionary& object);
};

struct VKTSkinMenuFormat {
    enum class State { active, inactive };
    // Nothing for any other text.
    static std::optional<State> stateFromRawValue(std::string_view raw);

    struct Key : VKTSkinKey<Key> {
        using VKTSkinKey::VKTSkinKey;
        static const Key mobileBottomNavigation, mobileSearchCategories;
    };
    std::map<State, VKTSkinStyle> primaryLevel;

    // States other than "active" and "inactive" are skipped with a warning.
    static VKTSkinMenuFormat decode(const PropertyList::Dictionary& object);
};

class VKTSkin {
  public:
    template <class Format>
    using Section = std::unordered_map<typename Format::Key, Format, VKTSkinKeyHash>;

    Section<VKTSkinButtonFormat> buttons;
    Section<VKTSkinContainerFormat> containers;
    Section<VKTSkinInputFormat> inputs;
    Section<VKTSkinLabelFormat> labels;
    Section<VKTSkinLinkFormat> links;
    Section<VKTSkinMenuFormat> menus;

    // Decodes a skin document; the first failing format fails the whole skin.
    static std::shared_ptr<VKTSkin> decode(const PropertyList::Dictionary& document);
    // The SDK's "default-skin.json" with `serverSkin` laid over it section by section (a server
    // entry replaces the default entry of the same name as a whole). Throws CocoaError
    // fileNoSuchFile without the resource, and the reading, parsing or decoding error otherwise.
    static std::shared_ptr<VKTSkin> defaultSkin(const PropertyList::Dictionary& serverSkin);
    // The merge of the two documents, as defaultSkin() decodes it.
    static PropertyList::Dictionary merged(PropertyList::Dictionary defaults,
                                           const PropertyList::Dictionary& server);

    // A style by section and key; nothing when the entry is missing.
    const VKTSkinContainerFormat* container(const VKTSkinContainerFormat::Key& key) const;
};
