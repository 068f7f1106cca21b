// Controls on a shown form, driven through the input facade: message routing and handler order,
// windowless children and capture, double clicks on the test clock, keys, focus, painting into
// the persistent image, scrolling, scroll bars, and drag and drop.
#include "platform/forms/Controls.h"

#include "platform/classes/Properties.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/ShellApi.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A custom-drawn control that logs the levels a message passes and paints a solid colour.
class TProbe : public TCustomControl {
    TL_CLASS(TProbe, TCustomControl)
    TProbe(TComponent* owner, Log& log) : TCustomControl(owner), log_(log) {}
    // Colour that Paint lays over the client area. Changing it repaints nothing by itself, so a
    // test can set a new colour and then tell freshly painted pixels from those the image kept.
    TColor Fill = clWhite;
    // Answer given to WM_GETDLGCODE. With 0 the control claims no keys and Tab moves the focus;
    // with DLGC_WANTTAB the Tab arrives here as a key and a character.
    UINT DialogCode = 0;
    // Copies of the scroll messages in the order they came, so a test can read the scroll code
    // from the low word of WParam and the position from the high word.
    std::vector<TMessage> Scrolls;
    // Makes KeyDown take the character message that belongs to the key out of the queue, so that
    // no KeyPress follows.
    bool EatCharInKeyDown = false;

    // The dialog code question is answered here and goes no further, so the base class cannot add
    // to the answer. Scroll messages are copied and still travel on to the base class.
    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_GETDLGCODE) {
            message.Result = DialogCode;
            return;
        }
        if (message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL) Scrolls.push_back(message);
        TCustomControl::Dispatch(message);
    }

protected:
    // Logs before calling the base class, since the base class is what leads to OnMouseDown: the
    // control's entry has to stand ahead of the event's in the log.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        log_.push_back(Name() + ".MouseDown " + std::to_string(x) + "," + std::to_string(y) +
                       (shift.Contains(ssDouble) ? " double" : ""));
        // Keep this the last statement. The handler reached from here may free the control, as
        // AHandlerMayFreeItsOwnControl does, and nothing of the object may be touched after that.
        TCustomControl::MouseDown(button, shift, x, y);
    }
    // Logs without calling the base class, so a test that sets OnMouseUp on a probe cannot count
    // on it being raised through here.
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        log_.push_back(Name() + ".MouseUp " + std::to_string(x) + "," + std::to_string(y));
    }
    void DblClick() override { log_.push_back(Name() + ".DblClick"); }
    void KeyDown(WORD& key, TShiftState shift) override {
        log_.push_back(Name() + ".KeyDown " + std::to_string(key));
        if (EatCharInKeyDown) {
            // The filter runs from WM_CHAR to WM_CHAR for this window, so other waiting messages
            // stay queued. It finds something because the character is already in the queue when
            // the key itself is handled.
            TMsg msg;
            PeekMessage(msg, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        }
        TCustomControl::KeyDown(key, shift);
    }
    // The character is logged raw: a tab appears as the tab character and Ctrl+C as character 3,
    // and expected entries have to be written the same way.
    void KeyPress(char& key) override { log_.push_back(Name() + ".KeyPress " + std::string(1, key)); }
    void DoEnter() override { log_.push_back(Name() + ".Enter"); }
    void DoExit() override { log_.push_back(Name() + ".Exit"); }
    // Fills the full client area whatever part needs painting. Keeping the rest of the image
    // unchanged is left to the clipping of the canvas, which the update region test depends on.
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }

private:
    // An unnamed control logs as "probe", the same name the fixture gives its own, so two controls
    // whose entries must be told apart need names.
    std::string Name() const { return GetName().empty() ? "probe" : GetName(); }
    // Borrowed from the fixture. It stays valid because the form owns the probes made with it and
    // TearDown frees the form before the fixture's members are destroyed.
    Log& log_;
};

// A windowless child that paints itself (and tries to paint past its bounds).
class TShapeProbe : public TGraphicControl {
    TL_CLASS(TShapeProbe, TGraphicControl)
    TShapeProbe(TComponent* owner, Log& log) : TGraphicControl(owner), log_(log) {}

protected:
    // The position is in the shape's own coordinates, not its parent's. The base class is not
    // called, so the capture the tests see after a press does not come from this method.
    void MouseDown(TMouseButton, TShiftState, int x, int y) override {
        log_.push_back("shape.MouseDown " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseMove(TShiftState, int x, int y) override {
        log_.push_back("shape.MouseMove " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override {
        log_.push_back("shape.MouseUp " + std::to_string(x) + "," + std::to_string(y));
    }
    // Draws 20 pixels too far on each side on purpose. For a shape of 40 by 30 the rectangle runs
    // from -20,-20 to 60,50, so a missing clip would leave blue on the parent.
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clBlue);
        GetCanvas()->FillRect(Rect(-20, -20, GetWidth() + 20, GetHeight() + 20));
    }

private:
    Log& log_;
};

// A probe with a frame of its own, painted red.
class TFramedProbe : public TProbe {
    TL_CLASS(TFramedProbe, TProbe)
    using TProbe::SetNonClientFrame;
    using TProbe::TProbe;

protected:
    // Fills the whole rectangle it is handed. If the frame were painted over the client area or
    // the scroll bars, their pixels would turn red and the test would see it.
    void PaintNonClientFrame(TCanvas& canvas, const TRect& rect) override {
        canvas.GetBrush()->SetColor(clRed);
        canvas.FillRect(rect);
    }
};

// A parent that counts its alignments.
class TAligningProbe : public TCustomControl {
    TL_CLASS(TAligningProbe, TCustomControl)
    using TCustomControl::TCustomControl;
    // Number of AlignControls calls so far. Setting up an aligned child raises it too, so a test
    // sets it back to 0 before the part it measures.
    int Alignments = 0;

protected:
    // Counts and then lets the base class do the real placing, so a test can check the children's
    // bounds as well as the number of alignments.
    void AlignControls(TControl* control, TRect& rect) override {
        ++Alignments;
        TCustomControl::AlignControls(control, rect);
    }
};

// Gives each test a shown form with one probe of 200 by 150 in its top left corner. Tests place
// further controls to the right of x 200 or below y 150 when these must not overlap the probe.
class ControlsTest : public ::testing::Test {
protected:
    // The probe gets its parent before the form is shown, so both appear together. The messages of
    // showing are handled next and the log is cleared last, which leaves a test with entries of
    // its own making.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 400, 300);
        probe = Make("probe", 0, 0, 200, 150);
        form->Show();
        Input::ProcessMessages();
        log.clear();
    }
    // Runs after the test body has ended, so a handler still installed on the form or its controls
    // must not refer to the body's local variables. The messages left by freeing are handled here
    // and not in the next test.
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Without a parent given, the control goes on the form. The form is the owner in both cases.
    // The bounds are set before the parent, so the control joins its parent at its final place.
    TProbe* Make(const std::string& name, int left, int top, int width, int height,
                 TWinControl* parent = nullptr) {
        auto* control = new TProbe(form, log);
        control->SetName(name);
        control->SetBounds(left, top, width, height);
        control->SetParent(parent ? parent : form);
        return control;
    }

    // Being a member, it is constructed before SetUp and destroyed after TearDown, so the form and
    // its controls spend their whole life on the test clock.
    Input::TTestClock clock;
    Log log;
    TForm* form = nullptr;
    TProbe* probe = nullptr;
};

} // namespace

