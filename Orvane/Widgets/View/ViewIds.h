#pragma once
// Identities in the widget layer. A plain id is equal only to itself; an AdapterViewId carries a
// legacy screen id and compares by it; a WidgetId names a widget by its screen and a number. Ids
// travel as IdRef values, which compare, hash and print through the id they hold.

#include <cstdint>
#include <memory>
#include <string>

#include "Orvane/Engine/ViewId.h"

namespace orvane::view {

class Id {
  public:
    virtual ~Id() = default;
    // Identity, unless a kind says otherwise.
    virtual bool equals(const Id& other) const { return this == &other; }
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const;
};

// A value handle of an id; never empty.
class IdRef {
  public:
    IdRef() : id_(std::make_shared<const Id>()) {}
    IdRef(std::shared_ptr<const Id> id);

    template <class Kind, class... Args>
    static IdRef make(Args&&... args) {
        return IdRef(std::make_shared<const Kind>(std::forward<Args>(args)...));
    }

    const Id& operator*() const { return *id_; }
    const Id* operator->() const { return id_.get(); }
    const std::shared_ptr<const Id>& shared() const { return id_; }
    template <class Kind>
    const Kind* as() const {
        return dynamic_cast<const Kind*>(id_.get());
    }

    friend bool operator==(const IdRef& a, const IdRef& b) {
        return a.id_ == b.id_ || a.id_->equals(*b.id_);
    }
    std::int32_t hashCode() const { return id_->hashCode(); }
    std::string toString() const { return id_->toString(); }

  private:
    std::shared_ptr<const Id> id_;
};

// The widget-layer id of a legacy screen.
class AdapterViewId final : public Id {
  public:
    explicit AdapterViewId(ViewId id);
    const ViewId& id() const { return id_; }

    bool equals(const Id& other) const override;
    std::int32_t hashCode() const override { return hash_; }
    // "AdapterViewId(id=Root(id=3, navigationId=...))"
    std::string toString() const override;

  private:
    ViewId id_;
    // Every widget id hashes through its screen's: the screen's text is hashed once.
    std::int32_t hash_;
};

// A widget's id: the screen that hosts it and a number unique in the application.
class WidgetId final : public Id {
  public:
    WidgetId(AdapterViewId hostId, std::int64_t number)
        : hostId_(std::move(hostId)), number_(number) {}
    const AdapterViewId& hostId() const { return hostId_; }
    std::int64_t number() const { return number_; }

    bool equals(const Id& other) const override;
    std::int32_t hashCode() const override;
    // The number alone: "7".
    std::string toString() const override;

  private:
    AdapterViewId hostId_;
    std::int64_t number_;
};

}  // namespace orvane::view

// Hashed containers of ids use the ids' own hash.
template <>
struct std::hash<orvane::view::IdRef> {
    std::size_t operator()(const orvane::view::IdRef& id) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(id.hashCode()));
    }
};
