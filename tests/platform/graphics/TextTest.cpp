/*
 * Measures and draws text on a white 200 x 80 bitmap and checks that both agree. Expected sizes
 * are mostly built from the canvas's own TextWidth and TextHeight, so only a few tests depend on
 * exact font metrics. Where a drawing is checked, the pixels are scanned for ink, usually with a
 * clear brush so that the text background does not count as ink. Font, brush colour and style stay
 * on the canvas between calls, so their order within a test matters.
 */
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class TextTest : public testing::Test {
protected:
    // Tests also call this halfway through to wipe the canvas between drawings. They set the clear
    // brush again afterwards, since the wipe needs a brush that paints.
    void SetUp() override {
        bitmap.SetSize(200, 80);
        Canvas()->GetBrush()->SetColor(clWhite);
        Canvas()->FillRect(Rect(0, 0, 200, 80));
    }
    TCanvas* Canvas() { return bitmap.GetCanvas(); }
    HDC Dc() { return Canvas()->GetHandle(); }
    int Width(const std::string& text) { return Canvas()->TextWidth(text); }
    int LineHeight() { return Canvas()->TextHeight("Wg"); }
    // DT_CALCRECT from a rectangle of the given width.
    TRect Measure(const std::string& text, int width, UINT format) {
        // The height starts at zero because DT_CALCRECT works it out; only the width is an input,
        // as the limit for wrapping.
        TRect rect = Rect(0, 0, width, 0);
        DrawText(Dc(), text, rect, format | DT_CALCRECT);
        return rect;
    }
    // The bounding box of the pixels that are not white.
    TRect Ink() {
        // The box starts inside out, so the first inked pixel sets all four sides. On a blank
        // canvas it stays that way, with a right edge of -1, and a check that ink ends before some
        // column would pass.
        TRect box{1000, 1000, -1, -1};
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                if (Canvas()->GetPixels(x, y) != clWhite) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    // One is added because right and bottom are exclusive, as in the rectangles
                    // the box is compared with.
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    }
    TBitmap bitmap;
};

} // namespace

TEST_F(TextTest, TheDefaultFontIsFixed) {
    TFont font;
    EXPECT_EQ(font.GetName(), "Liberation Sans");
    EXPECT_EQ(font.GetSize(), 8);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11. The minus sign
    // means character height without internal leading.
    EXPECT_EQ(font.GetHeight(), -11);
    EXPECT_EQ(font.GetColor(), clWindowText);
    TTextMetric metrics;
    ASSERT_TRUE(GetTextMetrics(Dc(), metrics));
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    EXPECT_EQ(LineHeight(), metrics.tmHeight);
    EXPECT_EQ(LineHeight(), 12); // Liberation Sans at 11 pixels
    EXPECT_EQ(Width(""), 0);
    // No kerning: widths add up, so layouts computed piecewise agree with the whole.
    EXPECT_EQ(Width("WAVE"), Width("WA") + Width("VE"));
}

