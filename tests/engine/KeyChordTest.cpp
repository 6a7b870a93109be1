// Keys with modifiers, and the back key held by a behaviour that uses it itself.
#include "EngineFixture.h"

#include "engine/Behaviour.h"
#include "engine/Input.h"
#include "engine/World.h"

using namespace engine;

namespace {

class KeyChordTest : public EngineFixture {
protected:
    void Queue(Key key) { world().QueueInput(InputEvent::KeyDown(key)); }
};

TEST_F(KeyChordTest, ModifiersCountForTheFrameOfTheirKey) {
    struct Watcher : Behaviour {
        std::vector<std::string> seen;
        void Update() override {
            const Input& in = GetNode().GetWorldRef().GetInput();
            if (in.KeyPressed(Key::Z, false, true)) seen.push_back("ctrl+z");
            if (in.KeyPressed(Key::Z, false, false)) seen.push_back("z");
            if (in.KeyPressed(Key::Tab, true, false)) seen.push_back("shift+tab");
            if (in.KeyPressed(Key::Tab, false, false)) seen.push_back("tab");
        }
    };
    auto& w = world().CreateRoot("w").AddComponent<Watcher>();
    runner->Step();
    Queue(Key::Ctrl);
    Queue(Key::Z);
    runner->Step();
    Queue(Key::Z);
    runner->Step();
    Queue(Key::Shift);
    Queue(Key::Tab);
    runner->Step();
    Queue(Key::Tab);
    runner->Step();
    Queue(Key::Shift);
    Queue(Key::Ctrl);
    Queue(Key::Tab);  // a chord the watcher does not know
    runner->Step();
    EXPECT_EQ(w.seen, (std::vector<std::string>{"ctrl+z", "z", "shift+tab", "tab"}));
}

TEST_F(KeyChordTest, AHeldBackKeyIsNoNavigationUntilTheFrameAfterItsRelease) {
    struct Watcher : Behaviour {
        int backs = 0;
        void Update() override {
            if (GetNode().GetWorldRef().GetInput().BackPressed()) ++backs;
        }
    };
    // Uses the back key itself once, letting go in the frame it does.
    struct Holder : Behaviour {
        bool holding = true;
        int used = 0;
        void Update() override {
            Input& in = GetNode().GetWorldRef().GetInput();
            if (holding && in.KeyPressed(Key::Back)) {
                ++used;
                holding = false;
            }
            in.HoldBackKey(holding);
        }
    };
    // The watcher runs first in each frame, the holder after it.
    auto& w = world().CreateRoot("w").AddComponent<Watcher>();
    auto& h = world().CreateRoot("h").AddComponent<Holder>();
    runner->Step(2);
    EXPECT_TRUE(world().GetInput().BackKeyHeld());
    Queue(Key::Back);
    runner->Step();
    EXPECT_EQ(h.used, 1);
    EXPECT_EQ(w.backs, 0) << "the holder's press is no navigation, though it let go in that frame";
    Queue(Key::Back);
    runner->Step();
    EXPECT_EQ(w.backs, 1);
}

}  // namespace
