#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Postgres.h"
#include "DialectTables.h"
#include "SqlStore.h"

namespace backend {

// Instantiated in PostgresTables.cpp beside its statements.
extern template class DialectTables<PgConnection>;

// The shared store: one PostgreSQL database that several server instances use at once. Same
// schema, same group commit and the same answers as the embedded store; migrations and version
// raises take locks so instances starting or publishing together do not trip over each other.
class PostgresStore : public SqlStore<DialectTables<PgConnection>> {
public:
    struct Options {
        std::string uri;  // postgresql://...
        std::chrono::microseconds commitWindow{0};
        std::size_t maxGroup = 1024;
    };

    explicit PostgresStore(const Options& options);

private:
    // The writer connection with the schema brought up to date.
    static std::unique_ptr<PgConnection> OpenMigrated(const Options& options);
};

}  // namespace backend