TEST_F(ControlsTest, AMessagePassesWindowProcThenTheHandlerThenTheEvent) {
    // WindowProc can be replaced for one control. The previous procedure is kept so the new one
    // can pass messages on; without that call neither the control nor its events would see them.
    TWndMethod inherited = probe->WindowProc;
    probe->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_LBUTTONDOWN) log.push_back("WindowProc");
        inherited(message);
    };
    probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("OnMouseDown"); };
    Input::Press(probe, 12, 34);
    Input::Release(probe, 12, 34);
    // The replacement refers to local variables of this test, and the form outlives them until
    // TearDown, so the control gets its own procedure back before the body ends.
    probe->WindowProc = inherited;
    // The release passes the replaced WindowProc as well, but that one logs WM_LBUTTONDOWN alone,
    // hence the single entry of that name.
    EXPECT_EQ(log, (Log{"WindowProc", "probe.MouseDown 12,34", "OnMouseDown", "probe.MouseUp 12,34"}));
}

TEST_F(ControlsTest, WindowlessChildGetsMouseAndKeepsItUnderCapture) {
    auto* shape = new TShapeProbe(form, log);
    shape->SetBounds(50, 40, 40, 30);
    shape->SetParent(probe);
    Input::Press(shape, 5, 6);
    EXPECT_EQ(GetCaptureControl(), shape);
    Input::Move(probe, 150, 120); // far outside the shape: still the shape's
    Input::Release(probe, 150, 120);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    Input::Move(probe, 10, 10); // no capture: the parent's own
    // Captured positions are turned into the shape's coordinates even outside it: 150,120 on the
    // probe less the shape's corner 50,40 is 100,80. The last move adds no entry, since a probe
    // does not log moves.
    EXPECT_EQ(log, (Log{"shape.MouseDown 5,6", "shape.MouseMove 100,80", "shape.MouseUp 100,80"}));
}

