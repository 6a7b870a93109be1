// tessara-server: serve, publish content, or report the funnel.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "Funnel.h"
#include "GameServer.h"
#include "PostgresStore.h"
#include "Publisher.h"
#include "SqliteStore.h"

namespace {

// The type the standard lets a signal handler write; volatile makes the wait loop in main read it
// afresh.
volatile std::sig_atomic_t stopAsked = 0;

// Sets the flag and nothing more, since locking, printing or stopping the server is not allowed
// inside a signal handler.
void OnSignal(int) {
    stopAsked = 1;
}

std::unique_ptr<backend::Store> OpenStore(const backend::ServerSettings& s) {
    if (s.db.rfind("postgresql://", 0) == 0 || s.db.rfind("postgres://", 0) == 0) {
        backend::PostgresStore::Options options;
        options.uri = s.db;
        options.commitWindow = std::chrono::microseconds(s.commitWindowUs);
        return std::make_unique<backend::PostgresStore>(options);
    }
    backend::SqliteStore::Options options;
    options.path = s.db;
    options.fullSync = s.fullSync;
    options.commitWindow = std::chrono::microseconds(s.commitWindowUs);
    return std::make_unique<backend::SqliteStore>(options);
}

}  // namespace

int main(int argc, char** argv) {
    auto line = backend::ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::cerr << "tessara-server: " << line.error << "\n";
        // Exit code 2 marks a bad command line; failures while running return 1.
        return 2;
    }
    if (line.command == "help") {
        std::cout << backend::HelpText();
        return 0;
    }
    try {
        auto store = OpenStore(line.settings);
        if (line.command == "publish") {
            // The content is loaded completely before Publish is called, so a load that throws
            // publishes nothing.
            auto tables = backend::LoadContent(line.arguments[0]);
            for (const auto& c : store->Publish(tables))
                std::cout << c.name << ": version " << c.version << (c.changed ? " (changed)" : "") << "\n";
            return 0;
        }
        if (line.command == "report") {
            std::cout << backend::FunnelText(store->Funnel());
            return 0;
        }
        // The server works on *store, so it is declared after it and destroyed before it.
        backend::GameServer server(*store, line.settings,
                                   std::make_unique<backend::TestStoreReceiptVerifier>(line.settings.receiptKey));
        // Installed before Start, so a signal during startup is remembered and the wait loop ends
        // at once.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        if (line.settings.receiptKey.empty())
            std::cerr << "tessara-server: no receipt key set; purchases will be refused\n";
        // A negative result means listening failed; otherwise it is the port printed below, in
        // place of the configured one.
        int port = server.Start();
        if (port < 0) {
            std::cerr << "tessara-server: cannot listen on " << line.settings.host << ":" << line.settings.port << "\n";
            return 1;
        }
        std::cerr << "tessara-server: serving http://" << line.settings.host << ":" << port << "/tessara/\n";
        while (!stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Requests in flight finish (their writes commit) before the store closes.
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "tessara-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
