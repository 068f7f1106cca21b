// Window procedure hooks: the order of before- and after-handlers around the control's own
// procedure, swallowing, WM_QUIT, re-hooking after the window is recreated, and leaving a
// procedure installed later in place.
#include "controls/WindowHook.h"

#include "platform/classes/Filer.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives TqmWindowHook with a probe message and WM_QUIT and compares the order in which its
// handlers and the form's own procedure run. The form and the hooks' handlers append to one shared
// log, so a single vector shows the whole path of a message. Tests that send several messages
// clear the log between them. Detaching and re-hooking finish through posted messages, so some
// results hold only after Application->ProcessMessages.
constexpr UINT WM_PROBE = WM_USER + 17;

class TProbeForm : public TForm {
    TL_CLASS(TProbeForm, TForm)
    explicit TProbeForm(TComponent* owner) : TForm(owner) {}
    // Stays null on the extra forms some tests create, and those then log nothing.
    std::vector<std::string>* log = nullptr;
    void WndProc(TMessage& message) override {
        if (log && (message.Msg == WM_PROBE || message.Msg == WM_QUIT)) log->push_back("control");
        TForm::WndProc(message);
    }
};

class WindowHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TProbeForm(nullptr);
        form->log = &log;
    }
    void TearDown() override {
        form->Free();
        // Freeing the form also frees the hooks it owns, and their release is completed by a
        // posted message; that has to run before the hook list itself goes.
        Application->ProcessMessages();
        FreeHookList();
    }
    // A hook owned by the form, logging under name; swallowBefore makes its before-handler handle.
    TqmWindowHook* AddHook(const std::string& name, bool swallowBefore = false) {
        auto* hook = new TqmWindowHook(form);
        hook->BeforeMessage = [this, name, swallowBefore](TObject* sender, TMessage& msg, bool& handled) {
            // Other window messages pass through here as well; returning early leaves handled as
            // it came and keeps them out of the log.
            if (msg.Msg != WM_PROBE && msg.Msg != WM_QUIT) return;
            log.push_back(name + " before");
            handled = swallowBefore;
        };
        hook->AfterMessage = [this, name](TObject*, TMessage& msg, bool&) {
            if (msg.Msg == WM_PROBE || msg.Msg == WM_QUIT) log.push_back(name + " after");
        };
        // Attached last, with both handlers already set. The order of these calls between hooks
        // decides which one sees a message first.
        hook->SetWinControl(form);
        return hook;
    }

    TProbeForm* form = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(WindowHookTest, TheHookAttachedLaterSeesMessagesFirst) {
    AddHook("first");
    AddHook("second");
    form->Perform(WM_PROBE);
    // After-handlers run in the same order as before-handlers, second then first, and not in
    // reverse as nested calls would.
    const std::vector<std::string> expected{"second before", "first before", "control", "second after",
                                            "first after"};
    EXPECT_EQ(log, expected);
}

TEST_F(WindowHookTest, ABeforeHandlerThatHandlesStopsEverythingAfterIt) {
    AddHook("first");
    AddHook("second", true);
    form->Perform(WM_PROBE);
    // The swallowing hook's own after-handler is skipped too, not just the older hook and the
    // control.
    EXPECT_EQ(log, std::vector<std::string>{"second before"});
}

TEST_F(WindowHookTest, QuitNeverReachesBeforeHandlers) {
    AddHook("hook");
    form->Perform(WM_QUIT);
    EXPECT_EQ(log, (std::vector<std::string>{"control", "hook after"}));
}

TEST_F(WindowHookTest, MessagesSentToTheWindowPassTheHook) {
    AddHook("hook");
    SendMessage(form->GetHandle(), WM_PROBE, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"hook before", "control", "hook after"}));
}