TEST_F(TextTest, LettersAreNotJoinedIntoLigatures) {
    // "ff" drawn whole must look like its letters drawn one by one: a ligature glyph would make
    // printed text read and search as something else than what was typed.
    for (const char* word : {"Staff", "office"}) {
        SCOPED_TRACE(word);
        const std::string text = word;
        TBitmap pieces;
        pieces.SetSize(200, 80);
        pieces.GetCanvas()->GetBrush()->SetColor(clWhite);
        pieces.GetCanvas()->FillRect(Rect(0, 0, 200, 80));
        // Clear text background: a letter's box must not cover the overhang of the one before.
        pieces.GetCanvas()->GetBrush()->SetStyle(bsClear);
        int x = 4;
        for (char letter : text) {
            pieces.GetCanvas()->TextOut(x, 4, std::string(1, letter));
            // The next letter starts where the measured width of this one ends, which matches the
            // whole word only if widths simply add up.
            x += pieces.GetCanvas()->TextWidth(std::string(1, letter));
        }
        Canvas()->FillRect(Rect(0, 0, 200, 80));
        Canvas()->GetBrush()->SetStyle(bsClear);
        Canvas()->TextOut(4, 4, text);
        // The brush goes back to solid because the next word begins with a fill that has to erase
        // this one.
        Canvas()->GetBrush()->SetStyle(bsSolid);
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int px = 0; px < 80; ++px)
                if (Canvas()->GetPixels(px, y) != pieces.GetCanvas()->GetPixels(px, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(TextTest, FontSizeAndHeightFollowEachOther) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject*) { ++changes; };
    // 12 points are 12 * 96 / 72 = 16 pixels, hence the height -16. Setting that height again
    // changes nothing, so size and style make up the two events counted.
    font.SetSize(12);
    EXPECT_EQ(font.GetHeight(), -16);
    font.SetHeight(-16); // unchanged: no event
    font.SetStyle({fsBold});
    EXPECT_EQ(changes, 2);
    Canvas()->SetFont(&font);
    EXPECT_GT(Width("Bold"), 0);
    EXPECT_GT(LineHeight(), 13);
}

TEST_F(TextTest, CalcRectMeasuresLikeTheCanvas) {
    struct Case {
        const char* text;
        UINT format;
        int width;
        std::string widest; // the line that sets the width
        int lines;
    };
    const std::string words = "alpha beta gamma";
    // Each row names the line expected to be the widest. At the width of "gamma" every word gets
    // its own line. In single-line mode a carriage return and a line feed each count as a space,
    // so "\r\n" gives two. A word that cannot be broken widens the rectangle past 10, a single &
    // is dropped as a prefix, and a doubled one shows once. The tab after "a" reaches column 8,
    // the same as seven spaces, and empty text is still one line high.
    const Case cases[] = {
        {"alpha beta gamma", DT_SINGLELINE, 20, "alpha beta gamma", 1},
        {"alpha beta gamma", DT_WORDBREAK, Width("alpha beta") + 1, "alpha beta", 2},
        {"alpha beta gamma", DT_WORDBREAK, Width("gamma"), "gamma", 3},
        {"alpha\r\nbeta\ngamma", 0, 10, "gamma", 3},
        {"alpha\r\nbeta\ngamma", DT_SINGLELINE, 10, "alpha  beta gamma", 1},
        {"unbreakable", DT_WORDBREAK, 10, "unbreakable", 1},
        {"&File", 0, 10, "File", 1},
        {"&File", DT_NOPREFIX, 10, "&File", 1},
        {"Fish && Chips", 0, 10, "Fish & Chips", 1},
        {"a\tb", DT_EXPANDTABS, 10, "a       b", 1},
        {"", 0, 10, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TRect rect = Measure(c.text, c.width, c.format);
        EXPECT_EQ(rect.Width(), Width(c.widest));
        EXPECT_EQ(rect.Height(), c.lines * LineHeight());
    }
}

TEST_F(TextTest, EditControlBreaksLongWordsBetweenCharacters) {
    const int width = Width("unbre");
    // Without DT_EDITCONTROL the word would stay whole and stick out, as in the case table above.
    // With it, the eleven letters are cut at about five to a line, which makes three lines.
    const TRect rect = Measure("unbreakable", width, DT_WORDBREAK | DT_EDITCONTROL);
    EXPECT_LE(rect.Width(), width);
    EXPECT_EQ(rect.Height(), 3 * LineHeight());
}

TEST_F(TextTest, EndEllipsisShortensLinesToTheWidth) {
    const std::string text = "A caption far too long for its cell";
    const int width = Width("A caption far");
    const TRect rect = Measure(text, width, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(rect.Width(), width);
    // The result must be wider than the dots alone, so some of the caption has been kept.
    EXPECT_GT(rect.Width(), Width("..."));
    EXPECT_EQ(rect.Height(), LineHeight());
    // Text that fits is left alone.
    EXPECT_EQ(Measure("A caption", width, DT_SINGLELINE | DT_END_ELLIPSIS).Width(), Width("A caption"));
}

TEST_F(TextTest, EndEllipsisKeepsTheLongestPrefixThatFits) {
    const std::string text = "Wochenplan Station 3, Nachtdienst";
    // Every seventh width below the full one is tried, so the text always has to be shortened. The
    // inner loop finds the answer the slow way, by measuring each prefix with its dots.
    for (int width = 0; width < Width(text); width += 7) {
        SCOPED_TRACE(width);
        // Zero stays when no prefix fits. The expected text is then the dots alone, even if they
        // are wider than the rectangle.
        std::size_t keep = 0;
        for (std::size_t k = 1; k < text.size(); ++k)
            if (Width(text.substr(0, k) + "...") <= width) keep = k;
        EXPECT_EQ(Measure(text, width, DT_SINGLELINE | DT_END_ELLIPSIS).Width(),
                  Width(text.substr(0, keep) + "..."));
    }
}

TEST_F(TextTest, DrawingPlacesTheTextWhereMeasuringSaidItWould) {
    struct Case {
        UINT format;
        const char* name;
    };
    const Case cases[] = {{DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centred"},
                          {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "right bottom"},
                          {DT_SINGLELINE, "left top"}};
    const TRect cell = Rect(20, 10, 180, 70);
    const std::string text = "Roster";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Canvas()->GetBrush()->SetStyle(bsClear);
        TRect rect = cell;
        // The return value is the height of the text, whichever way it is aligned in the cell.
        EXPECT_EQ(DrawText(Dc(), text, rect, c.format), LineHeight());
        const int width = Width(text), height = LineHeight();
        int left = cell.Left, top = cell.Top;
        // The expected corner is worked out here independently of DrawText: the cell is 160 x 60,
        // so centred text starts at 20 + (160 - width) / 2.
        if (c.format & DT_CENTER) left = cell.Left + (cell.Width() - width) / 2;
        if (c.format & DT_RIGHT) left = cell.Right - width;
        if (c.format & DT_VCENTER) top = cell.Top + (cell.Height() - height) / 2;
        if (c.format & DT_BOTTOM) top = cell.Bottom - height;
        const TRect ink = Ink();
        // Glyphs may be narrower than their box, so the ink only has to lie within it. The last
        // check makes sure that most of the word was drawn.
        EXPECT_GE(ink.Left, left);
        EXPECT_LE(ink.Right, left + width);
        EXPECT_GE(ink.Top, top);
        EXPECT_LE(ink.Bottom, top + height);
        EXPECT_GT(ink.Width(), width / 2);
    }
}

TEST_F(TextTest, TextIsClippedToTheRectangleUnlessNoClip) {
    Canvas()->GetBrush()->SetStyle(bsClear);
    TRect rect = Rect(10, 10, 30, 30);
    DrawText(Dc(), "Wide text that runs on", rect, DT_SINGLELINE);
    // The rectangle is 20 pixels wide, far less than the text, so ink ending by 30 means that it
    // was cut off.
    EXPECT_LE(Ink().Right, 30);
    SetUp();
    Canvas()->GetBrush()->SetStyle(bsClear);
    DrawText(Dc(), "Wide text that runs on", rect, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Ink().Right, 30);
}

TEST_F(TextTest, OpaqueBackgroundFillsTheTextBox) {
    Canvas()->GetBrush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 200, 80));
    Canvas()->GetBrush()->SetColor(clYellow);
    Canvas()->GetFont()->SetColor(clBlue);
    Canvas()->TextOut(10, 10, "Hi");
    EXPECT_EQ(Canvas()->GetPixels(10, 10), clYellow);
    // The first column after the measured width is still red, so the filled background is exactly
    // as wide as the text. The pen moves to that same column.
    EXPECT_EQ(Canvas()->GetPixels(10 + Width("Hi"), 10), clRed);
    EXPECT_EQ(Canvas()->GetPenPos(), Point(10 + Width("Hi"), 10));
    // A clear brush leaves the background.
    Canvas()->GetBrush()->SetStyle(bsClear);
    Canvas()->TextOut(10, 40, "Hi");
    EXPECT_EQ(Canvas()->GetPixels(10, 40), clRed);
    // SetTextColor on the context holds until the font changes.
    SetTextColor(Dc(), RGB(0, 255, 0));
    Canvas()->TextOut(60, 40, "I");
    bool green = false;
    for (int y = 40; y < 40 + LineHeight(); ++y)
        for (int x = 60; x < 60 + Width("I"); ++x) {
            const COLORREF pixel = static_cast<COLORREF>(Canvas()->GetPixels(x, y));
            // The limits tell green text from the red background, which has no green, and from the
            // font's own blue.
            green |= GetGValue(pixel) > 200 && GetBValue(pixel) < 50; // the stem, maybe antialiased
        }
    EXPECT_TRUE(green);
}

TEST_F(TextTest, TextRectClipsAndFillsItsRectangle) {
    Canvas()->GetBrush()->SetColor(clSilver);
    Canvas()->TextRect(Rect(5, 5, 25, 20), 5, 5, "Clipped text");
    // (24, 19) is the last pixel inside and is filled although the text may not reach it; column
    // 25 is the first one outside.
    EXPECT_EQ(Canvas()->GetPixels(24, 19), clSilver);
    EXPECT_EQ(Canvas()->GetPixels(25, 6), clWhite);
}

// A font changed before a clipped text stays for the texts after it, as a report prints its labels.
TEST_F(TextTest, AFontChangedForClippedTextStaysForTheNextText) {
    Canvas()->GetBrush()->SetStyle(bsClear);
    Canvas()->GetFont()->SetSize(20);
    Canvas()->TextRect(Rect(0, 0, 200, 40), 0, 0, "M");
    Canvas()->GetFont()->SetSize(14); // neither the default size nor the one before
    // Both letters are drawn in the size 14 set just before. If the first clipped call put back an
    // earlier font when it finished, the second letter would come out in another size.
    Canvas()->TextRect(Rect(0, 40, 100, 80), 0, 40, "M");
    Canvas()->TextRect(Rect(100, 40, 200, 80), 100, 40, "M");
    // Measures the ink in a slot 100 pixels wide, relative to the slot's corner, so that the two
    // letters can be compared directly.
    auto inkSize = [this](int left) {
        int width = 0, height = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = left; x < left + 100; ++x)
                if (Canvas()->GetPixels(x, y) != clWhite) {
                    width = std::max(width, x - left + 1);
                    height = std::max(height, y - 40 + 1);
                }
        return std::pair{width, height};
    };
    // Two blank slots would also be equal, so the first one must contain ink.
    EXPECT_GT(inkSize(0).first, 0);
    EXPECT_EQ(inkSize(100), inkSize(0));
}

