#include "Orvane/Host/NotificationHelper.h"

#include "Platform/Foundation/NoDestructor.h"

namespace orvane {

std::string NotificationHelper::Category::title() const {
    return identifier.starts_with("qy") ? identifier.substr(2) : identifier;
}

NotificationHelper::Configuration& NotificationHelper::Configuration::addCategory(
    Category category) {
    categories_.push_back(std::move(category));
    return *this;
}

const NotificationHelper::Configuration& NotificationHelper::DEFAULT_NOTIFICATION_CATEGORIES() {
    static const NoDestructor<Configuration> configuration([] {
        const auto action = [](std::string identifier, std::string icon, std::string title) {
            CategoryAction result;
            result.identifier = std::move(identifier);
            result.iconName = std::move(icon);
            result.title = std::move(title);
            return result;
        };
        const auto textInput = [](CategoryAction result) {
            result.textInputButtonTitle = "Send";
            result.type = "textInput";
            return result;
        };
        const CategoryAction reply =
            textInput(action("reply", "ic_menu_start_conversation", "Reply"));
        const CategoryAction post = textInput(action("post", "ic_menu_start_conversation", "Post"));
        Configuration defaults;
        defaults
            .addCategory({"qyApproval",
                          {action("approve", "ic_menu_mark", "Approve"),
                           action("reject", "ic_menu_close_clear_cancel", "Reject")}})
            .addCategory({"qyReply", {reply}})
            .addCategory({"qyPost", {post}})
            .addCategory({"qyPostReply", {post, reply}})
            .addCategory({"local", {}});
        return defaults;
    }());
    return *configuration;
}

}  // namespace orvane
