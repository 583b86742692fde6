#pragma once
// A parsed theme definition: design tokens by dotted key path, each a literal text or inherited
// from another token. Overrides replace the values of inherited tokens, never of literals.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/UIColor.h"

namespace boost::json {
class object;
}

class VeltraTheme {
  public:
    class Item {
      public:
        virtual ~Item() = default;
        virtual std::string value() const { return {}; }
        virtual std::string description() const { return "<" + value() + ">"; }
    };

    class LiteralItem final : public Item {
      public:
        explicit LiteralItem(std::string literal) : literal_(std::move(literal)) {}
        std::string value() const override { return literal_; }

      private:
        std::string literal_;
    };

    class InheritedItem final : public Item {
      public:
        // The parent belongs to the same theme, which outlives its items.
        InheritedItem(const Item& parent, std::string parentPath)
            : parent_(&parent), parentPath_(std::move(parentPath)) {}
        std::string value() const override {
            return overwrittenValue_ ? *overwrittenValue_ : parent_->value();
        }
        std::string description() const override;
        const std::string& parentPath() const { return parentPath_; }
        const std::optional<std::string>& overwrittenValue() const { return overwrittenValue_; }
        void setOverwrittenValue(std::string value) { overwrittenValue_ = std::move(value); }

      private:
        const Item* parent_;
        std::string parentPath_;
        std::optional<std::string> overwrittenValue_;
    };

    using Items = std::map<std::string, std::unique_ptr<Item>>;

    // The five component paths a definition may set and overrides may change.
    static const std::vector<std::string>& componentTokenPaths();

    explicit VeltraTheme(Items items) : items_(std::move(items)) {}
    VeltraTheme(VeltraTheme&&) = default;
    VeltraTheme& operator=(VeltraTheme&&) = default;

    // The client library's packaged definition; stops the process when it cannot be read.
    static VeltraTheme makeBase();
    // Parses a definition given as JSON text; nothing when the text is not a JSON object.
    static std::optional<VeltraTheme> parse(std::string_view json);
    static VeltraTheme parse(const boost::json::object& definition);

    // Server and packaged overrides: a value a token cannot take (a colour path given text that
    // is no colour, a number path given text that is no number) is ignored with a warning, so the
    // base value stays.
    void applyOverrides(const boost::json::object& overrides);

    const Item* item(std::string_view keyPath) const;
    const Items& items() const { return items_; }
    std::string description() const;

    // Nothing when the path is missing or its value is no supported colour / number.
    std::optional<UIColor> color(std::string_view keyPath) const;
    std::optional<double> transparency(std::string_view keyPath) const;

    static std::optional<UIColor> colorFromText(std::string_view text);
    static std::optional<double> numberFromText(std::string_view text);
    static double luminance(std::string_view hexString);
    static UIColor adjustedColor(std::string_view foregroundHex, std::string_view backgroundHex);

  private:
    Items items_;
};
