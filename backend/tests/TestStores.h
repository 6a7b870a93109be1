#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Store.h"

namespace backendtest {

// Which store the tests run on: the embedded one, or PostgreSQL when the environment asks for it
// (TESSARA_TEST_STORE=postgresql); the test program then starts a throwaway cluster of its own.
[[nodiscard]] bool OnPostgres();
// The cluster's address of a fresh, empty database; empty when no cluster could be started.
[[nodiscard]] std::string FreshPostgresDatabase();
[[nodiscard]] std::unique_ptr<backend::Store> OpenPostgres(const std::string& uri);
// Every first column of a query, run on a PostgreSQL database.
[[nodiscard]] std::vector<std::string> PostgresTexts(const std::string& uri, const char* sql);

}  // namespace backendtest
