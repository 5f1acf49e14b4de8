// vt-devserver: a local stand-in for the training server, on loopback only.

#include "app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void usage() {
    std::fprintf(stderr, "usage: vt-devserver [--port N] [--seed N] [--data DIR] [--history-end YYYY-MM-DD] [--crowd N] [--verbose]\n");
}

}  // namespace

int main(int argc, char** argv) {
    vtdev::Options options;
#ifdef VT_DEVSERVER_DATA
    options.dataDir = VT_DEVSERVER_DATA;
#endif
    // The environment overrides the built-in directory, and a later --data overrides both. An
    // empty variable counts as unset.
    if (const char* env = std::getenv("VT_DEVSERVER_DATA"); env && *env) options.dataDir = env;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches none of the branches below and ends in the usage
        // message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--history-end" && hasValue) {
            int y = 0, m = 0, d = 0;
            if (std::sscanf(argv[++i], "%4d-%2d-%2d", &y, &m, &d) != 3 || y < 2011 || m < 1 || m > 12 || d < 1 || d > 31) {
                usage();
                return 2;
            }
            // Packed as yyyymmdd, so 2024-06-28 becomes 20240628.
            options.historyEnd = y * 10000 + m * 100 + d;
        } else if (arg == "--crowd" && hasValue) {
            options.crowd = std::atoi(argv[++i]);
            if (options.crowd < 0 || options.crowd > 50) {
                usage();
                return 2;
            }
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            usage();
            return 2;
        }
    }
    // 0 is allowed and means that the system picks a free port.
    if (options.port < 0 || options.port > 65535) {
        usage();
        return 2;
    }

    // Stop cleanly on SIGINT/SIGTERM: a thread waits for them instead of a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must happen before any thread starts, because new threads inherit the mask. A thread with
    // these signals unblocked could take one, and its default action would end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a socket the client has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<vtdev::App> app;
    try {
        app = std::make_unique<vtdev::App>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vt-devserver: %s\n", e.what());
        return 1;
    }
    vtdev::HttpServer server;
    app->install(server);
    const int port = options.port ? (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1)
                                  : server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "vt-devserver: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // Only known after binding, as the system may have chosen it.
    app->setPort(port);
    std::printf("listening on http://127.0.0.1:%d\n", port);
    // Output to a pipe is buffered, so without the flush a parent process waiting for this line
    // would not see it.
    std::fflush(stdout);

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        app->shutdown();
        server.stop();
    });
    // If listening fails, this thread is still waiting for a signal; destroying a joinable
    // std::thread would terminate the program.
    waiter.detach();
    const bool ok = server.listen_after_bind();
    return ok ? 0 : 1;
}
