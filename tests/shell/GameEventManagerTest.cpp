/*
 * Exercises the event bus as a component on a scene node. A sent event is checked against a table
 * of argument types, held back until the first frame has run, and then passed to the registered
 * handlers in order. For that reason most dispatch tests run a frame before sending, since a count
 * checked right after an early send would still be zero. Some tests use the bus pointer from the
 * fixture, others the static Listen and Send calls, which reach the same instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/Vec2.h"
#include "shell/GameEventManager.h"

// Stand-ins for the game's records: the bus checks that they are objects of their exact class,
// the receiver which class.
class PackInfo {
public:
    // The virtual destructor makes the class polymorphic, so the real class of a SpecialPack can
    // be found through a PackInfo pointer. The derived-object cases depend on this.
    virtual ~PackInfo() = default;
    int id = 1;
};
class BundleInfo {};
class SpecialPack : public PackInfo {};

namespace {

// A plain object and not a component, which shows that a handler can be bound to any class with a
// matching method.
class Receiver {
public:
    std::vector<std::string> got;
    void OnEvent(const std::string& id, const EventData&) { got.push_back(id); }
};

class EventBusTest : public ShellTest {
protected:
    void SetUp() override {
        // Must come first because Root belongs to the base fixture. No frame is run here, so each
        // test starts while the bus is still holding events back.
        ShellTest::SetUp();
        bus = &Root("Bus").AddComponent<GameEventManager>();
    }
    GameEventManager* bus = nullptr;
};

TEST_F(EventBusTest, TableHoldsEveryEventWithItsTypes) {
    const auto& t = GameEventManager::EventTable();
    for (const char* id :
         {"InitScreens", "LevelStarted", "LevelReset", "LevelExit", "ActiveLevelCompleted",
          "SetupGameAreaFinished", "ShowRewardHint", "GetCoin", "GetStar", "ShowRotateBundleEvent"}) {
        ASSERT_TRUE(t.count(id)) << id;
        EXPECT_TRUE(t.at(id).empty()) << id;
    }
    for (const auto& id : GameEventManager::QUEST_CONDITION_EVENTS) EXPECT_TRUE(t.at(id).empty()) << id;
    EXPECT_EQ(GameEventManager::QUEST_CONDITION_EVENTS.size(), 11u);
    // Packs and bundles are both declared simply as objects. The table cannot tell them apart, so
    // checking the class is left to the receiver.
    EXPECT_EQ(t.at("PackSelected"), EventManager::TypeList{typeid(EventObject)});
    EXPECT_EQ(t.at("BundleSelected"), EventManager::TypeList{typeid(EventObject)});
    EXPECT_EQ(t.at("ScreenShow"), EventManager::TypeList{typeid(std::string)});
    EXPECT_EQ(t.at("QuestClear"), EventManager::TypeList{typeid(int)});
    EXPECT_EQ(t.at("CoinEffectEventId"), (EventManager::TypeList{typeid(int), typeid(engine::Vec2)}));
    // The total closes the list: ten events without data, eleven quest conditions and five with
    // typed data make 26, so an extra entry would be noticed.
    EXPECT_EQ(t.size(), 26u);
    EXPECT_EQ(GameEventManager::Instance(), bus);
}

TEST_F(EventBusTest, EarlyEventsWaitForTheFirstFrameAndArriveOnceInOrder) {
    std::vector<std::string> seen;
    auto record = [&](const std::string& id, const EventData& d) {
        // Joins id and text, so that "ScreenShow" sent with "main" is recorded as
        // "ScreenShow:main".
        seen.push_back(id + (d.empty() ? "" : ":" + d[0].Get<std::string>()));
    };
    bus->RegisterEventHandler("ScreenShow", EventHandler::Of(this, "a", record));
    bus->SendEvent("ScreenShow", {EventArg("main")});
    bus->SendEvent("LevelStarted");  // no handler yet: lost for good
    bus->RegisterEventHandler("LevelStarted", EventHandler::Of(this, "a", record));
    bus->SendEvent("ScreenShow", {EventArg("bundle")});
    // Registered after the send but before the first frame: it hears the early events too.
    bus->RegisterEventHandler("ScreenShow", EventHandler::Of(this, "b", record));
    EXPECT_TRUE(seen.empty());
    Frame();
    // Each event goes to both handlers before the next event starts, hence main twice and then
    // bundle twice. LevelStarted is absent although its handler was registered before the frame,
    // because having a handler is decided at the send.
    EXPECT_EQ(seen, (std::vector<std::string>{"ScreenShow:main", "ScreenShow:main", "ScreenShow:bundle",
                                              "ScreenShow:bundle"}));
    // Further frames must not replay the held events.
    Frame(3);
    EXPECT_EQ(seen.size(), 4u);
    // Once the first frame has passed, a send reaches its handlers before it returns, so no frame
    // is needed before the check.
    bus->SendEvent("LevelStarted");
    EXPECT_EQ(seen.back(), "LevelStarted");
}

TEST_F(EventBusTest, OnlyExactlyTypedDataIsDelivered) {
    Frame();
    PackInfo pack;
    SpecialPack special;
    // The pointer's type is PackInfo but the object is a SpecialPack. The class is taken from the
    // object, so this must be refused like the direct case.
    PackInfo* specialAsBase = &special;
    BundleInfo bundle;
    int count = 0;
    // The game's receiver checks the object's class itself.
    bus->RegisterEventHandler("PackSelected", EventHandler::Of(this, "n", [&](auto&, const EventData& d) {
                                  // Object gives null when the class does not match exactly, so a
                                  // wrong object leaves the count at 0 even if the handler is
                                  // called.
                                  if (d.at(0).Object<PackInfo>()) ++count;
                              }));
    // This handler ignores its data, so the zeros for swapped or wrongly typed arguments come from
    // the bus's own check.
    bus->RegisterEventHandler("CoinEffectEventId",
                              EventHandler::Of(this, "n", [&](auto&, auto&) { ++count; }));
    // A handler is registered on purpose, so the zero for this id cannot be put down to nobody
    // listening.
    bus->RegisterEventHandler("Undeclared", EventHandler::Of(this, "n", [&](auto&, auto&) { ++count; }));
    struct Case {
        const char* what;
        const char* id;
        EventData data;
        int delivered;
    };
    const std::vector<Case> cases = {
        {"exact type", "PackSelected", {EventArg(&pack)}, 1},
        {"derived object", "PackSelected", {EventArg(&special)}, 0},
        {"derived object through a base pointer", "PackSelected", {EventArg(specialAsBase)}, 0},
        {"two elements", "PackSelected", {EventArg(&pack), EventArg(&pack)}, 0},
        {"no element", "PackSelected", {}, 0},
        {"other class", "PackSelected", {EventArg(&bundle)}, 0},
        {"null object", "PackSelected", {EventArg(static_cast<PackInfo*>(nullptr))}, 0},
        {"const pointer", "PackSelected", {EventArg(static_cast<const PackInfo*>(&pack))}, 0},
        {"number for an object", "PackSelected", {EventArg(5)}, 0},
        {"text for an object", "PackSelected", {EventArg("pack")}, 0},
        {"int and point", "CoinEffectEventId", {EventArg(5), EventArg(engine::Vec2{1, 2})}, 1},
        {"point and int", "CoinEffectEventId", {EventArg(engine::Vec2{1, 2}), EventArg(5)}, 0},
        {"float for int", "CoinEffectEventId", {EventArg(5.0f), EventArg(engine::Vec2{1, 2})}, 0},
        {"undeclared id", "Undeclared", {}, 0},
        {"no handler", "GetCoin", {}, 0},
    };
    for (const auto& c : cases) {
        count = 0;
        bus->SendEvent(c.id, c.data);
        EXPECT_EQ(count, c.delivered) << c.what;
    }
}

TEST_F(EventBusTest, HandlersRunInOrderIncludingOnesAddedDuringDispatchAndUnregisterByReceiver) {
    Frame();
    Receiver r1, r2;
    bus->RegisterEventHandler("GetCoin", EventHandler::Bind(&r1, &Receiver::OnEvent));
    bus->RegisterEventHandler("GetCoin", EventHandler::Bind(&r1, &Receiver::OnEvent));  // twice: called twice
    bool added = false;
    // The flag limits the addition to one. Without it the second send would append r2 again and
    // the final handler count would be 4.
    bus->RegisterEventHandler("GetCoin", EventHandler::Of(this, "adder", [&](auto&, auto&) {
                                  if (!added)
                                      bus->RegisterEventHandler("GetCoin",
                                                                EventHandler::Bind(&r2, &Receiver::OnEvent));
                                  added = true;
                              }));
    bus->SendEvent("GetCoin");
    EXPECT_EQ(r1.got.size(), 2u);
    EXPECT_EQ(r2.got.size(), 1u);  // appended during dispatch, called in the same dispatch

    // The handler is built anew, yet it matches the earlier ones by receiver and method. One call
    // removes one registration, so r1 goes from 2 calls to 3 with the next send.
    bus->UnRegisterEventHandler("GetCoin", EventHandler::Bind(&r1, &Receiver::OnEvent));
    bus->SendEvent("GetCoin");
    EXPECT_EQ(r1.got.size(), 3u);  // one registration left
    // What remains is one entry for r1, the adder and r2.
    EXPECT_EQ(bus->HandlerCount("GetCoin"), 3u);
}

class Listener : public engine::Behaviour {
public:
    // Points to a counter in the test, which can still be read after the component is gone. It
    // must be set before the first event, as OnEvent uses it unchecked.
    int* hits = nullptr;
    void OnEvent(const std::string&, const EventData&) { ++*hits; }
};

TEST_F(EventBusTest, HandlerOfADestroyedComponentIsSkipped) {
    Frame();
    int hits = 0;
    engine::Node& node = Root("Listener");
    auto& listener = node.AddComponent<Listener>();
    listener.hits = &hits;
    GameEventManager::Listen("GetStar", EventHandler::Bind(&listener, &Listener::OnEvent));
    GameEventManager::Send("GetStar");
    EXPECT_EQ(hits, 1);
    node.Destroy();
    // Runs a frame so that the destruction is complete before the next send. The handler was not
    // unregistered, so the bus itself has to notice that its receiver is gone.
    Frame();
    GameEventManager::Send("GetStar");
    EXPECT_EQ(hits, 1);
}

// Uses the base fixture because EventBusTest would already have created a bus.
TEST_F(ShellTest, NoBusMeansSendsAreIgnoredAndAFreshAppStartsWithoutOne) {
    GameEventManager::Send("GetCoin");
    EXPECT_EQ(GameEventManager::Instance(), nullptr);
    Root("Bus").AddComponent<GameEventManager>();
    EXPECT_NE(GameEventManager::Instance(), nullptr);
    // The restart must also clear the static instance, or later sends would go to a bus of the
    // previous app.
    RestartApp();
    EXPECT_EQ(GameEventManager::Instance(), nullptr);
}

}  // namespace
