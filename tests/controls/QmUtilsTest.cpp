// Small utility routines: text encoding, words, command-line tokens, replace-all, text
// shortening, rectangles, pending messages, the embossed glyph and the program's cursors.
#include "controls/QmUtils.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
const TCharSet blank{' '};
}

TEST(QmUtils, XorHexRoundTripsForAnyKey) {
    // The last key has a byte above the ASCII range, and the last text has several, so a sign
    // extension of char in the arithmetic would break the round trip.
    const char* keys[] = {"", "k", "secret key", "\x7f\x80"};
    const char* texts[] = {"", "abc", "C:\\Data\\roster.db", "line\r\nbreak", "\xc3\xa9t\xc3\xa9"};
    for (const char* key : keys)
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(key) + " / " + text);
            const std::string encoded = XorHexEncode(key, text);
            // Every byte becomes two hex digits, whatever the key.
            EXPECT_EQ(encoded.size(), 2 * std::string(text).size());
            EXPECT_EQ(XorHexDecode(key, encoded), text);
        }
}

TEST(QmUtils, XorHexEdgeCases) {
    EXPECT_EQ(XorHexEncode("", "abc"), "616263");
    // The letter a is 0x61, and 0x61 xor 0x01 is 0x60.
    EXPECT_EQ(XorHexEncode("\x01", "a"), "60");
    // A pair that isn't valid hex decodes to a single blank and doesn't raise an error.
    EXPECT_EQ(XorHexDecode("", "zz"), " ");
    EXPECT_EQ(XorHexDecode("", "6162636"), "abc"); // the odd last digit is ignored
    EXPECT_EQ(XorHexDecode("", "4A4a"), "JJ");
}

TEST(QmUtils, Words) {
    // Positions count from 1: blanks at 1 and 2, ab at 3, blanks at 5 and 6, cd at 7. A start of 0
    // can therefore mean that there is no such word.
    const std::string text = "  ab  cd";
    EXPECT_EQ(CountWords(text, blank), 2);
    EXPECT_EQ(FindWordStart(1, text, blank), 3);
    EXPECT_EQ(FindWordStart(2, text, blank), 7);
    EXPECT_EQ(FindWordStart(3, text, blank), 0);
    EXPECT_EQ(GetWordAt(2, text, blank), "cd");
    EXPECT_EQ(GetWordAt(3, text, blank), "");
    EXPECT_EQ(CountWords("", blank), 0);
    // A run of delimiters separates words only once, so the comma with a blank beside it makes no
    // empty word and 30 is the third.
    EXPECT_EQ(GetWordAt(3, "10, 20,30 ,40", TCharSet{' ', ','}), "30");
}

TEST(QmUtils, ScanToDelimiter) {
    const TCharSet delimiters{';'};
    // The position counts from 1 and moves past one delimiter per call. In ab;;cd the first call
    // stops at the delimiter at 3 and leaves 4; the second finds one at once, returns an empty
    // text and leaves 5.
    int position = 1;
    EXPECT_EQ(ScanToDelimiter("ab;;cd", position, delimiters), "ab");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(ScanToDelimiter("ab;;cd", position, delimiters), "");
    EXPECT_EQ(position, 5);
    EXPECT_EQ(ScanToDelimiter("ab;;cd", position, delimiters), "cd");
    // One past the six characters: the end of the text is treated like a delimiter, and a caller's
    // loop can stop once the position exceeds the length.
    EXPECT_EQ(position, 7);
}

TEST(QmUtils, ReplaceAllText) {
    struct Case {
        const char *text, *oldText, *newText, *expected;
    };
    // An empty search text leaves the text unchanged, and an empty replacement deletes each match.
    const Case cases[] = {
        {"a.b.c", ".", "::", "a::b::c"}, {"aaa", "a", "aa", "aaaaaa"}, // inserted text is not searched again
        {"Abc", "a", "x", "Abc"},                                      // case-sensitive
        {"abc", "", "x", "abc"},         {"abab", "ab", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceAllText(c.text, c.oldText, c.newText), c.expected);
    }
}

