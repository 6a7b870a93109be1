/*
 * Drives one scene: it owns the root nodes, keeps a table of behaviours, runs their callbacks,
 * routes input to them and flattens the node tree into draw commands. Frame fixes the order:
 * input, updates, fixed steps, routines, tweens, then the queued destroys, so objects queued
 * during a frame still exist for its later stages. Callbacks may create or destroy objects, so the
 * loops over the behaviour table go by index, and a removed behaviour leaves a null slot instead
 * of shifting the others. Drawing and hit testing walk the same tree in opposite orders, so the
 * graphic drawn last is hit first.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectMask.h"
#include "engine/Text.h"
#include "engine/VisibilityGroup.h"

namespace engine {

World::World(Clock& c, int windowWidth, int windowHeight)
    : clock(c), canvas(windowWidth, windowHeight), routines(c) {}

World::~World() {
    // Done in the destructor's body, while the members that OnDestroy callbacks may use still
    // exist.
    Clear();
}

Node& World::CreateRoot(std::string name) {
    roots.push_back(std::make_unique<Node>(*this, std::move(name)));
    return *roots.back();
}

// Skips roots already marked for destruction, so a replacement of the same name is found while the
// old one awaits its end. Among equal names the earliest in the list wins.
Node* World::FindRoot(std::string_view name) const {
    for (const auto& r : roots)
        if (r->Name() == name && !r->IsDestroying()) return r.get();
    return nullptr;
}

Node* World::Find(std::string_view path) const {
    // "Menu/Panel/Title" finds the root "Menu" and hands "Panel/Title" to its Find. Without a
    // slash, substr takes the whole path and the root itself is the answer.
    auto slash = path.find('/');
    Node* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    return root->Find(path.substr(slash + 1));
}

void World::Clear() {
    clearing = true;
    // OnDestroy may make new roots; take them down too.
    for (int pass = 0; pass < 8 && !roots.empty(); ++pass) {
        // Moved out so that roots made by callbacks land in a fresh list and wait for the next
        // pass. The limit of eight passes ends the loop even if an OnDestroy makes a new root each
        // time.
        auto batch = std::move(roots);
        roots.clear();
        for (auto& r : batch) {
            if (!r->IsDestroying()) {
                r->MarkDestroying();
                r->UpdateActiveInHierarchy(true);
            }
        }
        // The whole batch hears OnDestroy before its nodes are freed by the clear below.
        for (auto& r : batch) SendDestroy(*r);
        batch.clear();
    }
    // These come after the trees, because the OnDestroy callbacks above may still have started
    // routines or tweens or queued destroys.
    routines.StopAll();
    tweens.KillAll();
    destroyNodes.clear();
    destroyComponents.clear();
    pendingStart.clear();
    focus.Reset();
    clearing = false;
}

// --- behaviour bookkeeping ---------------------------------------------------------------------

void World::Register(Behaviour& b) {
    // The slot number lets Unregister find the entry without a search; 0xffffffff marks a
    // behaviour that is not in the table.
    b.worldIndex = static_cast<std::uint32_t>(behaviours.size());
    behaviours.push_back(&b);
}

// Blanks the slot rather than erasing it, since an update loop may be walking the table;
// ProcessDestroys closes the holes later. On a second call the index lies outside the table, so
// the hole count is not raised twice.
void World::Unregister(Behaviour& b) {
    if (b.worldIndex < behaviours.size() && behaviours[b.worldIndex] == &b) {
        behaviours[b.worldIndex] = nullptr;
        ++freeBehaviourSlots;
    }
    b.worldIndex = 0xffffffffu;
    routines.StopAllOf(&b);
}

void World::NodeActivated(Node& n) {
    // Goes by index because Awake or OnEnable may add components and make the vector reallocate.
    // Components added that way are reached by this loop too.
    for (std::size_t i = 0; i < n.components.size(); ++i) {
        Component* c = n.components[i].get();
        if (c->Kind() == ComponentKind::Behaviour && !c->IsDestroying())
            BehaviourActivated(static_cast<Behaviour&>(*c));
        if (!n.activeInHierarchy) return;  // a callback switched it off again
    }
}

// Unlike NodeActivated, this does not skip components marked for destruction, so a behaviour on
// its way out still gets the OnDisable that pairs with its OnEnable.
void World::NodeDeactivated(Node& n) {
    for (std::size_t i = 0; i < n.components.size(); ++i) {
        Component* c = n.components[i].get();
        if (c->Kind() == ComponentKind::Behaviour) BehaviourDeactivated(static_cast<Behaviour&>(*c));
    }
}

void World::BehaviourActivated(Behaviour& b) {
    if (!b.awoken) {
        // Set before the call, so that Awake is not run again if it leads back here.
        b.awoken = true;
        b.Awake();
    }
    // Tested after Awake, which may have disabled or destroyed the behaviour or switched its node
    // off. A disabled behaviour therefore gets Awake but no OnEnable; enabledCalled keeps OnEnable
    // and OnDisable in pairs.
    if (!b.enabled || b.enabledCalled || b.IsDestroying() || !b.GetNode().ActiveInHierarchy()) return;
    b.enabledCalled = true;
    b.OnEnable();
    // Switching off and on before the first Start queues the behaviour twice; RunUpdates drops the
    // second entry.
    if (!b.started) pendingStart.emplace_back(&b);
}

void World::BehaviourDeactivated(Behaviour& b) {
    routines.StopAllOf(&b);
    if (!b.enabledCalled) return;
    b.enabledCalled = false;
    b.OnDisable();
}

// The entries are weak: a node that has gone with its parent before its turn reads as null and is
// skipped.
void World::QueueDestroy(Node& n) {
    destroyNodes.emplace_back(&n);
}
void World::QueueDestroy(Component& c) {
    destroyComponents.emplace_back(&c);
}

// Tells the subtree, children before their parent, and frees nothing itself.
void World::SendDestroy(Node& n) {
    for (std::size_t i = 0; i < n.children.size(); ++i) SendDestroy(*n.children[i]);
    for (std::size_t i = 0; i < n.components.size(); ++i) {
        Component* c = n.components[i].get();
        if (c->Kind() != ComponentKind::Behaviour) continue;
        auto& b = static_cast<Behaviour&>(*c);
        // Already unregistered, so its destruction has been handled; this keeps OnDestroy from
        // arriving twice.
        if (b.worldIndex == 0xffffffffu) continue;
        // A behaviour that never had its Awake gets no OnDestroy either.
        if (b.awoken) b.OnDestroy();
        Unregister(b);
    }
}

void World::DestroyNow(Node& n) {
    SendDestroy(n);
    auto& list = n.parent ? n.parent->children : roots;
    // Searched for only after SendDestroy, whose callbacks may have changed the list and made an
    // earlier iterator invalid. Erasing the owning pointer frees the node and its subtree.
    auto it = std::find_if(list.begin(), list.end(), [&n](const auto& p) { return p.get() == &n; });
    if (it != list.end()) list.erase(it);
}

void World::ProcessDestroys() {
    // OnDestroy may destroy more; keep going until nothing is queued.
    for (int guard = 0; guard < 64 && (!destroyNodes.empty() || !destroyComponents.empty()); ++guard) {
        // Moved out so that requests made by the callbacks go into a fresh queue for the next
        // round. After 64 rounds the rest stays queued for the next call.
        auto comps = std::move(destroyComponents);
        destroyComponents.clear();
        for (auto& w : comps) {
            Component* c = w.Get();
            if (!c) continue;
            Node& owner = c->GetNode();
            if (c->Kind() == ComponentKind::Behaviour) {
                auto& b = static_cast<Behaviour&>(*c);
                if (b.worldIndex != 0xffffffffu) {
                    if (b.awoken) b.OnDestroy();
                    Unregister(b);
                }
            }
            owner.RemoveDestroyedComponents();
        }
        auto nodes = std::move(destroyNodes);
        destroyNodes.clear();
        for (auto& w : nodes)
            if (Node* n = w.Get()) DestroyNow(*n);
    }
    // Closes the holes only when there are more than 64 and they exceed a quarter of the table: of
    // 300 slots, 76 holes trigger it and 75 do not. Entries move, so this must not happen inside a
    // loop over the table; Frame gets here after its loops are done. Survivors take their new slot
    // numbers, which Unregister relies on.
    if (freeBehaviourSlots > 64 && freeBehaviourSlots * 4 > behaviours.size()) {
        std::erase(behaviours, nullptr);
        for (std::size_t i = 0; i < behaviours.size(); ++i)
            behaviours[i]->worldIndex = static_cast<std::uint32_t>(i);
        freeBehaviourSlots = 0;
    }
}

// --- frame ---------------------------------------------------------------------------------------

void World::QueueInput(InputEvent event) {
    inputQueue.push_back(std::move(event));
}

void World::Frame() {
    ProcessInput();
    RunUpdates();
    RunFixedSteps();
    RunRoutines();
    RunTweens();
    ProcessDestroys();
}

void World::ProcessInput() {
    input.BeginFrame();
    // Events queued by a handler from here on wait for the next frame. Swapping also lets the two
    // vectors keep their storage.
    inputWork.swap(inputQueue);
    for (std::size_t i = 0; i < inputWork.size(); ++i) {
        const InputEvent& e = inputWork[i];
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                HandlePointerDown(e);
                break;
            case InputEvent::Type::PointerMove:
                // Several moves of one pointer in a row count as one (the last).
                if (i + 1 < inputWork.size() && inputWork[i + 1].type == InputEvent::Type::PointerMove &&
                    inputWork[i + 1].pointerId == e.pointerId)
                    break;
                // The delta is taken from the last position handled, so the skipped moves are
                // included: from x 5, moves to 10, 14 and 20 give one delta of 15.
                HandlePointerMove(e);
                break;
            case InputEvent::Type::PointerUp:
                HandlePointerUp(e);
                break;
            case InputEvent::Type::Scroll:
                HandleScroll(e);
                break;
            case InputEvent::Type::KeyDown:
                // A focused text field owns the keys: none of them reaches the buttons, the board
                // or any other listener (the back key still does).
                if (InputField* f = focus.Get(); f && e.key != Key::Back) {
                    if (e.key == Key::Backspace) f->Backspace();
                    if (e.key == Key::Enter) f->Submit();
                    break;
                }
                // One bit per key, so a key pressed twice in a frame counts once. The shift needs
                // key values below 32.
                input.keysThisFrame |= 1u << static_cast<unsigned>(e.key);
                break;
            case InputEvent::Type::TextInput:
                input.textThisFrame = true;
                if (InputField* f = focus.Get()) f->TypeText(e.text);
                break;
        }
    }
    inputWork.clear();
}

void World::RunUpdates() {
    ++updatePass;
    // The size is read anew on each turn, so a behaviour enabled by another's Start is started in
    // this same pass.
    for (std::size_t i = 0; i < pendingStart.size(); ++i) {
        Behaviour* b = pendingStart[i].Get();
        // Skips entries that are gone, already started or switched off again. The last kind is
        // queued anew at its next OnEnable.
        if (!b || b->started || !b->enabledCalled) continue;
        b->started = true;
        b->Start();
    }
    pendingStart.clear();
    // Fixed before the loop: behaviours registered during an Update wait for a later pass. Each
    // slot is still read at its turn, as an earlier Update may have blanked it.
    const std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours[i];
        if (b && b->started && b->enabledCalled) b->Update();
    }
}

void World::RunFixedSteps() {
    // A frame may hold no step or several. Each runs the FixedUpdates first and then the routines,
    // and counts the table again to take in newcomers.
    while (clock.TakeFixedStep()) {
        const std::size_t n = behaviours.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours[i];
            if (b && b->started && b->enabledCalled) b->FixedUpdate();
        }
        routines.RunFixedStep(clock.FixedStepCount());
    }
    clock.EndFixedSteps();
}

void World::RunRoutines() {
    routines.RunFrame(clock.FrameCount());
}

void World::RunTweens() {
    // Both times are passed on because SetUnscaled lets a tween choose between them.
    tweens.Step(clock.DeltaTime(), clock.UnscaledDeltaTime());
}

void World::AppPause() {
    // Repeated calls are ignored until AppResume, so pauses and resumes alternate.
    if (paused) return;
    paused = true;
    const std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours[i]; b && b->enabledCalled) b->OnAppPause();
}

void World::AppResume() {
    if (!paused) return;
    paused = false;
    const std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours[i]; b && b->enabledCalled) b->OnAppResume();
}

void World::SetFocus(InputField* field) {
    InputField* old = focus.Get();
    if (old == field) return;
    // Stored before the old field is told, so code run by Unfocus already sees the new focus.
    focus = field;
    if (old) old->Unfocus();
}

// --- pointer dispatch ----------------------------------------------------------------------------

namespace {

// Calls f on the node's active behaviours. Each is tested just before its call, so one disabled by
// its neighbour is left out. The list is held by reference, so the node has to outlive the calls.
template <class F>
void ForBehaviours(Node& n, F&& f) {
    const auto& comps = n.Components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->Kind() != ComponentKind::Behaviour || c->IsDestroying()) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (b->IsActiveAndEnabled()) f(*b);
    }
}

PointerEvent MakeEvent(const Input::Pointer& p, Vec2 delta) {
    PointerEvent ev;
    ev.pointerId = p.id;
    ev.position = p.position;
    ev.delta = delta;
    ev.pressPosition = p.pressPosition;
    ev.dragging = p.dragging;
    ev.eligibleForClick = p.eligibleForClick;
    return ev;
}

}  // namespace

// Callers ask this after HitTest, so a subtree that is not interactable still covers what lies
// beneath it.
bool World::ReceivesEvents(const Node& n) const {
    for (const Node* a = &n; a; a = a->Parent()) {
        for (const auto& c : a->Components())
            if (c->Kind() == ComponentKind::VisibilityGroup &&
                !static_cast<const VisibilityGroup&>(*c).Interactable())
                return false;
    }
    return true;
}

const Node* World::HitTestNode(const Node& n, Vec2 screen) const {
    if (!n.ActiveInHierarchy()) return nullptr;
    bool masked = false;
    for (const auto& c : n.Components()) {
        // Only BlocksInput counts here, not alpha: a fully transparent group that blocks input
        // still catches the pointer.
        if (c->Kind() == ComponentKind::VisibilityGroup &&
            !static_cast<const VisibilityGroup&>(*c).BlocksInput())
            return nullptr;
        if (c->Kind() == ComponentKind::RectMask && static_cast<const RectMask&>(*c).Enabled()) masked = true;
    }
    // A point outside the mask rules out the children too, even those reaching beyond the
    // rectangle.
    if (masked && !n.ContainsScreenPoint(screen)) return nullptr;
    // Last child first and the node's own graphics after the children, the reverse of BuildNode's
    // order.
    for (std::size_t i = n.ChildCount(); i-- > 0;)
        if (const Node* hit = HitTestNode(n.Child(i), screen)) return hit;
    for (const auto& c : n.Components()) {
        if (c->Kind() != ComponentKind::Graphic) continue;
        const auto& g = static_cast<const Graphic&>(*c);
        if (g.Enabled() && g.RaycastTarget() && n.ContainsScreenPoint(screen)) return &n;
    }
    return nullptr;
}

Node* World::HitTest(Vec2 screen) const {
    for (std::size_t i = roots.size(); i-- > 0;)
        if (const Node* hit = HitTestNode(*roots[i], screen)) return const_cast<Node*>(hit);
    return nullptr;
}

// Sends exits from the old node upward until an ancestor shared with the new one, then enters from
// the new node up to it. Going from Panel/Ok to Panel/Cancel, Ok hears the exit and Cancel the
// enter; Panel hears neither.
void World::UpdateHover(Input::Pointer& p, Node* hit) {
    Node* old = p.hovered.Get();
    if (old == hit) return;
    PointerEvent ev = MakeEvent(p, {});
    Node* common = nullptr;
    for (Node* n = old; n; n = n->Parent()) {
        if (hit && hit->IsDescendantOf(*n)) {
            common = n;
            break;
        }
        ForBehaviours(*n, [&](Behaviour& b) { b.OnPointerExit(ev); });
    }
    p.hovered = hit;
    // Exits were sent without this test, so a behaviour whose group was made non-interactable
    // under the pointer still hears that it left.
    if (!hit || !ReceivesEvents(*hit)) return;
    for (Node* n = hit; n && n != common; n = n->Parent())
        ForBehaviours(*n, [&](Behaviour& b) { b.OnPointerEnter(ev); });
}

void World::HandlePointerDown(const InputEvent& e) {
    Input::Pointer& p = input.Touch(e.pointerId);
    p.down = true;
    p.position = p.pressPosition = e.position;
    p.dragging = false;
    p.eligibleForClick = true;
    p.dragClaimed = false;
    p.pressOrigin.Reset();
    p.pressTarget.Reset();
    p.dragTarget.Reset();
    input.pressedThisFrame = true;
    input.lastPosition = e.position;
    // The press is recorded even while input is disabled; only the dispatch to nodes is held back.
    // With no press target set, the matching release cannot click.
    if (!inputEnabled) return;

    Node* hit = HitTest(e.position);
    UpdateHover(p, hit);
    if (InputField* f = focus.Get(); f && !(hit && hit->IsDescendantOf(f->GetNode()))) f->Unfocus();
    if (!hit || !ReceivesEvents(*hit)) return;
    // The origin is the node that was hit, where the search for a drag taker starts; the press
    // target is the node at or above it that claims the press, and it gets the up and the click.
    p.pressOrigin = hit;
    PointerEvent ev = MakeEvent(p, {});
    for (Node* n = hit; n; n = n->Parent()) {
        bool claimed = false;
        Weak<Node> guard(n);
        // The call stands left of the ||, so a claim by one behaviour does not keep the event from
        // the others on the node.
        ForBehaviours(*n, [&](Behaviour& b) { claimed = b.OnPointerDown(ev) || claimed; });
        // If a callback destroyed the node, its parent can no longer be read.
        if (!guard) break;
        if (claimed) {
            p.pressTarget = n;
            break;
        }
    }
}

void World::HandlePointerMove(const InputEvent& e) {
    Input::Pointer& p = input.Touch(e.pointerId);
    Vec2 delta = e.position - p.position;
    p.position = e.position;
    input.lastPosition = e.position;
    if (!inputEnabled) return;
    // A pointer with a negative id keeps its hover while pressed; the others update it on each
    // move.
    if (!p.down || e.pointerId >= 0) UpdateHover(p, HitTest(e.position));
    if (!p.down) return;
    if (!p.dragging) {
        // Measured from the press, not the last move, so small steps add up: with a threshold of
        // 10, the fourth step of 3 in one direction starts the drag. Moving back does not end it.
        if (Vec2::Distance(e.position, p.pressPosition) < dragThreshold) return;
        p.dragging = true;
    }
    if (!p.dragClaimed) {
        // Ask from the pressed node upward; asked again on later moves until someone takes it.
        PointerEvent ev = MakeEvent(p, e.position - p.pressPosition);
        // The offer's delta is the whole way from the press, so the taker makes up for the moves
        // before its claim. A behaviour that declines gets the growing total again, which must not
        // be summed.
        for (Node* n = p.pressOrigin.Get(); n; n = n->Parent()) {
            bool claimed = false;
            Weak<Node> guard(n);
            ForBehaviours(*n, [&](Behaviour& b) { claimed = b.OnDrag(ev) || claimed; });
            if (!guard) break;
            if (claimed) {
                p.dragClaimed = true;
                p.dragTarget = n;
                // A drag taken by another node cancels the click, as when a list scrolls under a
                // pressed button. A node that took both press and drag keeps it.
                if (p.pressTarget.Get() != n) p.eligibleForClick = false;
                break;
            }
        }
        return;
    }
    // If the taker is gone, the drag stays claimed and is not offered to others.
    if (Node* target = p.dragTarget.Get()) {
        PointerEvent ev = MakeEvent(p, delta);
        ForBehaviours(*target, [&](Behaviour& b) { b.OnDrag(ev); });
    }
}

void World::HandlePointerUp(const InputEvent& e) {
    Input::Pointer& p = input.Touch(e.pointerId);
    Vec2 delta = e.position - p.position;
    p.position = e.position;
    input.releasedThisFrame = true;
    input.lastPosition = e.position;
    if (inputEnabled) {
        PointerEvent ev = MakeEvent(p, delta);
        Node* target = p.pressTarget.Get();
        if (target) ForBehaviours(*target, [&](Behaviour& b) { b.OnPointerUp(ev); });
        // Fetched again, since OnPointerUp may have destroyed the node.
        target = p.pressTarget.Get();
        if (target && p.eligibleForClick) {
            // Tested afresh at the release point: letting go outside the pressed node is no click.
            Node* hit = HitTest(e.position);
            if (hit && hit->IsDescendantOf(*target) && ReceivesEvents(*hit))
                ForBehaviours(*target, [&](Behaviour& b) { b.OnPointerClick(ev); });
        }
        if (p.dragClaimed)
            if (Node* d = p.dragTarget.Get()) ForBehaviours(*d, [&](Behaviour& b) { b.OnEndDrag(ev); });
    }
    // Runs with input disabled too, so a press or drag does not outlast its release.
    p.down = false;
    p.dragging = false;
    p.dragClaimed = false;
    p.pressTarget.Reset();
    p.dragTarget.Reset();
    p.pressOrigin.Reset();
    if (e.pointerId >= 0) {
        if (inputEnabled) UpdateHover(p, nullptr);
        // Comes last because p refers to the record being dropped.
        input.Forget(e.pointerId);
    }
}

void World::HandleScroll(const InputEvent& e) {
    if (!inputEnabled) return;
    Node* hit = HitTest(e.position);
    if (!hit || !ReceivesEvents(*hit)) return;
    PointerEvent ev;
    ev.position = e.position;
    for (Node* n = hit; n; n = n->Parent()) {
        bool used = false;
        ForBehaviours(*n, [&](Behaviour& b) { used = b.OnScroll(e.scroll, ev) || used; });
        // The innermost node that uses the scroll ends the climb, so a list inside another does
        // not move both.
        if (used) break;
    }
}

// --- draw list -----------------------------------------------------------------------------------

namespace {

// Takes the extremes of four corners, since a flip or rotation can put any of them outermost. A 10
// by 10 square turned by 45 degrees gives a box about 14.1 wide.
RectF ScreenBounds(const Affine& toScreen, const RectF& r) {
    Vec2 p[4] = {toScreen.Apply(r.Min()), toScreen.Apply({r.x + r.width, r.y}), toScreen.Apply(r.Max()),
                 toScreen.Apply({r.x, r.y + r.height})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

RectF Intersect(const RectF& a, const RectF& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles apart give size zero, not a negative one: spans 0..10 and 20..30 give 10 - 20,
    // clamped to 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

// The commands hold plain pointers to the components, so the list must not be used after those are
// destroyed.
void World::BuildDrawList(DrawList& out) const {
    out.Clear();
    for (const auto& r : roots) BuildNode(*r, 1.0f, false, {}, out);
}

void World::BuildNode(const Node& n, float alpha, bool clipped, RectF clip, DrawList& out) const {
    if (!n.ActiveInHierarchy()) return;
    const auto& comps = n.Components();
    bool masked = false;
    // Groups and masks are read before anything is drawn, so their place among the components does
    // not matter. Alpha and clip are passed by value, which keeps changes within this subtree.
    for (const auto& c : comps) {
        if (c->Kind() == ComponentKind::VisibilityGroup)
            alpha *= static_cast<const VisibilityGroup&>(*c).Alpha();
        else if (c->Kind() == ComponentKind::RectMask && static_cast<const RectMask&>(*c).Enabled())
            masked = true;
    }
    if (alpha <= 0.001f) return;

    const float s = canvas.Scale();
    const Vec2 off = canvas.Offset();
    // Moves the origin from the canvas centre to the window's and flips y: at scale 2, a point 10
    // units above the centre lands 20 pixels higher on screen, at a smaller y.
    const Affine screenFromCanvas{
        s, 0, 0, -s, off.x + Canvas::REFERENCE_WIDTH / 2 * s, off.y + Canvas::REFERENCE_HEIGHT / 2 * s};
    Affine toScreen;
    bool haveTransform = false;
    for (const auto& c : comps) {
        if (c->Kind() != ComponentKind::Graphic) continue;
        const auto& g = static_cast<const Graphic&>(*c);
        if (!g.Enabled() || g.GetColor().a * g.Tint().a * alpha <= 0.001f) continue;
        // Worked out at the first visible graphic, so a node that draws nothing and masks nothing
        // skips it.
        if (!haveTransform) {
            toScreen = screenFromCanvas * n.WorldTransform();
            haveTransform = true;
        }
        DrawCommand& cmd = out.commands.emplace_back();
        if (g.IsText())
            cmd.text = static_cast<const Text*>(&g);
        else
            cmd.image = static_cast<const Image*>(&g);
        cmd.toScreen = toScreen;
        cmd.rect = n.Rect();
        cmd.color = g.GetColor() * g.Tint();
        cmd.color.a *= alpha;
        cmd.canvasScale = s;
        // The node's own graphics take the clip from above; its own mask, applied below, limits
        // only the children.
        cmd.clipped = clipped;
        cmd.clip = clip;
    }
    if (masked) {
        if (!haveTransform) toScreen = screenFromCanvas * n.WorldTransform();
        RectF bounds = ScreenBounds(toScreen, n.Rect());
        clip = clipped ? Intersect(clip, bounds) : bounds;
        clipped = true;
        // Nothing below could show through an empty clip.
        if (clip.width <= 0 || clip.height <= 0) return;
    }
    for (std::size_t i = 0; i < n.ChildCount(); ++i) BuildNode(n.Child(i), alpha, clipped, clip, out);
}

}  // namespace engine
