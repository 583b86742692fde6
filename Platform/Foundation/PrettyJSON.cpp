/*
 * Walks a Boost.JSON value recursively, appending to one string that all levels share. Objects and
 * arrays are laid out here, while strings go through appendJSONString and the remaining scalars
 * through Boost's serialiser. The call stack grows with the nesting of the value.
 */
#include "Platform/Foundation/PrettyJSON.h"

#include <boost/json.hpp>

#include "Platform/Foundation/JSONString.h"

namespace {

void appendIndent(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void appendPretty(std::string& out, const boost::json::value& value, int depth) {
    switch (value.kind()) {
        case boost::json::kind::object: {
            const auto& object = value.get_object();
            // Handled apart because the path below would put a line break between the braces.
            if (object.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& member : object) {
                // The comma goes before each member but the first, so none trails the last.
                if (!first)
                    out.push_back(',');
                first = false;
                // Members sit one level deeper than their closing bracket: for {"a":[1]} at depth
                // 0, "a" follows two spaces, 1 follows four, ] follows two and } stands at the
                // margin.
                appendIndent(out, depth + 1);
                appendJSONString(out, member.key());
                out += " : ";
                appendPretty(out, member.value(), depth + 1);
            }
            appendIndent(out, depth);
            out.push_back('}');
            return;
        }
        case boost::json::kind::array: {
            const auto& array = value.get_array();
            if (array.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& element : array) {
                if (!first)
                    out.push_back(',');
                first = false;
                appendIndent(out, depth + 1);
                appendPretty(out, element, depth + 1);
            }
            appendIndent(out, depth);
            out.push_back(']');
            return;
        }
        case boost::json::kind::string:
            appendJSONString(out, value.get_string());
            return;
        // Null, booleans and numbers have no inner lines, so the compact form serves.
        default:
            out += boost::json::serialize(value);
            return;
    }
}

}  // namespace

std::string prettyJSON(const boost::json::value& value) {
    std::string out;
    appendPretty(out, value, 0);
    return out;
}
