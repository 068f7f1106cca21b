// The services beside the controls: clipboard with its viewer chain, compiled-in resources and
// the string table, cursors by id, and published properties of controls by path.
#include "platform/classes/Properties.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsObjects.h"
#include "resources/Resources.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

void RegisterTestResources();

TEST(Clipboard, TextRoundTripAndTheViewerChainHearsOfChanges) {
    std::vector<UINT> heard;
    HWND next = nullptr;
    // The handler captures next by reference and reads it only when a message arrives. While
    // SetClipboardViewer is still running next is null, so the notice sent on joining is recorded
    // but not passed on; later ones go to the window that was first in the chain before.
    HWND viewer = AllocateHWnd([&](TMessage& message) {
        heard.push_back(message.Msg);
        if (message.Msg == WM_DRAWCLIPBOARD && next)
            SendMessage(next, message.Msg, message.WParam, message.LParam);
    });
    next = SetClipboardViewer(viewer);
    EXPECT_EQ(heard, std::vector<UINT>{WM_DRAWCLIPBOARD}); // told at once on joining
    heard.clear();
    Clipboard()->SetAsText("RosterSlots\r\n1");
    // Gives messages still waiting in the queue a chance to reach the handler before the list is
    // checked.
    Input::ProcessMessages();
    EXPECT_EQ(Clipboard()->GetAsText(), "RosterSlots\r\n1");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
    // Only the first message is fixed here. One change of text may cause more than one notice, so
    // the count is left open.
    EXPECT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), static_cast<UINT>(WM_DRAWCLIPBOARD));
    // The sequence number moves with every change and only then.
    const DWORD sequence = GetClipboardSequenceNumber();
    EXPECT_EQ(Clipboard()->GetAsText(), "RosterSlots\r\n1");
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    // Emptying the clipboard counts as a change, while the read just above must leave the number
    // alone.
    Clipboard()->Clear();
    EXPECT_NE(GetClipboardSequenceNumber(), sequence);
    // Leaving needs the successor, so that the chain closes around this window. It has to happen
    // while the window still exists; the second text then proves that no more notices arrive.
    ChangeClipboardChain(viewer, next);
    heard.clear();
    Clipboard()->SetAsText("after");
    Input::ProcessMessages();
    EXPECT_TRUE(heard.empty());
    DeallocateHWnd(viewer);
}

TEST(Clipboard, PicturesTravelAsImages) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.GetCanvas()->SetPixels(1, 1, clRed);
    Clipboard()->Assign(&bitmap);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    // The picture took the place of the earlier contents, and asking for text gives an empty
    // string, not an exception.
    EXPECT_EQ(Clipboard()->GetAsText(), "");
    TPicture picture;
    picture.Assign(Clipboard());
    ASSERT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetBitmap()->GetCanvas()->GetPixels(1, 1), clRed);
    // Text in turn displaces the picture, which leaves the bitmap below nothing it can be assigned
    // from.
    Clipboard()->SetAsText("text again");
    TBitmap target;
    EXPECT_THROW(target.Assign(Clipboard()), EInvalidGraphic);
}

TEST(Resources, CompiledInBitmapsCursorsAndStrings) {
    RegisterTestResources();
    TBitmap bitmap;
    LoadBitmapResource(bitmap, "RedBlue"); // names ignore case
    ASSERT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(3, 2), clBlue);
    EXPECT_THROW(LoadBitmapResource(bitmap, "QMGRID_NOSUCHBITMAP"), EResNotFound);
    EXPECT_EQ(bitmap.GetWidth(), 4); // a failed load keeps the bitmap
    EXPECT_EQ(LoadStr(38926), "Toolbox");
    EXPECT_EQ(LoadStr(101), "Value \"%s\" is out of range");
    // The kinds of lookup fail differently: a missing string gives empty text, a missing cursor
    // gives null, and a missing bitmap throws.
    EXPECT_EQ(LoadStr(7), "");
    EXPECT_EQ(LoadCursor(HInstance, "NOSUCHCURSOR"), nullptr);

    // Custom cursor ids, negative and high, hold what was loaded.
    for (TCursor id : {-1131, 5001}) {
        SCOPED_TRACE(id);
        HCURSOR cursor = LoadCursor(HInstance, "QMTL_TESTCURSOR");
        ASSERT_NE(cursor, nullptr);
        Screen->SetCursors(id, cursor);
        EXPECT_EQ(Screen->GetCursors(id), cursor);
    }
    EXPECT_NE(Screen->GetCursors(crHSplit), Screen->GetCursors(crDefault));
    EXPECT_EQ(Screen->GetCursors(4242), Screen->GetCursors(crDefault)); // unknown: the arrow
}