TEST_F(ControlsTest, DoubleClickDependsOnTheClock) {
    struct Case {
        std::uint64_t gap;
        bool isDouble;
    };
    // The limit itself still counts: a gap of 500 ms makes a double click and 501 ms does not. A
    // gap of 0 has to work too, as the test clock stands still unless it is moved.
    const Case cases[] = {{0, true}, {500, true}, {501, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        clock.Advance(2000); // forget earlier clicks
        log.clear();
        Input::Click(probe, 20, 20);
        clock.Clock().Advance(c.gap);
        // One pixel beside the first click, so a small movement between the presses is shown not
        // to spoil the double click.
        Input::Press(probe, 21, 20);
        Input::Release(probe, 21, 20);
        const bool sawDouble = std::find(log.begin(), log.end(), "probe.DblClick") != log.end();
        EXPECT_EQ(sawDouble, c.isDouble);
        // The first click fills entries 0 and 1 with its press and release, so entry 2 is the
        // first thing the second press causes. For a double click that is DblClick, ahead of the
        // MouseDown marked double.
        EXPECT_EQ(log[2], c.isDouble ? "probe.DblClick" : "probe.MouseDown 21,20");
    }
}

// A busy program handles input late: what makes a double click is the time between the presses.
TEST_F(ControlsTest, DoubleClicksAreTimedByThePressesNotByTheirHandling) {
    const auto sawDouble = [&] { return std::find(log.begin(), log.end(), "probe.DblClick") != log.end(); };
    clock.Advance(2000);
    log.clear();
    Input::Click(probe, 20, 20);
    {
        Input::TBusyProgram busy; // the first click's work takes long
        // The second press comes 100 ms after the first but is handled 900 ms after it, once the
        // busy scope ends. Timed by the handling it would miss the 500 ms limit.
        clock.Clock().Advance(100);
        Input::Click(probe, 21, 20);
        clock.Clock().Advance(800);
    }
    EXPECT_TRUE(sawDouble()) << "two quick clicks, the second handled late";

    clock.Advance(2000);
    log.clear();
    {
        Input::TBusyProgram busy;
        Input::Click(probe, 20, 20);
        clock.Clock().Advance(400); // the first handled late, the second at once
    }
    // Here the error would go the other way. The presses lie at 0 and 600 ms, while the first is
    // handled at 400, so the handling times are a mere 200 ms apart and would pass for a double
    // click.
    clock.Clock().Advance(200);
    Input::Click(probe, 21, 20);
    EXPECT_FALSE(sawDouble()) << "two slow clicks, 600 ms apart";
}

// Input is stamped on the window system's clock: one stamp of another clock, or a jump of that
// clock, leaves the times of the input after it true.
TEST_F(ControlsTest, InputTimesStayTrueAfterAStampOfAnotherClock) {
    std::vector<DWORD> lags;
    auto inherited = probe->WindowProc;
    probe->WindowProc = [&](TMessage& message) {
        // The age of the press when it is handled, in unsigned arithmetic. A message time ahead of
        // the program's clock would show as a huge number and not as a negative one.
        if (message.Msg == WM_LBUTTONDOWN) lags.push_back(GetTickCount() - GetMessageTime());
        inherited(message);
    };
    // Clicks once with input stamped at the given distance from the program's clock and returns
    // how old the press seemed. The click is handled at once, so the true answer is 0.
    const auto lagOfClick = [&](std::int32_t offset) {
        Input::TInputStampOffset stamps(offset);
        lags.clear();
        Input::Click(probe, 20, 20);
        clock.Advance(1000); // no double clicks
        // If no press arrived, the largest DWORD is returned, so a lost click fails the comparison
        // with 0 and does not pass for a perfect result.
        return lags.empty() ? DWORD(-1) : lags.front();
    };
    const std::int32_t windowSystem = -123456; // the window system's clock, behind the program's
    struct Step {
        const char* name;
        std::int32_t offset;
        bool unstamped = false;
    };
    // The order matters, as each step starts from what the earlier ones left behind. The odd
    // stamps stand between ordinary ones to show that the ordinary ones still come out right
    // afterwards.
    const Step steps[] = {
        {"the window system's clock", windowSystem},
        {"an event of a device whose clock is far ahead", windowSystem + 50000000},
        {"the window system's clock after it", windowSystem},
        {"an event of a device whose clock is far behind", windowSystem - 50000000},
        {"the window system's clock after that", windowSystem},
        {"the window system's clock jumps ahead", windowSystem + 3000},
        {"an unstamped event (stamp 0)", 0, true},
        {"the window system's clock jumped ahead", windowSystem + 3000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A stamp is the program's time plus the offset, so an offset of minus the present tick
        // count gives 0. It is worked out within the loop because the clock moves a second with
        // each click.
        EXPECT_EQ(lagOfClick(step.unstamped ? -static_cast<std::int32_t>(GetTickCount()) : step.offset), 0u);
    }

    // Back from the jump, the least distance seen lately grows back to the clock's.
    DWORD lag = 0;
    // Each round moves the clock by a second, which gives the correction 15 seconds to settle. The
    // lags on the way may differ from 0; the one from the last round is checked.
    for (int second = 0; second < 15; ++second)
        lag = lagOfClick(windowSystem);
    EXPECT_EQ(lag, 0u) << "the clock jumped back 3 s";
    probe->WindowProc = inherited;
}

TEST_F(ControlsTest, KeysGoToTheFocusedControlWithTheirCharacters) {
    probe->SetFocus();
    ASSERT_TRUE(probe->Focused());
    log.clear();
    Input::Key('A', {ssShift});
    EXPECT_EQ(log, (Log{"probe.KeyDown 65", "probe.KeyPress A"}));
    log.clear();
    probe->EatCharInKeyDown = true; // a handler removes the character that follows its key
    // The key still reaches KeyDown, but its character is gone from the queue by the time the loop
    // looks for it, so no KeyPress entry follows.
    Input::Key('B');
    EXPECT_EQ(log, (Log{"probe.KeyDown 66"}));
}

TEST_F(ControlsTest, TabMovesTheFocusUnlessTheControlWantsIt) {
    TProbe* second = Make("second", 0, 160, 100, 50);
    probe->SetTabStop(true);
    second->SetTabStop(true);
    probe->SetFocus();
    log.clear();
    // The probe's dialog code is 0, so the Tab is used up by the move of the focus before it could
    // become a KeyDown.
    Input::Key(VK_TAB);
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(log, (Log{"probe.Exit", "second.Enter"})); // no key and no tab character reached them
    log.clear();
    // From here on the second probe asks for Tab itself: the same key now stays with it and the
    // focus does not move.
    second->DialogCode = DLGC_WANTTAB;
    Input::Key(VK_TAB);
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(log, (Log{"second.KeyDown 9", "second.KeyPress \t"}));
}

TEST_F(ControlsTest, EnterAndExitFollowTheActiveControlAcrossParents) {
    auto* panel = new TPanel(form);
    panel->SetName("panel");
    panel->SetBounds(210, 0, 150, 150);
    panel->SetParent(form);
    TProbe* inner = Make("inner", 10, 10, 50, 50, panel);
    bool panelEntered = false, panelExited = false;
    // The panel is no probe and writes no log, so flags record its events. It never gets the focus
    // itself; its OnEnter comes from a child of it becoming active.
    panel->OnEnter = [&](TObject*) { panelEntered = true; };
    panel->OnExit = [&](TObject*) { panelExited = true; };
    probe->SetFocus();
    log.clear();
    inner->SetFocus();
    EXPECT_EQ(log, (Log{"probe.Exit", "inner.Enter"}));
    EXPECT_TRUE(panelEntered);
    EXPECT_EQ(form->GetActiveControl(), inner);
    EXPECT_EQ(Screen->GetActiveControl(), inner);
    // Going back to the probe leaves the inner control and the panel around it, so the panel's
    // OnExit is raised although the panel had no focus to lose.
    probe->SetFocus();
    EXPECT_TRUE(panelExited);
}

TEST_F(ControlsTest, APopupWindowTakesNeitherFocusNorTheActiveForm) {
    probe->SetFocus();
    log.clear();
    auto* popup = new TForm(nullptr);
    popup->SetBounds(0, 0, 100, 80);
    popup->ShowPopup(5000, 5000); // placed inside the work area
    Input::ProcessMessages();
    const TRect area = Screen->GetWorkAreaRect();
    EXPECT_LE(popup->GetLeft() + popup->GetWidth(), area.Right);
    EXPECT_LE(popup->GetTop() + popup->GetHeight(), area.Bottom);
    EXPECT_TRUE(probe->Focused());
    EXPECT_EQ(Screen->GetActiveForm(), form);
    EXPECT_TRUE(form->GetActive());
    popup->Free();
    // Checked after the popup has been freed, so this covers its closing as well as its showing:
    // neither may log an Exit or a second Enter on the probe.
    EXPECT_TRUE(log.empty()); // no Exit
}

TEST_F(ControlsTest, PaintingFillsTheImageOnlyWithinTheUpdateRegion) {
    probe->Fill = clRed;
    probe->Invalidate();
    // Nothing asks for a repaint between the invalidation and this read, so the test relies on
    // Pixel seeing the waiting paint done.
    EXPECT_EQ(Input::Pixel(probe, 100, 100), clRed);
    probe->Fill = clLime;
    const TRect part = Rect(0, 0, 10, 10);
    // Paint will fill the whole client area with lime, yet just the 10 by 10 corner is invalid.
    // The pixel at 50,50 therefore keeps its red unless painting runs past the update region.
    InvalidateRect(probe->GetHandle(), &part, false);
    probe->Update();
    EXPECT_EQ(Input::Pixel(probe, 5, 5), clLime);
    EXPECT_EQ(Input::Pixel(probe, 50, 50), clRed);
}

TEST_F(ControlsTest, TheCaretInvertsItsPlaceWhileShownAndGoesWithItsWindow) {
    probe->Repaint();
    const HWND window = probe->GetHandle();
    TBitmap pattern;
    EXPECT_FALSE(CreateCaret(window, &pattern, 2, 10)); // only solid carets
    ASSERT_TRUE(CreateCaret(window, nullptr, 2, 10));
    ASSERT_TRUE(SetCaretPos(20, 30));
    // Each of its corners and the pixels just outside them.
    const auto caretAt = [&](int x, int y, TColor inside, TColor outside) {
        EXPECT_EQ(Input::Pixel(probe, x, y), inside);
        EXPECT_EQ(Input::Pixel(probe, x + 1, y + 9), inside);
        EXPECT_EQ(Input::Pixel(probe, x + 2, y), outside);
        EXPECT_EQ(Input::Pixel(probe, x, y + 10), outside);
        EXPECT_EQ(Input::Pixel(probe, x - 1, y), outside);
    };
    caretAt(20, 30, clWhite, clWhite); // made hidden
    EXPECT_TRUE(ShowCaret(window));
    caretAt(20, 30, clBlack, clWhite);
    // Hiding counts: two hides take two shows.
    EXPECT_TRUE(HideCaret(window));
    EXPECT_TRUE(HideCaret(window));
    EXPECT_TRUE(ShowCaret(window));
    // Two hides and one show leave the count one short, so the caret is still invisible here; the
    // next show brings it back.
    caretAt(20, 30, clWhite, clWhite);
    EXPECT_TRUE(ShowCaret(window));
    EXPECT_FALSE(ShowCaret(window)); // shown already
    caretAt(20, 30, clBlack, clWhite);
    ASSERT_TRUE(SetCaretPos(50, 60));
    // Moving a shown caret has to restore the pixels at the old place before the new place is
    // inverted, or a black mark would stay behind.
    caretAt(20, 30, clWhite, clWhite);
    caretAt(50, 60, clBlack, clWhite);
    TPoint at;
    EXPECT_TRUE(GetCaretPos(at));
    EXPECT_EQ(at, Point(50, 60));
    probe->Fill = clRed; // what lies under it is inverted
    // The repaint happens while the caret is shown, so the fresh red must be inverted again
    // afterwards. Inverted red is aqua: 255,0,0 becomes 0,255,255.
    probe->Repaint();
    caretAt(50, 60, clAqua, clRed);
    EXPECT_TRUE(DestroyCaret());
    // Destroying the caret puts back the pixels under it. After that there is no position to ask
    // for and nothing to show, so both calls fail.
    caretAt(50, 60, clRed, clRed);
    EXPECT_FALSE(GetCaretPos(at));
    EXPECT_FALSE(ShowCaret(window));

    TProbe* other = Make("other", 210, 0, 100, 100);
    ASSERT_TRUE(CreateCaret(other->GetHandle(), nullptr, 1, 8));
    EXPECT_FALSE(ShowCaret(window)); // not its caret
    // The caret goes with the window that owns it, without a call to DestroyCaret, which is why
    // the position can no longer be read.
    other->Free();
    EXPECT_FALSE(GetCaretPos(at));
}

TEST_F(ControlsTest, WindowlessChildrenArePaintedAfterTheParentInsideTheirBounds) {
    auto* shape = new TShapeProbe(form, log);
    shape->SetBounds(50, 40, 40, 30);
    shape->SetParent(probe);
    probe->Repaint();
    EXPECT_EQ(Input::Pixel(probe, 60, 50), clBlue);
    // Pixel takes coordinates of the control it is given, so 0,0 of the shape is the point 50,40
    // of the probe.
    EXPECT_EQ(Input::Pixel(shape, 0, 0), clBlue);
    // The shape covers 50 to 90 across and 40 to 70 down. This pixel and the next lie within the
    // 20 pixels it paints too far, so both would be blue if its drawing were not clipped.
    EXPECT_EQ(Input::Pixel(probe, 45, 50), clWhite);
    EXPECT_EQ(Input::Pixel(probe, 95, 75), clWhite);
}

TEST_F(ControlsTest, NotXorDrawingOutsidePaintingDrawsOnTheImageAndUndoesItself) {
    probe->Repaint();
    TCanvas* canvas = probe->GetCanvas();
    // The result is the inverse of pen XOR pixel. A black pen turns white into black and black
    // into white, so drawing the same line twice restores the image.
    canvas->GetPen()->SetMode(pmNotXor);
    canvas->GetPen()->SetColor(clBlack);
    auto line = [&] {
        canvas->MoveTo(10, 30);
        canvas->LineTo(100, 30);
    };
    line();
    EXPECT_EQ(Input::Pixel(probe, 50, 30), clBlack); // white NOT-XOR black
    line();
    EXPECT_EQ(Input::Pixel(probe, 50, 30), clWhite);
}

TEST_F(ControlsTest, ScrollWindowShiftsPixelsAndInvalidatesTheUncoveredStrip) {
    probe->Repaint();
    HDC dc = GetDC(probe->GetHandle());
    TRect band = Rect(0, 20, 200, 30);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Draws straight on the window's image, outside Paint, so the black band is known to the image
    // alone and a repaint of the whole window would wipe it out.
    FillRect(dc, band, black);
    DeleteObject(black);
    ReleaseDC(probe->GetHandle(), dc);
    TRect update;
    // Set after the last repaint, so that yellow can appear just where the scrolling makes the
    // window paint anew.
    probe->Fill = clYellow;
    ScrollWindowEx(probe->GetHandle(), 0, -10, nullptr, nullptr, nullptr, &update, SW_INVALIDATE);
    // Of the 150 rows, moving up by 10 uncovers the last 10, rows 140 to 149. The band from rows
    // 20 to 29 now fills rows 10 to 19, and row 25 shows what was white at row 35.
    EXPECT_EQ(update, Rect(0, 140, 200, 150));
    EXPECT_EQ(Input::Pixel(probe, 5, 15), clBlack); // moved up by 10
    EXPECT_EQ(Input::Pixel(probe, 5, 25), clWhite);
    EXPECT_EQ(Input::Pixel(probe, 5, 145), clYellow); // repainted strip
}

TEST_F(ControlsTest, ScrollBarsSendScrollCodesAndKeepThePositionInRange) {
    HWND handle = probe->GetHandle();
    const int clientWidth = probe->GetClientWidth();
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 500;
    // The last position still shows a full page: 99 - 10 + 1 = 90, so the requested 500 is cut to
    // 90. Setting a range larger than the page also makes the bar appear and takes its width from
    // the client area.
    EXPECT_EQ(SetScrollInfo(handle, SB_VERT, info, true), 90);
    EXPECT_TRUE(GetWindowLong(handle, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(probe->GetClientWidth(), clientWidth - GetSystemMetrics(SM_CXVSCROLL));

    Input::ScrollBar(probe, SB_VERT, SB_LINEUP);
    Input::TrackThumb(probe, SB_VERT, 40);
    TScrollInfo track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(handle, SB_VERT, track);
    // Dragging changes the track position alone. The probe does not answer the scroll message by
    // setting a new position, so the position itself stays at 90.
    EXPECT_EQ(track.nTrackPos, 40);
    EXPECT_EQ(track.nPos, 90); // the window moves the thumb itself
    Input::ReleaseThumb(probe, SB_VERT);
    std::vector<std::pair<int, int>> codes;
    for (const TMessage& message : probe->Scrolls)
        codes.emplace_back(message.WParamLo(), message.WParamHi());
    // The position travels with the two thumb codes and is 0 with the others. Letting go of the
    // thumb sends the final position first and then the end of the scrolling.
    EXPECT_EQ(codes, (std::vector<std::pair<int, int>>{
                         {SB_LINEUP, 0}, {SB_THUMBTRACK, 40}, {SB_THUMBPOSITION, 40}, {SB_ENDSCROLL, 0}}));

    // With this mask the page of 10 set before is kept. The range 0 to 5 has 6 positions, fewer
    // than one page, so there is nothing left to scroll.
    info.fMask = SIF_RANGE;
    info.nMax = 5; // fits the page: the bar goes
    SetScrollInfo(handle, SB_VERT, info, true);
    EXPECT_FALSE(GetWindowLong(handle, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(probe->GetClientWidth(), clientWidth);
}

TEST_F(ControlsTest, AFrameSurroundsTheClientAreaAndTheScrollBars) {
    auto* framed = new TFramedProbe(form, log);
    framed->SetName("framed");
    framed->SetBounds(210, 10, 100, 80);
    framed->SetParent(form);
    framed->SetNonClientFrame(3);
    Input::ProcessMessages();
    // A frame of 3 on both sides takes 6 from each size: 100 becomes 94 and 80 becomes 74. The
    // client origin moves in by 3, from 210,10 to 213,13.
    EXPECT_EQ(framed->GetClientWidth(), 94);
    EXPECT_EQ(framed->GetClientHeight(), 74);
    EXPECT_EQ(framed->ClientToScreen(Point(0, 0)), form->ClientToScreen(Point(213, 13)));
    // Positions count from the client origin, so the frame has negative ones. Client columns end
    // at 93 and the right frame starts at 94; column -4 is outside the window, where there is no
    // pixel and the answer is -1.
    const struct {
        int X, Y;
        TColor Color;
    } pixels[] = {{0, 0, clWhite}, {93, 73, clWhite}, {-1, 10, clRed}, {-3, -3, clRed},
                  {94, 10, clRed}, {10, 76, clRed},   {-4, 10, -1}};
    for (const auto& pixel : pixels)
        EXPECT_EQ(Input::Pixel(framed, pixel.X, pixel.Y), pixel.Color) << pixel.X << "," << pixel.Y;
    // Presses reach the client at their client point; on the frame they are nobody's.
    Input::Click(framed, 0, 0);
    Input::Click(framed, -2, 5);
    Input::Click(framed, 95, 5);
    EXPECT_EQ(log, (Log{"framed.MouseDown 0,0", "framed.MouseUp 0,0"}));
    // Two scroll bars stand inside the frame; the corner between them is the button face.
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    SetScrollInfo(framed->GetHandle(), SB_VERT, info, true);
    SetScrollInfo(framed->GetHandle(), SB_HORZ, info, true);
    // The bars take their room from the client area and not from the frame, so the client shrinks
    // by the bar sizes while the frame stays where it was.
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(framed->GetClientWidth(), 94 - cx);
    EXPECT_EQ(framed->GetClientHeight(), 74 - cy);
    // The corner starts at the new client width and height; two pixels further in lies inside it.
    // The next two checks take the same row in the frame on either side, which must still be red.
    EXPECT_EQ(Input::Pixel(framed, 94 - cx + 2, 74 - cy + 2), ColorToRGB(clBtnFace));
    EXPECT_EQ(Input::Pixel(framed, 94, 74 - cy + 2), clRed);
    EXPECT_EQ(Input::Pixel(framed, -1, 74 - cy + 2), clRed);
}

TEST_F(ControlsTest, DragAndDropBetweenTwoControls) {
    TProbe* target = Make("target", 220, 0, 150, 150);
    probe->SetDragMode(dmAutomatic);
    // A press alone then starts no drag; the pointer has to travel past the threshold first. Mouse
    // is shared by the whole program, so the setting is put back at the end of the test.
    Mouse->SetDragImmediate(false);
    std::vector<TDragState> states;
    TObject* droppedSource = nullptr;
    TPoint droppedAt;
    TObject* endTarget = reinterpret_cast<TObject*>(1);
    target->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
        states.push_back(state);
        accept = source == probe;
    };
    target->OnDragDrop = [&](TObject*, TObject* source, int x, int y) {
        droppedSource = source;
        droppedAt = Point(x, y);
    };
    probe->OnEndDrag = [&](TObject*, TObject* to, int, int) { endTarget = to; };

    Input::Press(probe, 10, 10);
    Input::Move(probe, 13, 12); // within the threshold: no drag yet
    EXPECT_EQ(GetDragObject(), nullptr);
    Input::Move(target, 20, 30);
    Input::Move(target, 25, 35);
    EXPECT_NE(GetDragObject(), nullptr);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crDrag));
    Input::Release(target, 25, 35);
    // The first move onto the target counts as entering and the second as moving. The release adds
    // no further state: it leads to OnDragDrop.
    EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragMove}));
    EXPECT_EQ(droppedSource, probe);
    EXPECT_EQ(droppedAt, Point(25, 35));
    EXPECT_EQ(endTarget, target);
    EXPECT_EQ(GetDragObject(), nullptr);
    Mouse->SetDragImmediate(true);
}