TEST_F(TextTest, ExtTextOutPlacesCharactersAtTheGivenAdvances) {
    Canvas()->GetBrush()->SetStyle(bsClear);
    // The second letter starts 40 pixels after the first, at x = 50. Two letters "I" at their
    // natural widths would be far narrower than the 40 required.
    const int advances[] = {40, 40};
    ExtTextOut(Dc(), 10, 10, 0, nullptr, "II", advances);
    const TRect ink = Ink();
    EXPECT_GE(ink.Width(), 40);
}

TEST(GraphicsObjects, PublishedPropertiesByName) {
    TFont font;
    struct Case {
        const char* name;
        const char* text;
    };
    // Each text must come back exactly as it was set, so the values are already in the form that
    // reading produces.
    const Case cases[] = {{"Name", "Arial"},    {"Height", "-13"},
                          {"Color", "255"},     {"Style", "[fsBold,fsItalic]"},
                          {"Pitch", "fpFixed"}, {"Charset", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPropText(&font, c.name, c.text);
        EXPECT_EQ(GetPropText(&font, c.name), c.text);
    }
    // The size follows from the height set by name: 13 * 72 / 96 = 9.75, rounded to 10.
    EXPECT_EQ(font.GetSize(), 10);
    EXPECT_EQ(font.GetStyle(), TFontStyles({fsBold, fsItalic}));
    std::vector<std::string> names;
    for (const TPropInfo* info : GetPropList(TFont::StaticClass()))
        names.push_back(info->Name());
    // The list is expected in alphabetical order, and it includes Size although that is derived
    // from Height.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));

    TPen pen;
    SetPropText(&pen, "Mode", "pmNotXor");
    EXPECT_EQ(pen.GetMode(), pmNotXor);
    TBrush brush;
    SetPropText(&brush, "Style", "bsClear");
    EXPECT_EQ(GetPropText(&brush, "Style"), "bsClear");
}