TEST(Resources, TheProgramsCursorsArePicturesOfTheirOwnWithTheHotSpotOnThem) {
    RegisterResources();
    // A width of 0 is how CursorPicture answers for a shape that has no pixels of its own.
    EXPECT_EQ(Input::CursorPicture(Screen->GetCursors(crArrow)).Width, 0); // the system's own shape
    std::vector<std::vector<TColor>> pictures;
    const TCursor ids[] = {5101, 5102};
    const char* names[] = {"QM_HANDCUR", "qm_dragcur"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        HCURSOR cursor = LoadCursor(HInstance, names[i]);
        ASSERT_NE(cursor, nullptr);
        Screen->SetCursors(ids[i], cursor);
        const Input::TCursorPicture picture = Input::CursorPicture(Screen->GetCursors(ids[i]));
        ASSERT_GT(picture.Width, 0);
        // The pixels lie row by row, so a point is found at Y * Width + X. In a picture 32 wide, a
        // hot spot at (5, 2) would be element 69.
        ASSERT_EQ(picture.Pixels.size(), static_cast<size_t>(picture.Width * picture.Height));
        // A black outline around white, on a transparent ground; the hot spot is on the drawing.
        for (TColor color : {clBlack, clWhite, clNone})
            EXPECT_NE(std::count(picture.Pixels.begin(), picture.Pixels.end(), color), 0) << color;
        // These bounds must be fatal checks, because the next step uses the hot spot as an index
        // into the pixels.
        ASSERT_TRUE(picture.HotSpot.X >= 0 && picture.HotSpot.X < picture.Width);
        ASSERT_TRUE(picture.HotSpot.Y >= 0 && picture.HotSpot.Y < picture.Height);
        EXPECT_NE(picture.Pixels[picture.HotSpot.Y * picture.Width + picture.HotSpot.X], clNone);
        pictures.push_back(picture.Pixels);
    }
    // A fatal check in the loop ends the whole test, so both entries exist by the time they are
    // compared.
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST(Properties, ControlsPublishTheirPropertiesByPath) {
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    // The first part of the paths below is this name, so it has to be set before any property is
    // reached through the form.
    panel->SetName("pnlLeft");
    panel->SetParent(form);
    SetPropText(form, "pnlLeft.Width", "120");
    SetPropText(form, "pnlLeft.Align", "alLeft");
    SetPropText(form, "pnlLeft.BevelOuter", "bvLowered");
    // Colours hold red in the lowest byte, so decimal 255 is 0x0000FF, the value of clRed.
    SetPropText(form, "pnlLeft.Font.Color", "255");
    SetPropText(form, "pnlLeft.Anchors", "[akLeft,akBottom]");
    EXPECT_EQ(panel->GetWidth(), 120);
    EXPECT_EQ(panel->GetAlign(), alLeft);
    EXPECT_EQ(panel->GetBevelOuter(), bvLowered);
    EXPECT_EQ(panel->GetFont()->GetColor(), clRed);
    EXPECT_EQ(GetPropText(form, "pnlLeft.Anchors"), "[akLeft,akBottom]");
    EXPECT_EQ(GetPropText(form, "WindowState"), "wsNormal");
    // A name outside the enumeration is refused during conversion, before the control is touched,
    // so the alignment set earlier stays.
    EXPECT_THROW(SetPropText(form, "pnlLeft.Align", "alSideways"), EPropertyConvertError);
    EXPECT_EQ(panel->GetAlign(), alLeft);
    // The form has no owner and is freed by hand; the panel was created with the form as its owner
    // and goes with it.
    form->Free();
}
