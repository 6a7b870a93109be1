/*
 * Tests the event bus: which events it accepts, when it delivers them and to whom. The fixture
 * adds one bus, and that same object then answers the static Send, Listen and Instance calls. A
 * test that wants delivery inside the send call runs Frame() first, because sends made before the
 * first frame are held back. Faults are reported on stderr, so tests capture that stream to
 * compare or silence it.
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
    // The virtual destructor makes the class polymorphic, so typeid on a dereferenced PackInfo
    // pointer can tell a SpecialPack from a plain PackInfo. The case with the base pointer further
    // down depends on that difference.
    virtual ~PackInfo() = default;
    int id = 1;
};
class BundleInfo {};
class SpecialPack : public PackInfo {};

namespace {

class Receiver {
public:
    std::vector<std::string> got;
    // Keeps the id and drops the data, so the size of got is the number of calls.
    void OnEvent(const std::string& id, const EventData&) { got.push_back(id); }
};

class EventBusTest : public ShellTest {
protected:
    // Runs no frame, so each test starts while sends are still held back and chooses for itself
    // when delivery begins.
    void SetUp() override {
        ShellTest::SetUp();
        bus = &Root("Bus").AddComponent<GameEventManager>();
    }
    GameEventManager* bus = nullptr;
};

// Ids of this test's own, as the game declares its events.
constexpr EventId<std::string> SHOWN{"Shown"};
constexpr EventId<> STARTED{"Started"};
constexpr EventId<EventObject> SELECTED{"Selected"};
// The order of the types counts as well as their number: an int followed by a point passes, a
// point followed by an int does not.
constexpr EventId<int, engine::Vec2> FLOWN{"Flown"};
constexpr EventId<> COIN{"Coin"};

TEST_F(EventBusTest, AnIdIsDeclaredByItsConstantAndEveryFaultIsSaidOnce) {
    Frame();
    EXPECT_EQ(GameEventManager::Instance(), bus);
    int heard = 0;
    // This handler stays registered for the whole test, so heard shows which of the later sends
    // got through.
    bus->RegisterEventHandler("Flown", EventHandler::Of(this, "n", [&](auto&, auto&) { ++heard; }));
    EXPECT_FALSE(bus->IsDeclared("Flown")) << "a listen by text declares nothing";

    testing::internal::CaptureStderr();
    // The data would fit FLOWN; these sends fail only because no constant has declared the id yet.
    bus->SendEvent("Flown", {EventArg(1), EventArg(engine::Vec2{})});
    bus->SendEvent("Flown", {EventArg(1), EventArg(engine::Vec2{})});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, 0);
    EXPECT_NE(err.find("\"Flown\" is not declared"), std::string::npos) << err;
    // The first and last position of the word are equal only if it occurs once, so two failed
    // sends gave one message.
    EXPECT_EQ(err.find("Flown"), err.rfind("Flown")) << "said once: " << err;

    // Sending by the constant declares the id as a side effect, and the handler registered earlier
    // by text now hears it.
    GameEventManager::Send(FLOWN, {EventArg(1), EventArg(engine::Vec2{})});
    EXPECT_EQ(heard, 1);
    ASSERT_NE(bus->DeclaredTypes("Flown"), nullptr);
    EXPECT_EQ(*bus->DeclaredTypes("Flown"), (EventManager::TypeList{typeid(int), typeid(engine::Vec2)}));
    bus->Declare(SELECTED);
    EXPECT_EQ(*bus->DeclaredTypes("Selected"), EventManager::TypeList{typeid(EventObject)});

    testing::internal::CaptureStderr();
    GameEventManager::Send(FLOWN, {EventArg(1)});
    GameEventManager::Send(FLOWN, {EventArg(1)});
    // Same name, but one int instead of an int and a point. The first declaration stays in force,
    // as the type list below confirms.
    bus->Declare(EventId<int>{"Flown"});
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, 1);
    EXPECT_NE(err.find("\"Flown\" was sent with data of other types"), std::string::npos) << err;
    EXPECT_NE(err.find("\"Flown\" is declared again with other data types"), std::string::npos) << err;
    EXPECT_EQ(*bus->DeclaredTypes("Flown"), (EventManager::TypeList{typeid(int), typeid(engine::Vec2)}));

    // Nobody listening is no fault.
    testing::internal::CaptureStderr();
    GameEventManager::Send(COIN);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(EventBusTest, EarlyEventsWaitForTheFirstFrameAndArriveOnceInOrder) {
    std::vector<std::string> seen;
    // Writes an event as its id, plus a colon and the text if there is data: "Shown:main", but
    // plain "Started". The empty check keeps d[0] from being read when nothing was sent.
    auto record = [&](const std::string& id, const EventData& d) {
        seen.push_back(id + (d.empty() ? "" : ":" + d[0].Get<std::string>()));
    };
    bus->RegisterEventHandler(SHOWN, EventHandler::Of(this, "a", record));
    bus->SendEvent(SHOWN, {EventArg("main")});
    bus->SendEvent(STARTED);  // no handler yet: lost for good
    // Registering now does not bring the event back. SHOWN differs because it already had handler
    // "a" when it was sent, so "b" can still join before the first frame.
    bus->RegisterEventHandler(STARTED, EventHandler::Of(this, "a", record));
    bus->SendEvent(SHOWN, {EventArg("bundle")});
    // Registered after the send but before the first frame: it hears the early events too.
    bus->RegisterEventHandler(SHOWN, EventHandler::Of(this, "b", record));
    EXPECT_TRUE(seen.empty());
    Frame();
    // Events go in the order sent, and each one visits its handlers in the order registered:
    // "main" to a and b, then "bundle" to a and b.
    EXPECT_EQ(seen, (std::vector<std::string>{"Shown:main", "Shown:main", "Shown:bundle", "Shown:bundle"}));
    Frame(3);
    EXPECT_EQ(seen.size(), 4u);
    // After the first frame nothing is held back: the handler has run by the time SendEvent
    // returns.
    bus->SendEvent(STARTED);
    EXPECT_EQ(seen.back(), "Started");
}

TEST_F(EventBusTest, OnlyExactlyTypedDataIsDelivered) {
    Frame();
    PackInfo pack;
    SpecialPack special;
    // The pointer's type says PackInfo while the object is a SpecialPack, so a check of the static
    // type alone would let it through.
    PackInfo* specialAsBase = &special;
    BundleInfo bundle;
    int count = 0;
    // The game's receiver checks the object's class itself.
    bus->RegisterEventHandler(SELECTED, EventHandler::Of(this, "n", [&](auto&, const EventData& d) {
                                  if (d.at(0).Object<PackInfo>()) ++count;
                              }));
    // Registering by constant declares the id too, which is why "Selected" and "Flown" can be sent
    // by plain text in the loop below.
    bus->RegisterEventHandler(FLOWN,
                              EventHandler::Of(this, "n", [&](auto&, auto&) { ++count; }));
    // The id has a listener but no declaration, so a count of 0 here comes from the missing
    // declaration and not from a missing handler.
    bus->RegisterEventHandler("Undeclared", EventHandler::Of(this, "n", [&](auto&, auto&) { ++count; }));
    struct Case {
        const char* what;
        const char* id;
        EventData data;
        int delivered;
    };
    const std::vector<Case> cases = {
        {"exact type", "Selected", {EventArg(&pack)}, 1},
        {"derived object", "Selected", {EventArg(&special)}, 0},
        {"derived object through a base pointer", "Selected", {EventArg(specialAsBase)}, 0},
        {"two elements", "Selected", {EventArg(&pack), EventArg(&pack)}, 0},
        {"no element", "Selected", {}, 0},
        {"other class", "Selected", {EventArg(&bundle)}, 0},
        {"null object", "Selected", {EventArg(static_cast<PackInfo*>(nullptr))}, 0},
        {"const pointer", "Selected", {EventArg(static_cast<const PackInfo*>(&pack))}, 0},
        {"number for an object", "Selected", {EventArg(5)}, 0},
        {"text for an object", "Selected", {EventArg("pack")}, 0},
        {"int and point", "Flown", {EventArg(5), EventArg(engine::Vec2{1, 2})}, 1},
        {"point and int", "Flown", {EventArg(engine::Vec2{1, 2}), EventArg(5)}, 0},
        {"float for int", "Flown", {EventArg(5.0f), EventArg(engine::Vec2{1, 2})}, 0},
        {"undeclared id", "Undeclared", {}, 0},
        {"no handler", "Coin", {}, 0},
    };
    // Declared so that the "no handler" case differs from a good send only in having no listener.
    bus->Declare(COIN);
    testing::internal::CaptureStderr();  // the faults are said; the test above checks how
    for (const auto& c : cases) {
        // The handlers share one counter, so it must start from zero for each case.
        count = 0;
        bus->SendEvent(c.id, c.data);
        EXPECT_EQ(count, c.delivered) << c.what;
    }
    (void)testing::internal::GetCapturedStderr();
}

TEST_F(EventBusTest, HandlersRunInOrderIncludingOnesAddedDuringDispatchAndUnregisterByReceiver) {
    Frame();
    Receiver r1, r2;
    bus->RegisterEventHandler(COIN, EventHandler::Bind(&r1, &Receiver::OnEvent));
    bus->RegisterEventHandler(COIN, EventHandler::Bind(&r1, &Receiver::OnEvent));  // twice: called twice
    bool added = false;
    bus->RegisterEventHandler(COIN, EventHandler::Of(this, "adder", [&](auto&, auto&) {
                                  // Without the flag, every later COIN would append r2 once more,
                                  // and the handler count at the end would grow.
                                  if (!added)
                                      bus->RegisterEventHandler(COIN,
                                                                EventHandler::Bind(&r2, &Receiver::OnEvent));
                                  added = true;
                              }));
    bus->SendEvent(COIN);
    EXPECT_EQ(r1.got.size(), 2u);
    EXPECT_EQ(r2.got.size(), 1u);  // appended during dispatch, called in the same dispatch

    // A handler built anew from the same receiver and method matches the registered ones, and one
    // call removes just one of the two.
    bus->UnRegisterEventHandler(COIN, EventHandler::Bind(&r1, &Receiver::OnEvent));
    bus->SendEvent(COIN);
    // Two calls from the first send and one from the second make three.
    EXPECT_EQ(r1.got.size(), 3u);  // one registration left
    // Left are r1 once, the adder and r2.
    EXPECT_EQ(bus->HandlerCount("Coin"), 3u);
}

class Listener : public engine::Behaviour {
public:
    // Points to a counter outside the component, so the test can still read it after the component
    // is gone.
    int* hits = nullptr;
    void OnEvent(const std::string&, const EventData&) { ++*hits; }
};

TEST_F(EventBusTest, HandlerOfADestroyedComponentIsSkipped) {
    Frame();
    int hits = 0;
    engine::Node& node = Root("Listener");
    auto& listener = node.AddComponent<Listener>();
    listener.hits = &hits;
    GameEventManager::Listen(STARTED, EventHandler::Bind(&listener, &Listener::OnEvent));
    GameEventManager::Send(STARTED);
    EXPECT_EQ(hits, 1);
    // The handler is not unregistered; the bus has to notice by itself that its receiver is gone.
    // The frame lets the destruction take effect before the next send.
    node.Destroy();
    Frame();
    GameEventManager::Send(STARTED);
    EXPECT_EQ(hits, 1);
}

// Uses the plain shell fixture, since EventBusTest would already have added a bus. The restart
// must also clear the static instance, or Instance() would point into the app that has ended.
TEST_F(ShellTest, NoBusMeansSendsAreIgnoredAndAFreshAppStartsWithoutOne) {
    GameEventManager::Send(COIN);
    EXPECT_EQ(GameEventManager::Instance(), nullptr);
    Root("Bus").AddComponent<GameEventManager>();
    EXPECT_NE(GameEventManager::Instance(), nullptr);
    RestartApp();
    EXPECT_EQ(GameEventManager::Instance(), nullptr);
}

}  // namespace