TEST_F(ControlsTest, EscapeCancelsADragWithoutDrop) {
    TProbe* target = Make("target", 220, 0, 150, 150);
    bool dropped = false;
    // Neither null nor a real control. A cancelled drag reports null as its target, so this start
    // value tells a call with null from no call at all. It is compared and must not be used as an
    // object.
    TObject* endTarget = reinterpret_cast<TObject*>(1);
    target->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    target->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = true; };
    probe->OnEndDrag = [&](TObject*, TObject* to, int, int) { endTarget = to; };
    // The Escape key goes through the focused control, so something has to hold the focus before
    // the drag begins.
    probe->SetFocus();
    Input::Press(probe, 10, 10);
    // Starts the drag at once, without waiting for the pointer to pass the threshold.
    probe->BeginDrag(true);
    Input::Move(target, 20, 20);
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(GetDragObject(), nullptr);
    // The button is still down when the drag is cancelled. This later release over a target that
    // accepts must not turn into a drop.
    Input::Release(target, 20, 20);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(endTarget, nullptr);
}

TEST_F(ControlsTest, CursorFollowsTheControlUnderThePointer) {
    probe->SetCursor(crHSplit);
    Input::Move(probe, 10, 10);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
    // This point is outside the probe's 200 by 150 and so belongs to the form, which has no cursor
    // of its own set.
    Input::Move(form, 300, 250);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crDefault));
    Input::Move(probe, 10, 10);
    probe->SetCursor(crSizeWE); // changes at once under the pointer
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crSizeWE));
}

