#pragma once

#include <string>

// Server addresses of the build. Both bases end in "/" so that a command's address is the base
// followed directly by its sub-address.
class GameSettings {
public:
    struct GameServerConfig {
        // The development server (setting "server_dev"); the --server address when one is given.
        [[nodiscard]] static std::string Dev();
        // The production server (setting "server_live"); the --server address when one is given.
        [[nodiscard]] static std::string Live();
        [[nodiscard]] static std::string Url() { return Live(); }
    };

    // The address given with --server (setting "server_url"); when set it replaces the address the
    // transport would pick. Empty when not given.
    [[nodiscard]] static std::string ServerUrlOverride();
};
