#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace backend {

// A keyed table of at most maxKeys entries: when a new key comes to a full table, the entry used
// longest ago goes, so a flood of fresh keys pushes out only the idlest ones and never wipes the
// table. Not locked: its owner holds the lock.
template <class Value>
class RecentTable {
public:
    explicit RecentTable(std::size_t keyLimit) : maxKeys(keyLimit > 0 ? keyLimit : 1) {}

    // The key's entry, made with make() when it is absent; it becomes the most recent.
    template <class Make>
    Value& Touch(std::string_view key, Make make) {
        auto found = index.find(std::string(key));
        if (found != index.end()) {
            order.splice(order.begin(), order, found->second);
            return found->second->second;
        }
        if (order.size() >= maxKeys) {
            index.erase(order.back().first);
            order.pop_back();
        }
        order.emplace_front(std::string(key), make());
        index.emplace(order.front().first, order.begin());
        return order.front().second;
    }

    // The key's entry, which becomes the most recent, or null.
    [[nodiscard]] Value* Use(std::string_view key) {
        auto found = index.find(std::string(key));
        if (found == index.end()) return nullptr;
        order.splice(order.begin(), order, found->second);
        return &found->second->second;
    }

    // The key's entry without changing the order, or null.
    [[nodiscard]] const Value* Find(std::string_view key) const {
        auto found = index.find(std::string(key));
        return found == index.end() ? nullptr : &found->second->second;
    }

    [[nodiscard]] std::size_t Size() const { return order.size(); }

private:
    using Entries = std::list<std::pair<std::string, Value>>;
    std::size_t maxKeys;
    Entries order;  // most recent first
    std::unordered_map<std::string, typename Entries::iterator> index;
};

}  // namespace backend