TEST_F(ControlsTest, AlignAndAnchorsFollowTheParentsSize) {
    probe->SetAlign(alTop);
    probe->SetHeight(40);
    TProbe* client = Make("client", 0, 0, 10, 10);
    client->SetAlign(alClient);
    TProbe* corner = Make("corner", 350, 250, 20, 20);
    // The corner's right and bottom edges are 30 from the form's: 400 - 370 and 300 - 270.
    // Anchored there it keeps these distances, so a form of 500 by 350 puts it at 450,300.
    corner->SetAnchors({akRight, akBottom});
    EXPECT_EQ(probe->GetBoundsRect(), Rect(0, 0, 400, 40));
    // The top control keeps its height of 40 and takes the full width. The client control gets
    // what remains below it, and its own 10 by 10 no longer matters.
    EXPECT_EQ(client->GetBoundsRect(), Rect(0, 40, 400, 300));
    form->SetBounds(10, 20, 500, 350);
    EXPECT_EQ(probe->GetBoundsRect(), Rect(0, 0, 500, 40));
    EXPECT_EQ(client->GetBoundsRect(), Rect(0, 40, 500, 350));
    EXPECT_EQ(corner->GetBoundsRect(), Rect(450, 300, 470, 320));
}

// A chart adds thousands of unaligned shapes: each must not align every sibling again.
TEST_F(ControlsTest, OnlyAnAlignedChildAlignsItsSiblingsAgain) {
    auto* parent = new TAligningProbe(form);
    parent->SetBounds(0, 0, 300, 200);
    parent->SetParent(form);
    // There has to be an aligned sibling, or a needless alignment would have nothing to place.
    // Setting this up aligns the parent too, so the count starts anew on the next line.
    Make("top", 0, 0, 10, 10, parent)->SetAlign(alTop);
    parent->Alignments = 0;
    for (int i = 0; i < 3; ++i) {
        TProbe* shape = Make("shape" + std::to_string(i), 20 * i, 50, 10, 10, parent);
        shape->SetVisible(false);
        shape->SetVisible(true);
        if (i == 0) shape->Free();
    }
    EXPECT_EQ(parent->Alignments, 0);
    auto* bottom = new TProbe(form, log);
    bottom->SetBounds(0, 0, 10, 30);
    // The alignment is set before the parent, so that joining the parent is the one step that
    // aligns. Make sets the parent first and would not show this.
    bottom->SetAlign(alBottom);
    bottom->SetParent(parent);
    EXPECT_EQ(parent->Alignments, 1);
    EXPECT_EQ(bottom->GetBoundsRect(), Rect(0, 170, 300, 200));
    bottom->SetVisible(false);
    bottom->Free();
    // Hiding and then freeing the aligned child add two to the one counted when it joined its
    // parent.
    EXPECT_EQ(parent->Alignments, 3);
}

TEST_F(ControlsTest, AnExceptionInAHandlerReachesOnException) {
    std::string caught;
    // The text is copied while the handler runs, so nothing refers to the exception object after
    // the call.
    Application->OnException = [&](TObject*, Exception* e) { caught = e->GetMessage(); };
    probe->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw EConvertError("no way"); };
    Input::Click(probe, 5, 5);
    // Application outlives the test, and the handler refers to a local variable, so it must not
    // stay installed.
    Application->OnException = nullptr;
    EXPECT_EQ(caught, "no way");
}

TEST_F(ControlsTest, AHandlerMayFreeItsOwnControl) {
    for (const bool raises : {false, true}) {
        SCOPED_TRACE(raises ? "then raises" : "and returns");
        TProbe* doomed = Make("doomed", 0, 160, 100, 50);
        std::vector<TObject*> senders;
        Application->OnException = [&](TObject* sender, Exception*) { senders.push_back(sender); };
        // The handler goes with its control: it reads what it needs first.
        doomed->OnMouseDown = [doomed, raises](TObject*, TMouseButton, TShiftState, int, int) {
            const bool raise = raises;
            doomed->Free();
            if (raise) throw EConvertError("gone");
        };
        // The control disappears while its own press is being handled, so nothing on the way back
        // through the message routing may use it. No release follows, as there is no control left
        // to send it to.
        Input::Press(doomed, 5, 5);
        Application->OnException = nullptr;
        // The error reaches the program without the control it came from.
        EXPECT_EQ(senders, raises ? std::vector<TObject*>{nullptr} : std::vector<TObject*>{});
        // The fixture's probe is the one control left, so the freed one has taken itself off the
        // form. This also lets the next round start from the same state.
        EXPECT_EQ(form->GetControlCount(), 1);
    }
}

