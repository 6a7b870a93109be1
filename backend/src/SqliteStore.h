#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Sqlite.h"
#include "DialectTables.h"
#include "SqlStore.h"

namespace backend {

// Instantiated in SqliteTables.cpp beside its statements.
extern template class DialectTables<Connection>;

// The embedded store: one SQLite file in WAL mode. Reads come from a small pool of connections;
// every write goes through group commit on one writer connection.
class SqliteStore : public SqlStore<DialectTables<Connection>> {
public:
    struct Options {
        std::string path;
        bool fullSync = true;  // flush on every commit (survives power loss, not only a crash)
        // How long the writer waits after the first queued write for others to join its group.
        std::chrono::microseconds commitWindow{0};
        std::size_t maxGroup = 1024;
    };

    explicit SqliteStore(const Options& options);

private:
    // The writer connection with the schema brought up to date.
    static std::unique_ptr<Connection> OpenMigrated(const Options& options);
};

}  // namespace backend
