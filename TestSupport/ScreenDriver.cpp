/*
 * Turns the driver's calls into HTTP requests to a loopback port and the replies into Answer
 * values. The constructor takes the port and token out of the screen's URL; tap, type, key, wait
 * and control add their "action" to a JSON object and hand it to command, which posts it with the
 * driver's token. A request that gets no reply does not throw: it comes back as status 0.
 */
#include "TestSupport/ScreenDriver.h"

#include <httplib.h>

#include <cstdlib>
#include <fstream>

namespace {

// Longer than the 30 seconds wait() asks for by default, so that such a command can still be
// answered.
constexpr auto answerLimit = std::chrono::seconds(60);

std::string withToken(const std::string& path, const std::optional<std::string>& token) {
    if (!token)
        return path;
    // "/command" becomes "/command?token=T", and "/a?b=1" becomes "/a?b=1&token=T". The token is
    // not escaped, and an empty one still sends "token=".
    return path + (path.find('?') == std::string::npos ? "?" : "&") + "token=" + *token;
}

ScreenDriver::Answer answerOf(const httplib::Result& result) {
    if (!result)
        return {};
    return {result->status, result->body};
}

}  // namespace

boost::json::value ScreenDriver::Answer::json() const {
    boost::system::error_code error;
    auto value = boost::json::parse(body, error);
    return error ? boost::json::value() : value;
}

std::string ScreenDriver::Answer::error() const {
    const auto value = json();
    // `text` points into `value`, which must stay alive until the string is copied.
    const auto* text = value.is_object() ? value.get_object().if_contains("error") : nullptr;
    return text && text->is_string() ? std::string(text->get_string()) : std::string();
}

ScreenDriver::ScreenDriver(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    // Any other URL leaves port 0 and an empty token.
    if (url.rfind(prefix, 0) != 0)
        return;
    port_ = std::atoi(url.c_str() + prefix.size());
    // The 6 skips "token=". With no terminator the length is huge, and substr cuts it at the end.
    if (const auto at = url.find("token="); at != std::string::npos)
        token_ = url.substr(at + 6, url.find_first_of("&\r\n", at) - at - 6);
}

std::optional<ScreenDriver> ScreenDriver::fromHome(const std::filesystem::path& home) {
    std::ifstream in(home / "screen-url");
    std::string url;
    if (!std::getline(in, url) || url.empty())
        return std::nullopt;
    return ScreenDriver(url);
}

ScreenDriver::Answer ScreenDriver::post(const std::string& path, const std::string& body,
                                        const std::optional<std::string>& token) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(answerLimit);
    return answerOf(client.Post(withToken(path, token), body, "application/json"));
}

ScreenDriver::Answer ScreenDriver::get(const std::string& path,
                                       const std::optional<std::string>& token) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(answerLimit);
    return answerOf(client.Get(withToken(path, token)));
}

ScreenDriver::Answer ScreenDriver::command(const boost::json::object& command) const {
    return post("/command", boost::json::serialize(command), token_);
}

ScreenDriver::Answer ScreenDriver::tap(const boost::json::object& target) const {
    // The copy leaves the caller's target alone; an "action" already in it is replaced.
    auto command = target;
    command["action"] = "tap";
    return this->command(command);
}

ScreenDriver::Answer ScreenDriver::type(const std::string& text) const {
    return command({{"action", "type"}, {"text", text}});
}

ScreenDriver::Answer ScreenDriver::key(const std::string& key) const {
    return command({{"action", "key"}, {"key", key}});
}

ScreenDriver::Answer ScreenDriver::wait(boost::json::object target, double seconds) const {
    target["action"] = "wait";
    target["seconds"] = seconds;
    return command(target);
}

ScreenDriver::Answer ScreenDriver::control(boost::json::object control) const {
    control["action"] = "control";
    return command(control);
}