TEST_F(ControlsTest, FreeingAWindowTakesItOutOfTabOrderAndFocus) {
    TProbe* second = Make("second", 0, 160, 100, 50);
    probe->SetTabStop(true);
    second->SetTabStop(true);
    second->SetFocus();
    second->Free();
    // The form must not keep a pointer to the freed control. The focus is not handed to another
    // control by itself either: the active control becomes null.
    EXPECT_EQ(form->GetActiveControl(), nullptr);
    probe->SetFocus();
    log.clear();
    Input::Key(VK_TAB); // the only tab stop left keeps the focus
    EXPECT_TRUE(probe->Focused());
    EXPECT_EQ(form->GetControlCount(), 1);
}

TEST_F(ControlsTest, PointerEnterLeaveAndTheApplicationHint) {
    TProbe* second = Make("second", 220, 0, 100, 100);
    probe->SetHint("Chart|Drag slots to move them");
    std::vector<std::string> seen;
    auto watch = [&](TControl* control, const std::string& name) {
        TWndMethod inherited = control->WindowProc;
        // The previous procedure and the name are locals of the helper and are copied into the
        // replacement, which lives on after the helper returns. The list belongs to the test and
        // is shared by reference.
        control->WindowProc = [&seen, inherited, name](TMessage& message) {
            if (message.Msg == CM_MOUSEENTER) seen.push_back(name + " enter");
            if (message.Msg == CM_MOUSELEAVE) seen.push_back(name + " leave");
            inherited(message);
        };
        return inherited;
    };
    TWndMethod probeProc = watch(probe, "probe");
    TWndMethod secondProc = watch(second, "second");
    Input::Move(probe, 5, 5);
    // The part after the bar goes to the application's hint and the part before it to the hint
    // window. A hint without a bar, like "Resource" below, serves whole.
    EXPECT_EQ(Application->GetHint(), "Drag slots to move them");
    Input::Move(second, 5, 5);
    EXPECT_EQ(Application->GetHint(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"probe enter", "probe leave", "second enter"}));
    // A control that changes its hint while the pointer is over it (the side bar, item by item) changes
    // the application's hint with it; another control's hint does not.
    second->SetHint("Resource");
    EXPECT_EQ(Application->GetHint(), "Resource");
    probe->SetHint("Chart|Drag");
    EXPECT_EQ(Application->GetHint(), "Resource");
    second->SetHint("");
    EXPECT_EQ(Application->GetHint(), "");
    form->SetHint("Form|The whole form");
    // The pointer is still over the second probe, whose hint is empty by now, so the hint of its
    // parent is used.
    EXPECT_EQ(Application->GetHint(), "The whole form");
    form->SetHint("");
    probe->WindowProc = probeProc;
    second->WindowProc = secondProc;
}

namespace {
// A drag source with images that follow the pointer.
class TImageSource : public TCustomControl {
    TL_CLASS(TImageSource, TCustomControl)
    TImageSource(TComponent* owner) : TCustomControl(owner), images(16, 16, nullptr) {
        TBitmap bitmap;
        bitmap.SetSize(16, 16);
        images.Add(&bitmap, nullptr);
        // Puts the hot spot at 8,8, the middle of the 16 by 16 image, so the image is drawn with
        // its corner 8 pixels left of and above the pointer.
        images.SetDragImage(0, 8, 8);
    }
    // Hands out a pointer to the member, so the list lives as long as the source control and the
    // caller must not free it.
    TDragImageList* GetDragImages() override { return &images; }
    TDragImageList images;
};
} // namespace

TEST_F(ControlsTest, DragImagesFollowThePointerOverControlsThatShowThem) {
    auto* source = new TImageSource(form);
    source->SetBounds(0, 160, 100, 50);
    source->SetParent(form);
    TProbe* target = Make("target", 220, 0, 150, 150);
    target->SetControlStyle(target->GetControlStyle() + csDisplayDragImage);
    Input::Press(source, 10, 10);
    source->BeginDrag(true);
    EXPECT_TRUE(source->images.GetDragging());
    Input::Move(target, 30, 40);
    EXPECT_TRUE(source->images.GetDragVisible());
    // With the pointer at 30,40 and the hot spot at 8,8 the image's corner is at 22,32 on the
    // target. The drag position is kept in screen coordinates.
    EXPECT_EQ(source->images.GetDragPosition(), target->ClientToScreen(Point(30 - 8, 40 - 8)));
    Input::Move(probe, 30, 40); // probe does not show drag images
    // Hidden is not ended: the drag goes on over a control without the style, and the dragging
    // stops with the release below.
    EXPECT_FALSE(source->images.GetDragVisible());
    Input::Release(probe, 30, 40);
    EXPECT_FALSE(source->images.GetDragging());
}

TEST_F(ControlsTest, HintWindowShowsAfterThePauseAndGoesAwayAgain) {
    probe->SetHint("Chart|Drag slots to move them");
    probe->SetShowHint(true);
    Input::Move(probe, 20, 30);
    // One millisecond short of the pause, to pin down the limit. The hint window may not have been
    // made yet, so null is accepted as not showing.
    clock.Advance(Application->GetHintPause() - 1);
    THintWindow* hint = Application->GetHintWindow();
    EXPECT_TRUE(!hint || !hint->IsShowing());
    clock.Advance(1);
    hint = Application->GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsShowing());
    EXPECT_EQ(hint->GetCaption(), "Chart");
    // The window opens 20 pixels below the pointer and shows the short part of the hint.
    EXPECT_EQ(hint->GetTop(), probe->ClientToScreen(Point(20, 30)).Y + 20);
    EXPECT_EQ(Input::Pixel(hint, hint->GetWidth() / 2, hint->GetHeight() - 2),
              static_cast<TColor>(ColorToRGB(clInfoBk)));
    clock.Advance(Application->GetHintHidePause());
    EXPECT_FALSE(hint->IsShowing());

    // The pointer has to leave the control and come back before the hint, which went away after
    // its time, is shown a second time.
    Input::Move(form, 300, 250);
    Input::Move(probe, 20, 30); // shows again, and a click puts it away
    clock.Advance(Application->GetHintPause());
    EXPECT_TRUE(hint->IsShowing());
    Input::Press(probe, 20, 30);
    EXPECT_FALSE(hint->IsShowing());
    Input::Release(probe, 20, 30);
}

TEST_F(ControlsTest, WheelGoesToTheFocusedControlWithScreenPosition) {
    TProbe* second = Make("second", 220, 0, 100, 100);
    second->SetFocus();
    std::vector<std::pair<int, TPoint>> wheels;
    second->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint at, bool& handled) {
        wheels.emplace_back(delta, at);
        handled = true;
    };
    Input::Wheel(probe, 10, 10, -120); // over another control: still the focused one's
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].first, -120);
    // The focused control gets the place of the pointer on the screen, although the pointer is
    // over another control.
    EXPECT_EQ(wheels[0].second, probe->ClientToScreen(Point(10, 10)));
}

