/*
 * Puts a count dot on a button and keeps it in step with a number asked for through a callback.
 * Attach builds the nodes and calls Refresh; afterwards Update calls it at each poll. At zero
 * Refresh switches off the dot and not the holder that carries this component, so polling can
 * bring it back.
 */
#include "shell/CountBadge.h"

#include <string>

#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "shell/UiBuild.h"

CountBadge& CountBadge::Attach(engine::Node& button, std::function<int()> count) {
    // A 200 by 100 button gives {100, 50}, so the dot goes to {77, 27}, half its own size in from
    // the corner.
    const engine::Vec2 half = button.Size() * 0.5f;
    engine::Node& holder = button.CreateChild("Badge");
    holder.SetDecoration(true);  // on its button's corner, over the icon, by design
    auto& badge = holder.AddComponent<CountBadge>();
    badge.counter = std::move(count);
    engine::Node& dot =
        UiBuild::Place(holder.CreateChild("Dot"), SIZE, {half.x - SIZE.x * 0.5f, half.y - SIZE.y * 0.5f});
    auto& image = dot.AddComponent<engine::Image>();
    image.SetSprite("dot");
    image.SetColor(UiBuild::DANGER);
    image.SetRaycastTarget(false);
    badge.dot = &dot;
    badge.label = &UiBuild::Label(dot, "", 26, SIZE, {0, 1}, UiBuild::TEXT_LIGHT, true);
    badge.label->SetWrap(false);
    // If shown stayed at 0, a first count of 0 would return early from Refresh and leave the dot
    // visible.
    badge.shown = -1;  // asked before the dot existed
    badge.Refresh();
    return badge;
}

bool CountBadge::Visible() const {
    const engine::Node* d = dot.Get();
    return d && d->ActiveInHierarchy();
}

void CountBadge::Update() {
    sincePoll += GetWorld() ? GetWorld()->GetClock().UnscaledDeltaTime() : 0.0f;
    if (sincePoll < POLL_SECONDS) return;
    Refresh();
}

void CountBadge::Refresh() {
    sincePoll = 0;
    const int count = counter ? counter() : 0;
    if (count == shown) return;
    shown = count;
    if (engine::Node* d = dot.Get()) d->SetActive(count > 0);
    if (engine::Text* t = label.Get())
        t->SetText(count > MAX_SHOWN ? std::to_string(MAX_SHOWN) + "+" : std::to_string(count));
}
