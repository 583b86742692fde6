#pragma once
// The host's registration of notification categories, and the categories the engine registers.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane {

class NotificationHelper {
  public:
    struct CategoryAction {
        std::string identifier;
        std::string iconName;
        std::string title;
        std::optional<std::string> textInputButtonTitle;
        std::optional<std::string> textInputPlaceholder;
        // Only "foreground" brings the application forward; the default is spelt as the server
        // and the host know it.
        std::optional<std::string> activationMode = "backgound";
        std::optional<std::string> type;  // "textInput": the action has a text field
        bool authenticationRequired = false;
        bool destructive = false;

        bool operator==(const CategoryAction&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<CategoryAction>(
                "CategoryAction", "CategoryAction",
                field("identifier", &CategoryAction::identifier),
                field("iconName", &CategoryAction::iconName),
                field("title", &CategoryAction::title),
                field("textInputButtonTitle", &CategoryAction::textInputButtonTitle),
                field("textInputPlaceholder", &CategoryAction::textInputPlaceholder),
                field("activationMode", &CategoryAction::activationMode),
                field("type", &CategoryAction::type),
                field("authenticationRequired", &CategoryAction::authenticationRequired),
                field("destructive", &CategoryAction::destructive));
        }
    };

    struct Category {
        std::string identifier;
        std::vector<CategoryAction> actions;

        // The identifier without a leading "qy".
        std::string title() const;

        bool operator==(const Category&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Category>("Category", "Category",
                                    field("identifier", &Category::identifier),
                                    field("actions", &Category::actions));
        }
    };

    class Configuration {
      public:
        // Appends and returns this configuration, so calls chain.
        Configuration& addCategory(Category category);
        const std::vector<Category>& getCategories() const { return categories_; }

      private:
        std::vector<Category> categories_;
    };

    virtual ~NotificationHelper() = default;
    virtual void configure(const Configuration& conf) = 0;

    // The five categories every built application registers, made once.
    static const Configuration& DEFAULT_NOTIFICATION_CATEGORIES();
};

}  // namespace orvane
