#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of callbacks run in the order they were added. Listeners added or removed while it runs
// take effect from the next Invoke.
template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    // Answers an id for RemoveListener.
    std::size_t AddListener(Listener listener) {
        listeners.push_back({++lastId, std::move(listener)});
        return lastId;
    }
    void RemoveListener(std::size_t id) {
        std::erase_if(listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    [[nodiscard]] std::size_t ListenerCount() const { return listeners.size(); }
    void Invoke(Args... args) const {
        auto copy = listeners;
        for (auto& e : copy)
            if (e.fn) e.fn(args...);
    }

private:
    struct Entry {
        std::size_t id;
        Listener fn;
    };
    std::vector<Entry> listeners;
    std::size_t lastId = 0;
};

}  // namespace engine