TEST(QmUtils, CommandTokens) {
    // The quoted path is one token, and its quotes are removed. The empty pair of quotes isn't
    // counted, so last has index 3 and the total is 4.
    const std::string line = "  prog.exe \"C:\\My Files\\a.db\" -x \"\"  last";
    EXPECT_EQ(CountCommandTokens(line), 4);
    EXPECT_EQ(GetCommandToken(line, 0), "prog.exe");
    EXPECT_EQ(GetCommandToken(line, 1), "C:\\My Files\\a.db");
    EXPECT_EQ(GetCommandToken(line, 3), "last");
    EXPECT_EQ(GetCommandToken(line, 4), "");
    std::string program, parameters;
    SplitCommandLine(line, program, parameters);
    EXPECT_EQ(program, "prog.exe");
    // The parameters are put together again from the tokens: one with a blank inside gets its
    // quotes back, the empty one is gone and a single blank separates them.
    EXPECT_EQ(parameters, "\"C:\\My Files\\a.db\" -x last");
    SplitCommandLine("   ", program, parameters);
    EXPECT_EQ(program, "");
    EXPECT_EQ(parameters, "");
    // Only the returned text is cut to 256 characters. The scan still passes over all 300, or the
    // rest would turn up as token 1.
    const std::string longToken(300, 'x');
    EXPECT_EQ(GetCommandToken(longToken + " next", 0).size(), 256u);
    EXPECT_EQ(GetCommandToken(longToken + " next", 1), "next");
}

TEST(QmUtils, SmallHelpers) {
    EXPECT_EQ(IntMax(3, 5), 5);
    EXPECT_EQ(IntMin(3, 5), 3);
    EXPECT_EQ(GetRectWidth(Rect(10, 20, 50, 90)), 40);
    EXPECT_EQ(GetRectHeight(Rect(10, 20, 50, 90)), 70);
    // The copy belongs to the caller and is released as an array.
    std::unique_ptr<char[]> copy(NewCString("text"));
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_EQ(AssignText("same"), "same");
}

TEST(QmUtils, FitRectToScreen) {
    const int width = Screen->GetWidth();
    const int height = Screen->GetHeight();
    // A rectangle of 100 by 50 that sticks out 50 to the right and 30 below. It must be shifted,
    // not clipped, so its left edge ends up at the width less 100.
    TRect rect = Rect(width - 50, height - 20, width + 50, height + 30);
    FitRectToScreen(rect);
    EXPECT_EQ(rect.Right, width);
    EXPECT_EQ(rect.Left, width - 100);
    EXPECT_EQ(rect.Bottom, height);
    rect = Rect(-30, -10, 70, 40);
    FitRectToScreen(rect);
    EXPECT_EQ(rect.Left, 0);
    EXPECT_EQ(rect.Top, 0);
    EXPECT_EQ(rect.Right, 100);
}

TEST(QmUtils, ShortenTextToWidth) {
    // The bitmap only supplies a canvas to measure with; its size of 10 by 10 doesn't limit the
    // text width.
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.GetCanvas();
    const std::string text = "A rather long caption";
    // A text exactly as wide as the limit still fits; one pixel less is enough to shorten it.
    EXPECT_EQ(ShortenTextToWidth(text, canvas, canvas->TextWidth(text)), text);
    const std::string shortened = ShortenTextToWidth(text, canvas, canvas->TextWidth(text) - 1);
    EXPECT_LT(canvas->TextWidth(shortened), canvas->TextWidth(text));
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
    // The dots are the shortest result and come back even when they are wider than the limit.
    EXPECT_EQ(ShortenTextToWidth(text, canvas, 0), "...");
}

