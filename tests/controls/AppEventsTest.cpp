// The application events multiplexer: dispatch order, chaining, handled flags, the standard
// exception message, settings written through to the application, and unhooking.
#include "controls/AppEvents.h"

#include "platform/forms/Forms.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how several TAppEvents components share the one set of handlers on Application. The
// fixture puts its own OnHint there before a test creates a component, so the tests can see
// whether the earlier handler still runs. Handlers append to the shared log, whose order is the
// dispatch order. Components are held in a unique_ptr that calls Free, so a reset or the end of a
// scope takes a component out of the dispatch.
struct ComponentFree {
    void operator()(TComponent* component) const { component->Free(); }
};
using Events = std::unique_ptr<TAppEvents, ComponentFree>;

class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->OnHint = [this](TObject*) { log.push_back("application"); };
    }
    void TearDown() override { Application->OnHint = nullptr; }
    Events Make(const std::string& name) {
        Events events(new TAppEvents(nullptr));
        events->OnHint = [this, name](TObject* sender) {
            EXPECT_EQ(sender, Application);
            log.push_back(name);
        };
        events->OnMessage = [this, name](TMsg&, bool& handled) {
            log.push_back(name);
            // A component named "handles" claims the message; any other name logs the message and
            // leaves it unhandled.
            handled = name == "handles";
        };
        return events;
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(AppEventsTest, TheNewestComponentRunsFirstAndTheApplicationsHandlerLast) {
    Events first = Make("first");
    Events second = Make("second");
    Application->OnHint(Application);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "application"}));
    log.clear();
    // The newest component runs first, so unchaining it cuts off both the older component and the
    // application's handler.
    second->SetChained(false);
    Application->OnHint(Application);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
}

TEST_F(AppEventsTest, AHandledMessageEndsTheDispatchEvenWhenChained) {
    Events first = Make("first");
    Events second = Make("handles");
    TMsg msg;
    bool handled = false;
    Application->OnMessage(msg, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(log, std::vector<std::string>{"handles"});
}

TEST_F(AppEventsTest, AnExceptionNobodyHandlesShowsTheStandardMessage) {
    std::vector<std::string> shown;
    // Answers the modal message in place of a user; the text is kept and mrOk lets the call
    // return.
    TModalResponderScope responder([&](TModalRequest& request) {
        shown.push_back(request.Text);
        return int(mrOk);
    });
    Events events = Make("only");
    Exception error("Disk full");
    Application->OnException(Application, &error);
    EXPECT_EQ(shown, std::vector<std::string>{"Disk full."});
    // With a handler assigned, the standard message stays away: shown keeps its one entry, and the
    // log gets the raw text without the added full stop.
    events->OnException = [&](TObject*, Exception* e) { log.push_back(e->GetMessage()); };
    Application->OnException(Application, &error);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"Disk full"});
}

TEST_F(AppEventsTest, SettingsGoThroughToTheApplication) {
    Events events = Make("settings");
    const int oldPause = Application->GetHintPause();
    events->SetHintPause(800);
    EXPECT_EQ(Application->GetHintPause(), 800);
    Application->SetHintPause(650);
    EXPECT_EQ(events->GetHintPause(), 650);
    events->SetMouseDragThreshold(9);
    EXPECT_EQ(Mouse->GetDragThreshold(), 9);
    events->SetMouseDragThreshold(5);
    Application->SetHintPause(oldPause);
}

TEST_F(AppEventsTest, TheLastComponentLeavingPutsTheApplicationsHandlersBack) {
    {
        Events first = Make("first");
        EXPECT_TRUE(AppEventList()->GetHooksInstalled());
        Events second = Make("second");
        // The component that was created first goes first, which shows that the hooks stay as long
        // as one component is left.
        first.reset();
        EXPECT_TRUE(AppEventList()->GetHooksInstalled());
    }
    EXPECT_FALSE(AppEventList()->GetHooksInstalled());
    Application->OnHint(Application);
    EXPECT_EQ(log, std::vector<std::string>{"application"});
}

TEST_F(AppEventsTest, ASettingsChangeReachesTheComponent) {
    Events events = Make("settings");
    int changes = 0;
    events->OnSettingsChanged = [&](TObject*) { ++changes; };
    // SendMessage returns after the message is processed, so the count can be checked at once.
    SendMessage(Application->GetHandle(), WM_WININICHANGE, 0, 0);
    EXPECT_EQ(changes, 1);
}
