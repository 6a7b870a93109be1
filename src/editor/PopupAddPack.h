#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Object.h"

class EditorPackData;
namespace engine {
class InputField;
class Node;
}  // namespace engine

// The editor's "add pack" popup: a name field, OK and Cancel. "12" makes an empty pack 12;
// "12.3" makes pack 12 as a copy of pack 3. Hidden when created.
class PopupAddPack : public engine::Behaviour {
public:
    std::function<void()> onConfirm;
    engine::Weak<engine::InputField> packNameInputField;
    // Where the new pack goes.
    EditorPackData* packs = nullptr;

    static PopupAddPack& Build(engine::Node& parent);

    void Open();
    void OnEventConfirm();
    void OnEventCancel();
    void Awake() override;
};
