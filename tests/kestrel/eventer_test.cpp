// The local event bus: listener scan, delivery order and its messages.
#include <gtest/gtest.h>

#include "framework/core/persistent_behaviour.h"
#include "game/events/eventer.h"
#include "tests/support/world_fixture.h"

using namespace platform;

// Tests a bus that finds marked static methods through reflection and calls them when an event is
// raised. The fixture lists two listener classes in a module and adds the Eventer last, because
// the listeners must be in the catalogue when it scans. Listeners append a name to g_calls, so one
// comparison checks which of them ran and in what order. ListenersA mixes valid listeners with
// methods the scan must refuse, and this enum serves as a parameter type that is no event.
enum class FakeState { Intro, InGame };
// The reflected name differs from the C++ name; the scan error is expected to show GameState, not
// FakeState.
inline void ReflectEnum(platform::EnumBuilder<FakeState>& t) { t.name("GameState").value("Intro", FakeState::Intro).value("InGame", FakeState::InGame); }

namespace {
std::vector<std::string> g_calls;
const void* g_payload = nullptr;

class ListenersA {
    KESTREL_RECORD(ListenersA)
public:
    static void Reflect(TypeBuilder<ListenersA>& t) {
        t.method("OnFruitSliced", &ListenersA::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
        t.method("OnSliceBlended", &ListenersA::OnSliceBlended, false).methodMarker<OnLocalEventAttribute>();
        t.method("TwoParameters", &ListenersA::TwoParameters).methodMarker<OnLocalEventAttribute>();
        t.method("WrongKind", &ListenersA::WrongKind).methodMarker<OnLocalEventAttribute>();
        // Has a valid listener signature but no marker, so "unmarked" must not turn up in g_calls.
        t.method("Unmarked", &ListenersA::Unmarked);
    }
    static void OnFruitSliced(LocalEvents::FruitSliced& e) {
        g_calls.push_back("A.fruit");
        // Keeps the address, not a copy, so that ListenersB can compare identities. This relies on
        // ListenersA being called first.
        g_payload = &e;
    }
    static void OnSliceBlended(LocalEvents::SliceBlended& e) { g_calls.push_back(e.slicedFruit ? "A.blended+fruit" : "A.blended"); }
    static void TwoParameters(LocalEvents::FruitSliced&, int) { g_calls.push_back("bad"); }
    static void WrongKind(FakeState) { g_calls.push_back("bad"); }
    static void Unmarked(LocalEvents::FruitSliced&) { g_calls.push_back("unmarked"); }
};

class ListenersB {
    KESTREL_RECORD(ListenersB)
public:
    static void Reflect(TypeBuilder<ListenersB>& t) {
        t.method("OnFruitSliced", &ListenersB::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
    }
    static void OnFruitSliced(LocalEvents::FruitSliced& e) {
        g_calls.push_back("B.fruit");
        EXPECT_EQ(g_payload, &e);  // the same payload object for every listener of one raise
    }
};

// A payload class that is not an event.
class Unused {
    KESTREL_RECORD(Unused)
public:
    static void Reflect(TypeBuilder<Unused>&) {}
};

class EventBus : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The list is global and outlives a test; without this, calls of an earlier test would
        // appear in the next comparison.
        g_calls.clear();
        SetUpCatalogue({"Tests.Events"});
        // Delivery follows this order, A before B.
        ModuleRegistry::Define("Tests.Events").Add<ListenersA, ListenersB>();
        world->CreateObject("-Eventer").AddComponent<Eventer>();
    }
};
}  // namespace

TEST_F(EventBus, ScanReportsBadListenersAndDeliversInCatalogueOrder) {
    EXPECT_EQ(log.Count(LogLevel::Error, "Method TwoParameters has the OnLocalEvent attribute, but it does not have exactly one parameter declaring its type."), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "GameState is not a valid event name. Valid event names are: FruitSliced, SliceBlended"), 1);
    LocalEvents::FruitSliced e;
    Eventer::Raise(e);
    // The exact comparison also proves that the refused and the unmarked methods did not run.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.fruit", "B.fruit"}));
}

TEST_F(EventBus, CallbackFormFillsAFreshPayload) {
    SceneObject& o = world->CreateObject("piece");
    SlicedFruit& piece = o.AddComponent<SlicedFruit>();
    Eventer::Raise<LocalEvents::SliceBlended>([&](LocalEvents::SliceBlended& e) { e.slicedFruit = &piece; });
    // A null callback is allowed. slicedFruit is then null, which also shows that the piece set by
    // the raise before is not carried over.
    Eventer::Raise<LocalEvents::SliceBlended>(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.blended+fruit", "A.blended"}));
}

TEST_F(EventBus, RaisingAnEventWithoutListenersLogsAndCallsNothing) {
    Eventer::Raise(Unused{});
    EXPECT_EQ(log.Count(LogLevel::Info, "Event Unused is not defined in LocalEvents or has no user"), 1);
    EXPECT_TRUE(g_calls.empty());
}

