// veltra-demo-server: serves what the client needs on a loopback port until SIGINT or SIGTERM.
//
//   veltra-demo-server [--port N] [--bundle DIR] [--url-file FILE] [--record FILE]
//                      [--payment-env FILE] [--device-log-level LEVEL] [--tab-bar]
//                      [--provider URL] [--state FILE]
//
// Without --port it takes any free port. A client run keeps its session for the server it signed
// in to, so a fixed port lets it sign in again after a restart of the demo.
// Prints the application URL on standard output (and writes it to --url-file), writes the sample
// bundle pointing at itself into --bundle, and on the way out writes every request it served to
// --record, one JSON object a line. With --payment-env the portal takes a demo card payment, and
// FILE receives the client's environment for it (gateways, reader script, authority to trust),
// one NAME='value' a line for a shell to read. --device-log-level names the level of the log that
// the device-log check asks every device for (by default "ERROR"). With --tab-bar the bundle asks
// for the portal with a native tab bar and offline mode, whose offline indicator the portal turns
// on. With --provider the client signs in at that OpenID Connect provider instead (its endpoints
// "/auth", "/token", "/token/revocation" and "/me", as a certified provider from npm names them),
// and the server takes the access tokens that the provider's user info answers for. With --state
// the server keeps its sign-ins (anonymous operators, tokens) and browser sessions across its
// restarts: it starts with what FILE holds, when it exists, and replaces FILE on the way out.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "DemoServer/DemoServer.h"
#include "Platform/Foundation/AtomicFile.h"

namespace {

struct Options {
    int port = 0;
    std::optional<std::filesystem::path> bundle;
    std::optional<std::filesystem::path> urlFile;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> paymentEnvironment;
    std::optional<std::string> deviceLogLevel;
    bool tabBar = false;
    std::optional<std::string> provider;
    std::optional<std::filesystem::path> state;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--tab-bar") {
            options.tabBar = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const std::filesystem::path value = argv[++i];
        if (argument == "--port") {
            const std::string text = value.string();
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), options.port);
            if (error != std::errc() || end != text.data() + text.size() || options.port <= 0 ||
                options.port > 65535)
                return std::nullopt;
        } else if (argument == "--bundle") {
            options.bundle = value;
        } else if (argument == "--url-file") {
            options.urlFile = value;
        } else if (argument == "--record") {
            options.record = value;
        } else if (argument == "--payment-env") {
            options.paymentEnvironment = value;
        } else if (argument == "--device-log-level") {
            options.deviceLogLevel = value.string();
        } else if (argument == "--provider") {
            options.provider = value.string();
        } else if (argument == "--state") {
            options.state = value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The state of an earlier run, when there was one. A file that cannot be read or is no such
// state is said and left: the server starts with no sign-ins, and its exit replaces the file.
void restoreState(DemoServer& demo, const std::filesystem::path& path) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing))
        return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || !demo.restoreState(text.str())) {
        std::cerr << "veltra-demo-server: " << path.string()
                  << " holds no sign-ins of an earlier run; starting without them\n";
        return;
    }
    std::cout << "Demo server: kept the sign-ins of its earlier run (" << path.string() << ")"
              << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: veltra-demo-server [--port N] [--bundle DIR] [--url-file FILE] "
                     "[--record FILE] [--payment-env FILE] [--device-log-level LEVEL] "
                     "[--tab-bar] [--provider URL] [--state FILE]\n";
        return 2;
    }
    // Blocked before the server's threads start, so that only sigwait() below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::optional<DemoServer> made;
    try {
        made.emplace(options->port,
                     DemoServer::Features{.payments = options->paymentEnvironment.has_value(),
                                          .tabBar = options->tabBar,
                                          .provider = options->provider});
    } catch (const std::exception&) {
        std::cerr << "veltra-demo-server: cannot listen on 127.0.0.1:" << options->port
                  << " (another program uses the port)\n";
        return 1;
    }
    DemoServer& demo = *made;
    if (options->deviceLogLevel)
        demo.setDeviceLogLevel(*options->deviceLogLevel);
    if (options->state)
        restoreState(demo, *options->state);
    const std::string url = demo.applicationURL();
    if (options->bundle) {
        try {
            demo.writeBundle(VELTRA_DEMO_BUNDLE_SOURCE, *options->bundle);
        } catch (const std::exception& error) {
            std::cerr << "veltra-demo-server: " << error.what() << '\n';
            return 1;
        }
    }
    if (options->paymentEnvironment &&
        writeFileAtomically(*options->paymentEnvironment, demo.paymentEnvironment()) != 0) {
        std::cerr << "veltra-demo-server: cannot write " << options->paymentEnvironment->string()
                  << '\n';
        return 1;
    }
    // The bundle is complete before the URL announces the server.
    if (options->urlFile && writeFileAtomically(*options->urlFile, url + "\n") != 0) {
        std::cerr << "veltra-demo-server: cannot write " << options->urlFile->string() << '\n';
        return 1;
    }
    std::cout << url << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    if (options->state && writeFileAtomically(*options->state, demo.savedState()) != 0) {
        std::cerr << "veltra-demo-server: cannot write " << options->state->string() << '\n';
        return 1;
    }
    if (options->record && writeFileAtomically(*options->record, demo.requestLog()) != 0) {
        std::cerr << "veltra-demo-server: cannot write " << options->record->string() << '\n';
        return 1;
    }
    return 0;
}
