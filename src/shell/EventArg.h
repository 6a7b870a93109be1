#pragma once

#include <any>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// One element of an event's data. It remembers the exact type it was made from, so the bus can
// insist on the declared type: objects travel as plain pointers (PackInfo*), and a pointer to an
// object of a derived class does not pass as its base, even when sent through a base pointer.
//
//   GameEventManager::Instance().SendEvent("PackSelected", {EventArg(pack)});   // PackInfo*
//   GameEventManager::Instance().SendEvent("ScreenShow", {EventArg("main")});  // std::string
class EventArg {
public:
    template <class T>
    EventArg(T value) {  // NOLINT: implicit on purpose, data lists read like the table
        using V = std::decay_t<T>;
        if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
            store = std::string(value);
            type = &typeid(std::string);
        } else {
            type = &typeid(V);
            if constexpr (std::is_pointer_v<V>) {
                using P = std::remove_cv_t<std::remove_pointer_t<V>>;
                if (value == nullptr) {
                    exact = false;  // a null object has no type of its own
                } else if constexpr (std::is_polymorphic_v<P>) {
                    exact = typeid(*value) == typeid(P);
                }
            }
            store = std::move(value);
        }
    }

    [[nodiscard]] const std::type_info& Type() const { return *type; }
    // True when the value is exactly of the declared type T.
    template <class T>
    [[nodiscard]] bool Is() const {
        return exact && *type == typeid(T);
    }
    // The value as T; a default T when it is something else.
    template <class T>
    [[nodiscard]] T Get() const {
        if (const T* v = std::any_cast<T>(&store)) return *v;
        return T{};
    }
    [[nodiscard]] bool ExactType() const { return exact; }

private:
    std::any store;
    const std::type_info* type = &typeid(void);
    bool exact = true;
};

using EventData = std::vector<EventArg>;
