#pragma once

#include <any>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// One element of an event's data. It remembers the exact type it was made from, so the bus can
// insist on the declared type: objects travel as plain pointers, and a pointer to an object of a
// derived class does not pass as its base, even when sent through a base pointer.
//
//   GameEventManager::Instance().SendEvent("PackSelected", {EventArg(pack)});   // a game object
//   GameEventManager::Instance().SendEvent("ScreenShow", {EventArg("main")});  // std::string
//
// A game object's class is the game's business: the bus only checks that the element is one
// (EventObject), and the receiver asks for its own class with Object<T>().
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
                object = std::is_class_v<P> && !std::is_const_v<std::remove_pointer_t<V>>;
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
    // A non-null, non-const pointer to an object of exactly its declared class.
    [[nodiscard]] bool IsObject() const { return object && exact; }
    // The object when the element is exactly a T*, else null.
    template <class T>
    [[nodiscard]] T* Object() const {
        return Is<T*>() ? Get<T*>() : nullptr;
    }

private:
    std::any store;
    const std::type_info* type = &typeid(void);
    bool exact = true;
    bool object = false;
};

// The declared type of an event element that carries a game object (see EventArg).
struct EventObject {};

using EventData = std::vector<EventArg>;
