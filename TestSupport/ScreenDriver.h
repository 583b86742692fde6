#pragma once
// Drives a running program through its screen's command channel (the loopback page's JSON
// commands) as a script would: find views by accessibility identifier or visible text, tap,
// type, press keys, wait for a view, work the device's controls, take a picture. The program
// writes the screen's URL, token included, into "screen-url" in its home.

#include <boost/json.hpp>
#include <filesystem>
#include <optional>
#include <string>

class ScreenDriver {
  public:
    struct Answer {
        int status = 0;  // 0: no answer
        std::string body;
        // The body as JSON; null when it is not JSON.
        boost::json::value json() const;
        // The "error" text of a refused command.
        std::string error() const;
    };

    // From "http://127.0.0.1:PORT/?token=TOKEN".
    explicit ScreenDriver(const std::string& url);
    // The URL in `home`/screen-url (written before the program logs "The screen: open");
    // nothing when there is none.
    static std::optional<ScreenDriver> fromHome(const std::filesystem::path& home);

    Answer command(const boost::json::object& command) const;
    Answer tap(const boost::json::object& target) const;
    Answer tapText(const std::string& text) const { return tap({{"text", text}}); }
    Answer type(const std::string& text) const;
    Answer key(const std::string& key) const;
    // Until a view matching `target` is visible, at most `seconds`.
    Answer wait(boost::json::object target, double seconds = 30) const;
    Answer control(boost::json::object control) const;

    // Raw requests, for tests of the channel itself: `token` replaces the driver's (nothing:
    // none is sent).
    Answer post(const std::string& path, const std::string& body,
                const std::optional<std::string>& token) const;
    Answer get(const std::string& path, const std::optional<std::string>& token) const;
    const std::string& token() const { return token_; }
    int port() const { return port_; }

  private:
    int port_ = 0;
    std::string token_;
};
