/*
 * Stores a recorder's attribute headers and locations in an encrypted SQLite file and reads them
 * back as JSON groups. A header goes in first: its row id becomes activeAttributesID, which is
 * then written into the locations inserted after it. Reading runs the other way, from a header's
 * row id to the locations that carry it, and raises lastReadLocationID, the mark a sender later
 * hands to deleteRead. RecorderCache logs write failures and carries on, while the insert and
 * delete functions of the two tables let exceptions out to their caller. The tables must be
 * created before the first write.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderDatabase.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <cmath>
#include <system_error>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrettyJSON.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"

namespace VeltraMobileClient {

namespace {

// Letters, digits, "-" and "_" stand; every other byte (a separator, a dot) becomes "%XX", so
// the name holds neither "/" nor "..".
std::string escapedFileName(const std::string& id) {
    std::string name;
    // Unsigned, so that a byte of 0x80 or above, as in UTF-8 text, formats as two hex digits and
    // not as a negative number.
    for (const unsigned char c : id) {
        if (isASCIIAlphanumeric(c) || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            // "%" is escaped as well, which keeps names distinct: "a/b" gives "a%2Fb", while an id
            // that is already "a%2Fb" gives "a%252Fb".
            name += fmt::format("%{:02X}", c);
        }
    }
    return name;
}

std::string numberText(double value) {
    // JSON has no NaN or infinity. Written as they are, they would make the whole array
    // unparsable, and locations() would replace the row with an empty array.
    if (!std::isfinite(value))
        return "0";
    // Whole numbers print without fraction or exponent, so 52.0 gives "52". The bound keeps the
    // cast within int64 range and lies below 2^53, where a double still holds every integer
    // exactly.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return fmt::format("{}", static_cast<std::int64_t>(value));
    // The default format is the shortest text that reads back as the same double: 13.4 stays
    // "13.4".
    return fmt::format("{}", value);
}

}  // namespace

RecorderDatabase::RecorderDatabase(const std::string& id) : path_(fileURL(id)) {
    // SQLite creates a missing file but not a missing directory, so this has to come before the
    // open.
    std::filesystem::create_directories(path_.parent_path());
    using Flag = VKTSQLiteConnection::OpenFlag;
    connection_ = VKTSQLiteConnection::encrypted(path_, namePrefix + id,
                                                 {Flag::create, Flag::readwrite, Flag::fullMutex});
}

RecorderDatabase::~RecorderDatabase() {
    removeFile();
}

// The id "a/b" gives "__location_recorder_a%2Fb.db" inside the folder under the caches directory.
std::filesystem::path RecorderDatabase::fileURL(const std::string& id) {
    return ApplicationHome::cachesDirectory() / folder / (namePrefix + escapedFileName(id) + ".db");
}

void RecorderDatabase::removeFile() {
    // The connection doubles as the mark that the file still has to be removed, which is what
    // makes a second call, or the destructor after a call, do nothing.
    if (!connection_)
        return;
    // Dropped before the files are deleted. From here on connection() is null, which the cache and
    // the sender test before they touch the database.
    connection_.reset();
    // The destructor comes through here too, and an exception leaving it would end the process, so
    // a failed removal is only logged.
    try {
        VKTSQLiteConnection::removeDatabaseFiles(path_);
    } catch (const std::exception& error) {
        VKTLogWarning([&] {
            return std::string("LocationRecorder: Failed removing database: ") + error.what();
        });
    }
}

void RecorderAttributes::insert(RecorderDatabase& database, const std::string& header) {
    auto statement =
        database.connection()->prepare("INSERT INTO Attributes (AttributesString) VALUES (?);");
    // Parameters count from 1, whereas the columns read further down count from 0.
    statement->bind(header, 1);
    statement->step();
    // The connection remembers only its latest insert, so the id is taken before a location insert
    // can replace it. It is also the last step: when the insert throws, the former active id
    // stays.
    database.activeAttributesID = database.connection()->lastInsertRowId();
}

// An error midway is logged and the ids gathered until then are returned, so the list can be
// partial or empty.
std::vector<std::int64_t> RecorderAttributes::rowIDs(RecorderDatabase& database) {
    std::vector<std::int64_t> ids;
    try {
        auto statement = database.connection()->prepare("SELECT ROWID FROM Attributes;");
        while (statement->step())
            ids.push_back(statement->column<std::int64_t>(0));
    } catch (const std::exception& error) {
        VKTLogWarning([&] {
            return std::string("LocationRecorder: Couldn't read attributes. Error: ") +
                   error.what();
        });
    }
    return ids;
}

std::optional<std::string> RecorderAttributes::header(RecorderDatabase& database, std::int64_t id) {
    try {
        // "*" covers declared columns only, not ROWID, so column 0 is AttributesString. The id is
        // an integer and can be formatted into the text without quoting.
        auto statement = database.connection()->prepare(
            fmt::format("SELECT * FROM Attributes WHERE ROWID = {};", id));
        // A missing row and a NULL text both come out as no header.
        if (statement->step())
            return statement->column<std::optional<std::string>>(0);
    } catch (const std::exception& error) {
        VKTLogWarning([&] {
            return fmt::format("LocationRecorder: Couldn't read attributes for id: {}. Error: {}",
                               id, error.what());
        });
    }
    return std::nullopt;
}

// Strictly below, because new locations still point at the active header: with activeID 3, rows 1
// and 2 go and 3 stays. With 0, before any header was stored, nothing matches.
void RecorderAttributes::deleteInactive(RecorderDatabase& database, std::int64_t activeID) {
    database.connection()->exec(fmt::format("DELETE FROM Attributes WHERE ROWID < {};", activeID));
}

void RecorderLocation::insert(RecorderDatabase& database, const std::string& values) {
    auto statement = database.connection()->prepare(
        "INSERT INTO Location (LocString, LocAttributes) VALUES (?, ?);");
    statement->bind(values, 1);
    // Ties the row to the header stored last. Until there is one the id is 0, which matches no
    // header row, so a header has to be written before locations.
    statement->bind(database.activeAttributesID, 2);
    statement->step();
}

std::vector<boost::json::value> RecorderLocation::locations(RecorderDatabase& database,
                                                            std::int64_t attributesID) {
    std::vector<boost::json::value> read;
    try {
        auto statement = database.connection()->prepare(fmt::format(
            "SELECT ROWID, LocString FROM Location WHERE LocAttributes = {};", attributesID));
        while (statement->step()) {
            // One mark serves all headers, whose locations are read one header after another,
            // hence the maximum: at 7, reading row 5 leaves it at 7. It moves before the text is
            // checked, so rows with NULL or malformed text count as read too.
            database.lastReadLocationID =
                std::max(database.lastReadLocationID, statement->column<std::int64_t>(0));
            const auto text = statement->column<std::optional<std::string>>(1);
            if (!text)
                continue;
            boost::system::error_code ec;
            auto parsed = boost::json::parse(*text, ec);
            // Only an array made up of numbers passes. Text such as [1, "x"] or a cut-off array is
            // replaced by an empty array, so the row keeps its place in the result and the batch
            // stays well formed.
            bool numbers = !ec && parsed.is_array();
            if (numbers) {
                for (const auto& element : parsed.as_array())
                    numbers = numbers && element.is_number();
            }
            read.push_back(numbers ? std::move(parsed) : boost::json::array());
        }
    } catch (const std::exception& error) {
        VKTLogWarning([&] {
            return std::string("LocationRecorder: Couldn't read locations. Error: ") + error.what();
        });
    }
    return read;
}

// Inclusive, unlike deleteInactive, since the mark is the id of a row that was itself read.
void RecorderLocation::deleteRead(RecorderDatabase& database, std::int64_t lastReadID) {
    database.connection()->exec(fmt::format("DELETE FROM Location WHERE ROWID <= {};", lastReadID));
}

const std::vector<std::string>& RecorderCache::columns() {
    // Never destroyed: the recorder's queue may still write while the process exits.
    static const NoDestructor<std::vector<std::string>> names(
        std::vector<std::string>{"timestamp", "latitude", "longitude", "altitude", "accuracy",
                                 "altitudeAccuracy", "heading", "speed"});
    return *names;
}

std::string RecorderCache::locationText(const CLLocation& location) {
    const auto milliseconds =
        std::chrono::duration<double, std::milli>(location.timestamp.time_since_epoch()).count();
    // Same order as columns(): the stored array carries no names, so a reader can match values to
    // names by position only. Change both together.
    const double values[] = {std::round(milliseconds),
                             location.coordinate.latitude,
                             location.coordinate.longitude,
                             location.altitude,
                             location.horizontalAccuracy,
                             location.verticalAccuracy,
                             location.course,
                             location.speed};
    std::string text = "[";
    for (const double value : values) {
        // Longer than the opening bracket means a value is already there, so the separator goes
        // before each value but the first.
        if (text.size() > 1)
            text += ", ";
        text += numberText(value);
    }
    return text + "]";
}

void RecorderCache::createTables() {
    if (!database_ || !database_->connection())
        return;
    // A failure is logged and not passed on. The recorder can still be made, and later writes then
    // log errors of their own.
    try {
        database_->connection()->exec(
            "CREATE TABLE IF NOT EXISTS Attributes(AttributesString TEXT);");
        database_->connection()->exec(RecorderLocation::createStatement);
    } catch (const std::exception&) {
        VKTLogWarning("LocationRecorder: Couldn't create tables");
    }
}

void RecorderCache::writeHeader(const std::string& attributes) {
    boost::json::array names;
    for (const auto& name : columns())
        names.emplace_back(name);
    // The attributes stay one JSON string inside the header, even when their text is itself JSON.
    // The column names travel along so that the bare number arrays can be read.
    const auto header =
        prettyJSON(boost::json::object{{"attributes", attributes}, {"columns", std::move(names)}});
    // If this fails, activeAttributesID is unchanged and later locations join the previous header.
    if (database_ && database_->connection()) {
        try {
            RecorderAttributes::insert(*database_, header);
        } catch (const std::exception& error) {
            VKTLogWarning([&] {
                return fmt::format("LocationRecorder: Couldn't write attributes: {}. Error: {}",
                                   header, error.what());
            });
        }
    }
    VKTLogDebug([&] { return "LocationRecorder: SQLiteCache got new header: " + header; });
}

void RecorderCache::add(const CLLocation& location) {
    const auto values = locationText(location);
    if (database_ && database_->connection()) {
        try {
            RecorderLocation::insert(*database_, values);
        } catch (const std::exception& error) {
            VKTLogWarning([&] {
                return fmt::format("LocationRecorder: Couldn't write location: {}. Error: {}",
                                   values, error.what());
            });
        }
    }
    // Logged whether or not the row was stored.
    VKTLogDebug([&] { return "LocationRecorder: SQLiteCache got new location: " + values; });
}

std::optional<boost::json::object> RecorderCache::locationsGroup(std::int64_t attributesID) {
    if (!database_ || !database_->connection())
        return std::nullopt;
    const auto text = RecorderAttributes::header(*database_, attributesID);
    if (!text)
        return std::nullopt;
    boost::system::error_code ec;
    auto header = boost::json::parse(*text, ec);
    // Leaves before locations() is called, so a header that can't be read does not move
    // lastReadLocationID.
    if (ec || !header.is_object())
        return std::nullopt;
    auto locations = RecorderLocation::locations(*database_, attributesID);
    // Usual for a header just written, and keeps groups without locations out of a batch.
    if (locations.empty())
        return std::nullopt;
    // The parsed header becomes the group, giving {"attributes": ..., "columns": [...],
    // "locations": [[...], [...]]}.
    auto group = std::move(header.as_object());
    group["locations"] = boost::json::array(locations.begin(), locations.end());
    return group;
}

}  // namespace VeltraMobileClient