TEST_F(ControlsTest, KeyboardHooksSeeKeysFirstAndCanSwallowThem) {
    probe->SetFocus();
    log.clear();
    std::vector<std::string> hooks;
    HHOOK older = SetWindowsHookEx(WH_KEYBOARD, [&](int code, WPARAM key, LPARAM data) -> LRESULT {
        // The top bit of the data is set when the key is released and clear when it is pressed.
        hooks.push_back("older " + std::to_string(key) + ((data & 0x80000000) ? " up" : " down"));
        // An answer other than 0 swallows the key: F3, code 114, never reaches the probe, while
        // F4, code 115, does.
        return key == VK_F3 ? 1 : 0;
    });
    HHOOK newer = SetWindowsHookEx(WH_KEYBOARD, [&](int code, WPARAM key, LPARAM data) -> LRESULT {
        hooks.push_back("newer");
        // The newest hook is called first and the older one gets the key through this call alone.
        // Its answer must be returned as it is, or F3 would no longer be swallowed.
        return CallNextHookEx(newer, code, key, data);
    });
    Input::KeyDown(VK_F3);
    Input::KeyDown(VK_F4);
    EXPECT_EQ(hooks, (std::vector<std::string>{"newer", "older 114 down", "newer", "older 115 down"}));
    EXPECT_EQ(log, (Log{"probe.KeyDown 115"}));
    EXPECT_TRUE(UnhookWindowsHookEx(newer));
    EXPECT_TRUE(UnhookWindowsHookEx(older));
    EXPECT_FALSE(UnhookWindowsHookEx(older));
    // Sent after the hooks are gone, so these releases are not recorded. They leave no key held
    // down for the tests that follow.
    Input::KeyUp(VK_F3);
    Input::KeyUp(VK_F4);
}

TEST_F(ControlsTest, OnShowHintCanChangeOrRefuseTheHint) {
    probe->SetHint("Chart");
    probe->SetShowHint(true);
    bool allow = true;
    Application->OnShowHint = [&](std::string& text, bool& canShow, THintInfo& info) {
        EXPECT_EQ(info.HintControl, probe);
        EXPECT_EQ(info.CursorPos, Point(20, 30));
        // The text comes in as the short hint and is changed in place: "Chart" becomes "Chart of
        // Chart", which is what the window then shows.
        text = "Chart of " + text;
        canShow = allow;
    };
    Input::Move(probe, 20, 30);
    clock.Advance(Application->GetHintPause());
    ASSERT_NE(Application->GetHintWindow(), nullptr);
    EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "Chart of Chart");
    Application->CancelHint();
    allow = false;
    // The clock stands still during these three moves, so no hint comes due on the way. The last
    // one returns to 20,30, the position the handler expects.
    Input::Move(probe, 21, 30);
    Input::Move(form, 300, 250);
    Input::Move(probe, 20, 30);
    clock.Advance(Application->GetHintPause());
    EXPECT_FALSE(Application->GetHintWindow()->IsShowing());
    // The handler refers to a local variable and Application outlives the test, so it is taken
    // away here.
    Application->OnShowHint = nullptr;
}

TEST_F(ControlsTest, AHandlerThatIgnoresPaintDoesNotHangTheLoop) {
    int paints = 0;
    TWndMethod inherited = probe->WindowProc;
    probe->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_PAINT) {
            // The window stays marked for painting after this. A loop that sent WM_PAINT for as
            // long as that mark stands would not end; two runs of the loop bring one message.
            ++paints; // neither paints nor validates
            return;
        }
        inherited(message);
    };
    probe->Invalidate();
    Input::ProcessMessages();
    Input::ProcessMessages();
    probe->WindowProc = inherited;
    EXPECT_EQ(paints, 1);
}

TEST_F(ControlsTest, ARightClickOpensThePopupMenuOfTheControlOrItsParent) {
    // A component stands in for the menu unit's popup menu: the layer only passes it on.
    TComponent stand(nullptr);
    // The pointer is passed along and compared but not used as a menu, so what it really points to
    // does not matter here.
    auto* menu = reinterpret_cast<TPopupMenu*>(&stand);
    std::vector<std::pair<TControl*, TPoint>> popups;
    // Answers the request in place of a menu that would wait for the user, and records where and
    // for which control it was to open.
    TModalResponderScope responder([&](TModalRequest& request) {
        EXPECT_EQ(request.Kind, mkPopupMenu);
        EXPECT_EQ(request.Menu, menu);
        popups.emplace_back(request.PopupComponent, request.Position);
        return -1;
    });
    // The child has no menu of its own, so the click looks to its parent. The request then names
    // the probe but keeps the place clicked on the child.
    TProbe* child = Make("child", 10, 10, 50, 50, probe);
    probe->SetPopupMenu(menu);
    Input::Click(child, 5, 6, mbRight);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, probe);
    EXPECT_EQ(popups[0].second, child->ClientToScreen(Point(5, 6)));
    probe->SetPopupMenu(nullptr);
}

TEST_F(ControlsTest, TypedTextArrivesAsKeyPressesAndControlCharacters) {
    probe->SetFocus();
    log.clear();
    Input::Type("aB1");
    Input::Key('C', {ssCtrl}); // Ctrl+C types character 3
    Log presses;
    for (const std::string& entry : log)
        if (entry.rfind("probe.KeyPress", 0) == 0) presses.push_back(entry);
    EXPECT_EQ(presses, (Log{"probe.KeyPress a", "probe.KeyPress B", "probe.KeyPress 1",
                            "probe.KeyPress " + std::string(1, '\x03')}));
}

TEST_F(ControlsTest, TextTravelsThroughTheTextMessages) {
    probe->SetCaption("Roster chart");
    char buffer[8];
    EXPECT_EQ(probe->Perform(WM_GETTEXTLENGTH), 12);
    // The buffer of 8 holds 7 characters and the ending zero, so the 12 characters of the caption
    // are cut after the space and the answer is the 7 copied.
    EXPECT_EQ(probe->Perform(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 7);
    EXPECT_STREQ(buffer, "Roster ");
    probe->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Slots"));
    EXPECT_EQ(probe->GetCaption(), "Slots");
}

TEST_F(ControlsTest, TheScreenCursorOverridesEveryControls) {
    probe->SetCursor(crHSplit);
    Input::Move(probe, 10, 10);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHourGlass));
    // A move over the control would normally bring up its own cursor; while the screen cursor is
    // set it has to stay.
    Input::Move(probe, 12, 10);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHourGlass));
    Screen->SetCursor(crDefault); // back to what is under the pointer
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
}

namespace {
// A window of its own, without a form: a shaped marker shown without activation.
class TMarker : public TCustomControl {
    TL_CLASS(TMarker, TCustomControl)
    using TCustomControl::TCustomControl;

protected:
    // The base class fills in the parameters first. The style is then replaced outright, which
    // drops the child style and lets the window stand without a parent; the extended flags are
    // added to those already there.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style = WS_POPUP;
        params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(GetClientRect());
    }
};
} // namespace

TEST_F(ControlsTest, APopupWindowOfItsOwnShowsWithoutTakingTheActivation) {
    probe->SetFocus();
    auto* marker = new TMarker(nullptr);
    marker->SetBounds(100, 100, 33, 33);
    // Asking for the handle creates the window. The style does not include WS_VISIBLE, so it
    // starts out hidden.
    HWND handle = marker->GetHandle();
    EXPECT_FALSE(IsWindowVisible(handle));
    // The region is handed over to the window, so the test does not delete it.
    SetWindowRgn(handle, CreateEllipticRgn(0, 0, 34, 34), false);
    // Shows the window without activating it; the focus and the active form checked below depend
    // on that.
    ShowWindow(handle, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(Input::Pixel(marker, 16, 16), clRed);
    EXPECT_TRUE(probe->Focused());
    EXPECT_EQ(Screen->GetActiveForm(), form);
    ShowWindow(handle, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(handle));
    // The marker was made without an owner and is not on the form, so nothing else frees it.
    marker->Free();
}

TEST_F(ControlsTest, ParentFontAndColorFlowDownUntilAChildSetsItsOwn) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    TProbe* follows = Make("follows", 0, 0, 10, 10, panel);
    TProbe* own = Make("own", 20, 0, 10, 10, panel);
    auto* deep = new TShapeProbe(form, log);
    deep->SetParent(follows);
    // Changing one attribute detaches the whole font from the parent's, so the red set on the form
    // further down does not arrive here although the colour was left alone.
    own->GetFont()->SetSize(14); // no longer the parent's font
    own->SetColor(clYellow);
    follows->SetParentColor(true);
    // Set on the form after the controls are in place, so the change has to travel through the
    // panel to its child and on to the windowless shape inside that.
    form->GetFont()->SetColor(clRed);
    panel->SetColor(clAqua);
    EXPECT_EQ(panel->GetFont()->GetColor(), clRed);
    EXPECT_EQ(follows->GetFont()->GetColor(), clRed);
    EXPECT_EQ(deep->GetFont()->GetColor(), clRed);
    EXPECT_NE(own->GetFont()->GetColor(), clRed);
    EXPECT_FALSE(own->GetParentFont());
    EXPECT_EQ(follows->GetColor(), clAqua);
    EXPECT_EQ(own->GetColor(), clYellow);
}

