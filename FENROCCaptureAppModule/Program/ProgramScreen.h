#pragma once
// The program's screen, started before the application: the loopback page (ScreenServer) that
// shows the key window, drawn again after it changes (at most 30 times a second, never while
// nothing changes) and after input, and that takes touches, keys, script commands and device
// controls (ScreenCommands). The device's clock and network are the screen's: sleeping moves the
// clock on, the network switch cuts URL loading's connections and turns the path monitors' path
// off, and on again.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

class ScreenCommands;
class ScreenServer;
class UIWindow;

class ProgramScreen {
  public:
    static constexpr const char* urlFileName = "screen-url";
    static constexpr auto frameInterval = std::chrono::milliseconds(1000 / 30);

    // "--screen-port PORT" among the arguments picks the port (default: a free one); nothing
    // when the value is not a port. Main thread.
    static std::optional<int> portArgument(int argc, char** argv);
    // Null when the port cannot be listened on. The URL is written (mode 0600: it carries the
    // token) to "screen-url" in the application home, and shown whole on the terminal when the
    // output is one; the log says the address without the token. `windowsAbove` names the
    // windows above the key window whose views the screen's tree lists too.
    static std::unique_ptr<ProgramScreen> start(
        int port, std::function<std::vector<std::shared_ptr<UIWindow>>()> windowsAbove = {});
    ~ProgramScreen();

    const std::string& url() const { return url_; }

  private:
    struct Frames;
    ProgramScreen() = default;

    std::shared_ptr<ScreenServer> server_;
    std::shared_ptr<ScreenCommands> commands_;
    std::shared_ptr<Frames> frames_;
    std::string url_;
    ObservationToken launched_;
    ObservationToken terminating_;
};