TEST(QmUtils, DiscardPendingMessagePostsQuitAgain) {
    TMsg msg;
    // Empties the queue first, so that messages left by earlier tests can't be taken for the ones
    // posted here.
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {}
    PostQuitMessage(7);
    // A quit message must not be lost when it is discarded: it has to be in the queue again with
    // its exit code 7.
    DiscardPendingMessage(nullptr, WM_QUIT);
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    HWND window = AllocateHWnd([](TMessage&) {});
    PostMessage(window, WM_USER + 1, 0, 0);
    // The two messages differ in wParam only, which shows that one call removes one message, the
    // oldest, and leaves the other.
    PostMessage(window, WM_USER + 1, 1, 0);
    DiscardPendingMessage(window, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(msg, window, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessage(msg, window, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    DeallocateHWnd(window);
}

TEST(QmUtils, EmbossedBitmapDrawsTheFigureInShadowAndHighlight) {
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clLime); // transparent
    glyph.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    // The figure is this one pixel. The shadow is drawn in its place and the highlight one pixel
    // further right and down, at (2, 2).
    glyph.GetCanvas()->SetPixels(1, 1, clBlue);
    std::unique_ptr<TBitmap> embossed(CreateEmbossedBitmap(&glyph, clLime, clSilver, true, clBlack, clWhite));
    TCanvas* canvas = embossed->GetCanvas();
    EXPECT_EQ(canvas->GetPixels(1, 1), clBlack);
    EXPECT_EQ(canvas->GetPixels(2, 2), clWhite);
    EXPECT_EQ(canvas->GetPixels(0, 0), clSilver);
    EXPECT_EQ(canvas->GetPixels(3, 3), clSilver);
    std::unique_ptr<TBitmap> flat(CreateEmbossedBitmap(&glyph, clLime, clSilver, false, clBlack, clWhite));
    EXPECT_EQ(flat->GetCanvas()->GetPixels(2, 2), clSilver);
}

TEST(QmUtils, DisabledImageIsDrawnInShadowWithAHighlight) {
    TImageList images(4, 4, nullptr);
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    glyph.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    glyph.GetCanvas()->SetPixels(1, 1, clNavy);
    images.AddMasked(&glyph, clFuchsia);
    TBitmap target;
    target.SetSize(8, 8);
    target.GetCanvas()->GetBrush()->SetColor(clSilver);
    target.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    // Yellow is set after the background is painted and isn't used for drawing here, so the last
    // check shows that the call gives the brush its colour back.
    target.GetCanvas()->GetBrush()->SetColor(clYellow);
    // The image goes to (2, 2), which puts its figure pixel at (3, 3) and the highlight at (4, 4).
    // The highlight colour comes before the shadow here, the reverse of CreateEmbossedBitmap.
    DrawDisabledImage(&images, target.GetCanvas(), 2, 2, 0, true, clWhite, clGray);
    EXPECT_EQ(target.GetCanvas()->GetPixels(3, 3), clGray);
    EXPECT_EQ(target.GetCanvas()->GetPixels(4, 4), clWhite);
    EXPECT_EQ(target.GetCanvas()->GetPixels(2, 2), clSilver);
    EXPECT_EQ(target.GetCanvas()->GetBrush()->GetColor(), clYellow);
}

TEST(QmUtils, ParentBackgroundIsCopiedFromBehindTheControl) {
    std::unique_ptr<TForm, TObjectFree> form(new TForm(nullptr));
    form->SetBounds(0, 0, 120, 80);
    form->SetColor(clRed);
    auto* child = new TPanel(form.get());
    child->SetParent(form.get());
    child->SetBounds(10, 10, 30, 20);
    form->Show();
    Application->ProcessMessages();
    TBitmap copy;
    // The copy has the child's size and its own origin: pixel (5, 5) is the form's background at
    // (15, 15), behind the panel.
    copy.SetSize(30, 20);
    PaintParentBackground(child, copy.GetCanvas());
    EXPECT_EQ(copy.GetCanvas()->GetPixels(5, 5), clRed);
    form->Hide();
}

TEST(QmUtils, CenterWindowOnScreenKeepsTheSize) {
    std::unique_ptr<TForm, TObjectFree> form(new TForm(nullptr));
    form->SetBounds(3, 4, 201, 101);
    CenterWindowOnScreen(form->GetHandle());
    EXPECT_EQ(form->GetLeft(), (Screen->GetWidth() - 201) / 2);
    EXPECT_EQ(form->GetTop(), (Screen->GetHeight() - 101) / 2);
    EXPECT_EQ(form->GetWidth(), 201);
    EXPECT_EQ(form->GetHeight(), 101);
}

TEST(QmUtils, UtilityCursorsComeFromTheProgramsResources) {
    // The registration comes first, because the cursors are loaded from the registered resources.
    RegisterResources();
    LoadUtilityCursors();
    const Input::TCursorPicture hand = Input::CursorPicture(Screen->GetCursors(crHand));
    const Input::TCursorPicture drag = Input::CursorPicture(Screen->GetCursors(crDragHand));
    EXPECT_FALSE(hand.Pixels.empty());
    EXPECT_FALSE(drag.Pixels.empty());
    EXPECT_NE(hand.Pixels, drag.Pixels);
    // Guards against a cursor number that merely gives the default picture, which wouldn't be
    // empty either.
    EXPECT_NE(hand.Pixels, Input::CursorPicture(Screen->GetCursors(crDefault)).Pixels);
    EXPECT_EQ(hand.HotSpot, Point(5, 0)); // the fingertip
}