TEST_F(WindowHookTest, RecreatingTheWindowHooksAgainOnceThePostedMessageIsProcessed) {
    AddHook("hook");
    // The window must exist first, or there would be nothing for RecreateWnd to replace.
    form->HandleNeeded();
    form->RecreateWnd();
    form->Perform(WM_PROBE);
    // Until the posted message is handled, the new window runs without the hook.
    EXPECT_EQ(log, std::vector<std::string>{"control"});
    log.clear();
    Application->ProcessMessages();
    form->Perform(WM_PROBE);
    EXPECT_EQ(log, (std::vector<std::string>{"hook before", "control", "hook after"}));
}

TEST_F(WindowHookTest, InactiveHooksAndReleasedControlHooks) {
    TqmWindowHook* hook = AddHook("hook");
    EXPECT_TRUE(hook->GetActive());
    ASSERT_NE(HookListIfExists()->FindFor(form), nullptr);
    hook->SetActive(false);
    form->Perform(WM_PROBE);
    EXPECT_EQ(log, std::vector<std::string>{"control"});
    hook->SetActive(true);
    log.clear();
    form->Perform(WM_PROBE);
    // Three entries again: before, control and after.
    EXPECT_EQ(log.size(), 3u);
    hook->SetWinControl(nullptr);
    // Active is a setting of the hook and survives losing its control, while the lookup by control
    // fails at once. The list is checked for emptiness only after the posted message has run.
    EXPECT_TRUE(hook->GetActive());
    EXPECT_EQ(HookListIfExists()->FindFor(form), nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(HookListIfExists()->GetCount(), 0);
}

TEST_F(WindowHookTest, RemovingTheHookLeavesAProcedureInstalledLaterInPlace) {
    TqmWindowHook* hook = AddHook("hook");
    // This copy already leads through the hook, so the chain becomes later, hook, control.
    // Restoring the form's original procedure on removal would cut off the later one.
    TWndMethod hooked = form->WindowProc;
    form->WindowProc = [this, hooked](TMessage& msg) {
        if (msg.Msg == WM_PROBE) log.push_back("later");
        hooked(msg);
    };
    form->Perform(WM_PROBE);
    EXPECT_EQ(log, (std::vector<std::string>{"later", "hook before", "control", "hook after"}));
    log.clear();
    hook->Free();
    form->Perform(WM_PROBE);
    EXPECT_EQ(log, (std::vector<std::string>{"later", "control"}));
    Application->ProcessMessages(); // the control hook is freed; the later procedure still passes on
    log.clear();
    form->Perform(WM_PROBE);
    EXPECT_EQ(log, (std::vector<std::string>{"later", "control"}));
}

TEST_F(WindowHookTest, DestroyingTheHookedControlDetachesTheHook) {
    // Without an owner the hook outlives the form; one owned by the form would be freed with it
    // and could not be examined.
    auto* hook = new TqmWindowHook(nullptr);
    hook->SetWinControl(form);
    form->Free();
    // TearDown frees form, so it needs a live one again.
    form = new TProbeForm(nullptr);
    EXPECT_EQ(hook->GetWinControl(), nullptr);
    hook->Free();
}

TEST_F(WindowHookTest, AHookOnItsOwnerFormIsStoredAsIsForm) {
    form->SetName("HookForm");
    TqmWindowHook* hook = AddHook("hook");
    TStringStream stream;
    {
        // The inner block destroys the writer before the stream is read back.
        TWriter writer(&stream);
        writer.WriteComponent(hook);
    }
    EXPECT_NE(stream.GetDataString().find("IsForm = True"), std::string::npos) << stream.GetDataString();

    TProbeForm* other = new TProbeForm(nullptr);
    other->SetName("HookForm");
    auto* loaded = new TqmWindowHook(other);
    stream.SetPosition(0);
    TReader reader(&stream);
    reader.ReadComponent(loaded);
    // Both forms carry the same name, yet the hook must attach to its new owner and not to the
    // form it was saved from.
    EXPECT_EQ(loaded->GetWinControl(), other);
    other->Free();
}
