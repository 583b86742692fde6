/*
 * Models the JSON bodies that answer listing and adding followers as plain value structs. Beside
 * its data members each struct has a constexpr describe(), which names the record and ties JSON
 * fields to members; a new member has to be added there too, or it counts in equality without
 * being part of the description. The enclosing records reach their nested ones through the element
 * type of a vector. Adding followers has two shapes: a case answers with an object that wraps the
 * results, an object with entries of an array.
 */
#pragma once
// Answers of the follower operations of cases and objects.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/ErrorResponse.h"

namespace orvane {

// The body of GET /cases/{ID}/followers and GET /objects/{ID}/followers.
struct ZTFollowersGetResponse {
    struct Person {
        std::string id;
        std::string name;
        // The image and the email are optional and not marked Required, in contrast to id and
        // name.
        std::optional<std::string> image;
        std::optional<std::string> email;

        bool operator==(const Person&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            // Where field takes two strings, the second is the JSON key, so the member id is read
            // and written as "ID".
            return record<Person>("com.veltra.nzt.response.ZTFollowersGetResponse.Person", "Person",
                                  field("id", "ID", &Person::id, Required),
                                  field("name", &Person::name, Required),
                                  field("image", &Person::image), field("email", &Person::email));
        }
    };

    std::vector<Person> followers;

    bool operator==(const ZTFollowersGetResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTFollowersGetResponse>(
            "com.veltra.nzt.response.ZTFollowersGetResponse", "ZTFollowersGetResponse",
            field("followers", &ZTFollowersGetResponse::followers));
    }
};

// The body of POST /cases/{ID}/followers.
struct ZTFollowersPostResponse {
    struct AddFollowerResult {
        std::string id;
        std::string status;
        // The error sits in the single result, so one body can report success for one follower and
        // failure for another.
        std::optional<ZTErrorResponse> error;

        bool operator==(const AddFollowerResult&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<AddFollowerResult>(
                "com.veltra.nzt.response.ZTFollowersPostResponse.AddFollowerResult",
                "AddFollowerResult", field("id", "ID", &AddFollowerResult::id, Required),
                field("status", &AddFollowerResult::status, Required),
                field("error", &AddFollowerResult::error));
        }
    };

    std::vector<AddFollowerResult> results;

    bool operator==(const ZTFollowersPostResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTFollowersPostResponse>("com.veltra.nzt.response.ZTFollowersPostResponse",
                                               "ZTFollowersPostResponse",
                                               field("results", &ZTFollowersPostResponse::results));
    }
};

// One entry of the bare array answering POST /objects/{ID}/followers.
struct ZTAddObjectFollowerResponse {
    std::string id;
    std::string status;
    // This is a ZTMessageResponse, while AddFollowerResult holds a ZTErrorResponse; the two result
    // types share their other fields but can't stand in for each other.
    std::optional<ZTMessageResponse> error;

    bool operator==(const ZTAddObjectFollowerResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTAddObjectFollowerResponse>(
            "com.veltra.nzt.response.ZTAddObjectFollowerResponse", "ZTAddObjectFollowerResponse",
            field("id", "ID", &ZTAddObjectFollowerResponse::id, Required),
            field("status", &ZTAddObjectFollowerResponse::status, Required),
            field("error", &ZTAddObjectFollowerResponse::error));
    }
};

}  // namespace orvane