TEST_F(ControlsTest, TheThreeDLookFlowsDownUntilAChildSetsItsOwn) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    TProbe* follows = Make("follows", 0, 0, 10, 10, panel);
    TProbe* own = Make("own", 20, 0, 10, 10, panel);
    own->SetCtl3D(false);
    // The value is back where it began, but setting it has cut the tie to the parent. The false
    // value in between makes sure that there is a real change.
    own->SetCtl3D(true);
    EXPECT_FALSE(own->GetParentCtl3D());
    panel->SetCtl3D(false);
    EXPECT_FALSE(panel->GetParentCtl3D());
    EXPECT_FALSE(follows->GetCtl3D());
    EXPECT_TRUE(follows->GetParentCtl3D());
    EXPECT_TRUE(own->GetCtl3D());
    // A control that joins later takes over the look its parent has at that time.
    TProbe* later = Make("later", 40, 0, 10, 10, panel);
    EXPECT_FALSE(later->GetCtl3D());
    // Tying the control to its parent again takes over the parent's value at once, without waiting
    // for the next change.
    own->SetParentCtl3D(true);
    EXPECT_FALSE(own->GetCtl3D());
}

TEST_F(ControlsTest, ScrollByMovesEveryChildAndBackAgain) {
    // Children scrolled out of sight move too, so scrolling back puts everything where it was,
    // with or without the window.
    for (const bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow);
        auto* box = new TPanel(form);
        box->SetBounds(210, 0, 150, 150);
        if (withWindow) box->SetParent(form);
        TProbe* inside = Make("inside", 10, 10, 40, 40, box);
        TProbe* below = Make("below", 10, 200, 40, 40, box); // out of sight
        auto* shape = new TShapeProbe(form, log);
        shape->SetBounds(60, 20, 30, 30);
        shape->SetParent(box);
        // Moves the tops by -120: 10 becomes -110, 200 becomes 80 and the windowless shape's 20
        // becomes -100. The way back adds 5 across, so both directions are seen to count.
        box->ScrollBy(0, -120);
        EXPECT_EQ(inside->GetBoundsRect(), Bounds(10, -110, 40, 40));
        EXPECT_EQ(below->GetBoundsRect(), Bounds(10, 80, 40, 40));
        EXPECT_EQ(shape->GetBoundsRect(), Bounds(60, -100, 30, 30));
        box->ScrollBy(5, 120);
        EXPECT_EQ(inside->GetBoundsRect(), Bounds(15, 10, 40, 40));
        EXPECT_EQ(below->GetBoundsRect(), Bounds(15, 200, 40, 40));
        EXPECT_EQ(shape->GetBoundsRect(), Bounds(65, 20, 30, 30));
        box->Free();
    }
}

TEST_F(ControlsTest, APanelPlacesItsCaptionByAlignment) {
    auto* panel = new TPanel(form);
    panel->SetBounds(210, 0, 180, 30);
    // Without the bevel the panel draws no edge lines, so the black pixels found below come from
    // the caption.
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("WWWW");
    panel->GetFont()->SetColor(clBlack);
    panel->SetParent(form);
    struct Case {
        TAlignment alignment;
        int inkFrom; // the caption's ink lies in this third of the panel
    };
    const Case cases[] = {{taLeftJustify, 0}, {taCenter, 60}, {taRightJustify, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        // Sets the property by its name and its value as text, the way stored properties are read;
        // the getter then shows that the text reached the right value.
        SetPropText(panel, "Alignment", EnumInfoOf(TAlignment{}).Name(c.alignment));
        EXPECT_EQ(panel->GetAlignment(), c.alignment);
        // If no black pixel is found, both stay at -1 and the check against the left limit fails,
        // so a missing caption cannot pass.
        int inkLeft = -1, inkRight = -1;
        for (int x = 0; x < 180; ++x)
            for (int y = 8; y < 22; ++y)
                if (Input::Pixel(panel, x, y) == clBlack) {
                    if (inkLeft < 0) inkLeft = x;
                    inkRight = x;
                }
        EXPECT_GE(inkLeft, c.inkFrom);
        // Each third is 60 wide. A centred caption, for example, must have its ink in the columns
        // 60 to 119.
        EXPECT_LT(inkRight, c.inkFrom + 60);
    }
}

namespace {

TEST_F(ControlsTest, LocalFilesDroppedOnARegisteredWindowArriveWholeAsOneMessage) {
    struct Drop {
        std::vector<std::string> names;
        TPoint point;
    };
    std::vector<Drop> drops;
    // The previous procedure is moved into the replacement itself, which passes on everything
    // except the drop message.
    probe->WindowProc = [&, old = probe->WindowProc](TMessage& message) {
        if (message.Msg != WM_DROPFILES) return old(message);
        auto handle = reinterpret_cast<HDROP>(message.WParam);
        Drop drop;
        // Asked with this special index, the call returns the number of files and not a name.
        const UINT count = DragQueryFile(handle, DragQueryCount, nullptr);
        for (UINT i = 0; i < count; ++i) {
            std::string name;
            const UINT length = DragQueryFile(handle, i, &name);
            EXPECT_EQ(length, name.size());
            drop.names.push_back(name);
        }
        // The index one past the last file gives length 0, so reading too far is answered and does
        // not raise an error.
        EXPECT_EQ(DragQueryFile(handle, count, nullptr), 0u);
        DragQueryPoint(handle, drop.point);
        // Ends the use of the handle, so the names and the point have to be read before this.
        DragFinish(handle);
        drops.push_back(drop);
    };
    // With its folder and ending the name has 409 characters, more than the customary limit of 260
    // for a path, so a fixed buffer of that size would cut it.
    const std::string longName = "/tmp/" + std::string(400, 'n') + ".txt";
    Input::DropFiles(probe, 30, 40, {"/tmp/a.txt"});
    EXPECT_TRUE(drops.empty()); // not registered
    DragAcceptFiles(probe->GetHandle(), true);
    Input::DropFiles(probe, 30, 40, {"/tmp/a.txt", "https://example.com/b.txt", longName});
    ASSERT_EQ(drops.size(), 1u);
    // The web address in the middle is left out, and the two local names keep their order and
    // arrive together in one message.
    EXPECT_EQ(drops[0].names, (std::vector<std::string>{"/tmp/a.txt", longName}));
    EXPECT_EQ(drops[0].point, Point(30, 40));
    Input::DropFiles(probe, 30, 40, {"ftp://example.com/c.txt"}); // nothing local: no drop
    EXPECT_EQ(drops.size(), 1u);
    DragAcceptFiles(probe->GetHandle(), false);
    Input::DropFiles(probe, 30, 40, {"/tmp/a.txt"});
    EXPECT_EQ(drops.size(), 1u);
}

} // namespace
