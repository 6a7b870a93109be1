/*
 * Each Start stores the original value before asking for a notch, and only a yes overwrites the
 * live one: the node's y position, with x kept, or the match value that Value() returns.
 */
#include "shell/SupportNotchScreen.h"

#include "engine/Node.h"
#include "shell/UIManager.h"

void SupportNotchScreenAnchoredPosition::Start() {
    orgAnchoredPosition = GetNode().AnchoredPosition();
    isNotchScreen = UIManager::IsNotchScreen();
    if (isNotchScreen) SetPosition();
}

void SupportNotchScreenAnchoredPosition::SetPosition() {
    GetNode().SetAnchoredPosition({GetNode().AnchoredPosition().x, yPosition});
}

void SupportNotchScreenCanvasScaler::Start() {
    orgMathWidthOrHeight = current;
    isNotchScreen = UIManager::IsNotchScreen();
    if (isNotchScreen) SetValue();
}

void SupportNotchScreenCanvasScaler::SetValue() {
    current = matchWidthOrHeight;
}
