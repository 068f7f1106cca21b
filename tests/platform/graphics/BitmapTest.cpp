/*
 * Sends a small painted image through files, streams, assignment, resizing and drawing, and checks
 * which pixels come out. PaintCorners and ExpectCorners form the two ends of many of these trips:
 * one lays down a known pattern, the other looks for it on arrival. Tests that touch the disk run
 * on a fixture that gives them a folder of their own, while the rest stay in memory. Failure cases
 * check the exception and also that the earlier contents or the disk were left alone. The table of
 * picture formats is shared by the whole process, so a test that changes it has to put it back.
 */
#include "platform/graphics/Graphics.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// A temporary folder for the files a test writes, removed afterwards.
class BitmapFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests within one run
        // apart, so none removes another's files.
        folder = std::filesystem::temp_directory_path() /
                 ("graphics-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void WriteText(const std::string& name, const std::string& text) const {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the caller loads the file.
        std::ofstream(Path(name)) << text;
    }

    std::filesystem::path folder;
};

// A 6 x 4 bitmap with a different colour in each corner.
void PaintCorners(TBitmap& bitmap) {
    // Unequal sides and four different corners make swapped axes, mirrored columns and upside-down
    // rows all visible.
    bitmap.SetSize(6, 4);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clSilver);
    canvas->FillRect(Rect(0, 0, 6, 4));
    canvas->SetPixels(0, 0, clRed);
    canvas->SetPixels(5, 0, clLime);
    canvas->SetPixels(0, 3, clBlue);
    // Three different bytes, so exchanged colour channels would show: red and blue swapped would
    // read 0x563412.
    canvas->SetPixels(5, 3, 0x123456);
}

void ExpectCorners(TBitmap& bitmap) {
    // A fatal check here leaves only this helper. The calling test goes on, so code after the call
    // can't rely on the size having matched.
    ASSERT_EQ(bitmap.GetWidth(), 6);
    ASSERT_EQ(bitmap.GetHeight(), 4);
    TCanvas* canvas = bitmap.GetCanvas();
    EXPECT_EQ(canvas->GetPixels(0, 0), clRed);
    EXPECT_EQ(canvas->GetPixels(5, 0), clLime);
    EXPECT_EQ(canvas->GetPixels(0, 3), clBlue);
    EXPECT_EQ(canvas->GetPixels(5, 3), 0x123456);
    // Stands for the filled interior, away from the painted corners.
    EXPECT_EQ(canvas->GetPixels(2, 2), clSilver);
}

} // namespace

TEST_F(BitmapFiles, BmpAndPngKeepEveryPixel) {
    // The extension decides the format on saving, and its case must not matter.
    for (const char* name : {"corners.bmp", "corners.png", "CORNERS.PNG"}) {
        SCOPED_TRACE(name);
        TBitmap written;
        PaintCorners(written);
        written.SaveToFile(Path(name));
        TBitmap read;
        read.LoadFromFile(Path(name));
        ExpectCorners(read);
    }
    // Equal pixels would not show which format was written. A PNG file starts with the byte 0x89
    // followed by the letters, hence the comparison from position 1.
    std::ifstream png(Path("corners.png"), std::ios::binary);
    std::string signature(4, '\0');
    png.read(signature.data(), 4);
    EXPECT_EQ(signature.substr(1, 3), "PNG");
}

TEST_F(BitmapFiles, MonochromeBitmapsStayMonochrome) {
    TBitmap mask;
    // Nine pixels at one bit each spill into a second byte per row, which tests the packing at a
    // row's end.
    mask.SetSize(9, 3);
    mask.SetMonochrome(true);
    mask.GetCanvas()->GetBrush()->SetColor(clWhite);
    mask.GetCanvas()->FillRect(Rect(0, 0, 9, 3));
    // Navy is neither of the two colours a monochrome bitmap can hold. It must end up black, while
    // its neighbour stays white.
    mask.GetCanvas()->SetPixels(4, 1, clNavy);
    mask.SaveToFile(Path("mask.bmp"));
    TBitmap read;
    read.LoadFromFile(Path("mask.bmp"));
    EXPECT_TRUE(read.GetMonochrome());
    EXPECT_EQ(read.GetCanvas()->GetPixels(4, 1), clBlack);
    EXPECT_EQ(read.GetCanvas()->GetPixels(3, 1), clWhite);
}

TEST_F(BitmapFiles, AFailedLoadLeavesTheBitmapAsItWas) {
    TBitmap bitmap;
    PaintCorners(bitmap);
    // Begins with the two letters that mark a BMP file, so the load has to fail on what follows
    // them and not on the marker.
    WriteText("broken.bmp", "BM this is not a bitmap");
    EXPECT_THROW(bitmap.LoadFromFile(Path("broken.bmp")), EInvalidGraphic);
    // A file that can't be opened raises a different exception from one that opens but holds no
    // image.
    EXPECT_THROW(bitmap.LoadFromFile(Path("missing.bmp")), EFOpenError);
    ExpectCorners(bitmap);
    // The refusal has to come before the file is created, otherwise an empty file would be left
    // behind.
    EXPECT_THROW(TBitmap().SaveToFile(Path("empty.bmp")), EInvalidGraphicOperation);
    EXPECT_FALSE(std::filesystem::exists(Path("empty.bmp")));
    EXPECT_THROW(bitmap.SaveToFile(Path("no/such/folder/x.bmp")), EFCreateError);
}

TEST_F(BitmapFiles, PictureChoosesTheKindByExtension) {
    TBitmap bitmap;
    PaintCorners(bitmap);
    bitmap.SaveToFile(Path("picture.bmp"));
    TIcon icon;
    icon.Assign(&bitmap);
    icon.SaveToFile(Path("picture.ico.png"));
    // The copy puts the icon's data under a plain .ico name, the extension by which the picture is
    // to pick an icon.
    std::filesystem::copy_file(Path("picture.ico.png"), Path("picture.ico"));

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(Path("picture.bmp"));
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
    ExpectCorners(*picture.GetBitmap());
    picture.LoadFromFile(Path("picture.ico"));
    EXPECT_NE(dynamic_cast<TIcon*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetWidth(), 6);
    // One notice for each load that succeeded; asking for the graphic or its width in between adds
    // none.
    EXPECT_EQ(changes, 2);

    WriteText("picture.xyz", "?");
    // Caught by hand because the message matters as well as the type: it names the extension with
    // its dot.
    try {
        picture.LoadFromFile(Path("picture.xyz"));
        FAIL() << "no error for an unknown extension";
    } catch (const EInvalidGraphic& error) {
        EXPECT_STREQ(error.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_NE(dynamic_cast<TIcon*>(picture.GetGraphic()), nullptr); // kept

    // A registered kind is found by its extension; unregistering forgets it.
    TPicture::RegisterFileFormat("XYZ", "Test bitmaps", TBitmap::StaticClass(), [] { return new TBitmap; });
    // The file holds BMP data under the new extension. It was registered in capitals and is found
    // in small letters.
    std::filesystem::copy_file(Path("picture.bmp"), Path("copy.xyz"));
    picture.LoadFromFile(Path("copy.xyz"));
    ExpectCorners(*picture.GetBitmap());
    // Unregistering goes by class, so it drops bmp too and not only the extension added above.
    TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
    EXPECT_EQ(TPicture::FindFileFormat("bmp"), nullptr);
    // The registrations are made through static calls and outlive this test, so later tests need
    // these put back.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass(), [] { return new TBitmap; });
    TPicture::RegisterFileFormat("png", "Portable network graphics", TBitmap::StaticClass(),
                                 [] { return new TBitmap; });
}

TEST(Bitmap, SizeKeepsPixelsAndFillsNewOnesWhite) {
    TBitmap bitmap;
    PaintCorners(bitmap);
    // Growing from 6 to 8 adds columns 6 and 7; the old columns keep their pixels and the new ones
    // start white.
    bitmap.SetWidth(8);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(7, 0), clWhite);
    // One side of 0 is enough to make the bitmap empty, whatever the other is, and reading a pixel
    // then gives -1.
    bitmap.SetSize(0, 4);
    EXPECT_TRUE(bitmap.GetEmpty());
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 0), -1);
}

TEST(Bitmap, WidthThenHeightOnAnEmptyBitmapKeepsBoth) {
    struct Case {
        bool widthFirst;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.widthFirst);
        TBitmap bitmap;
        if (c.widthFirst) {
            bitmap.SetWidth(12);
            EXPECT_EQ(bitmap.GetWidth(), 12);
            EXPECT_TRUE(bitmap.GetEmpty()); // no pixels while the height is 0
            bitmap.SetHeight(5);
        } else {
            bitmap.SetHeight(5);
            bitmap.SetWidth(12);
        }
        // The side set first has to be remembered while there are no pixels yet, whichever order
        // is used.
        EXPECT_EQ(bitmap.GetWidth(), 12);
        EXPECT_EQ(bitmap.GetHeight(), 5);
        EXPECT_FALSE(bitmap.GetEmpty());
        // The last pixel of a 12 x 5 bitmap, which shows that the whole area was allocated and
        // filled.
        EXPECT_EQ(bitmap.GetCanvas()->GetPixels(11, 4), clWhite);
    }
}

TEST(Bitmap, TransparentDrawLeavesTheTransparentColourOut) {
    TBitmap glyph;
    PaintCorners(glyph);
    EXPECT_EQ(glyph.GetTransparentMode(), tmAuto);
    EXPECT_EQ(glyph.GetTransparentColor(), clBlue | 0x02000000); // the bottom-left pixel, marked
    // Choosing a colour also switches the mode to fixed, so the corner pixel no longer decides.
    // Drawing leaves the colour out only once SetTransparent is on.
    glyph.SetTransparentColor(clSilver);
    EXPECT_EQ(glyph.GetTransparentMode(), tmFixed);
    glyph.SetTransparent(true);

    TBitmap target;
    target.SetSize(10, 10);
    target.GetCanvas()->GetBrush()->SetColor(clYellow);
    target.GetCanvas()->FillRect(Rect(0, 0, 10, 10));
    // Everything shifts by (2, 2): the glyph's silver (2, 2) would land on (4, 4) and its last
    // corner (5, 3) lands on (7, 5).
    target.GetCanvas()->Draw(2, 2, &glyph);
    EXPECT_EQ(target.GetCanvas()->GetPixels(2, 2), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixels(4, 4), clYellow); // silver left out
    EXPECT_EQ(target.GetCanvas()->GetPixels(7, 5), 0x123456);

    // With transparency off the silver is drawn as well, although the transparent colour is still
    // set. Stretched to 10 x 10, the corners still meet the corners.
    glyph.SetTransparent(false);
    target.GetCanvas()->StretchDraw(Rect(0, 0, 10, 10), &glyph);
    EXPECT_EQ(target.GetCanvas()->GetPixels(5, 5), clSilver);
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixels(9, 9), 0x123456);
}

TEST(Bitmap, AssignCopiesPixelsNotTheCanvas) {
    TBitmap original;
    PaintCorners(original);
    TBitmap copy;
    copy.Assign(&original);
    // Painted after the assignment; the copy must still have its red corner, so the two may not
    // share changes.
    original.GetCanvas()->SetPixels(0, 0, clBlack);
    ExpectCorners(copy);
    TPicture picture;
    picture.SetGraphic(&copy);
    ExpectCorners(*picture.GetBitmap());
    // SetGraphic copies as well. The picture holds an object of its own and never the caller's
    // local bitmap.
    EXPECT_NE(picture.GetBitmap(), &copy);
    // Asking for a kind the picture does not hold discards what it has and puts an empty graphic
    // of that kind in its place, so this getter changes the picture.
    picture.GetIcon(); // another kind replaces the bitmap
    EXPECT_TRUE(picture.GetGraphic()->GetEmpty());
}

TEST(Bitmap, MaskTurnsAColourWhiteAndTheRestBlack) {
    TBitmap bitmap;
    PaintCorners(bitmap);
    // The bitmap is changed in place: silver becomes white, every other colour black, and it is
    // monochrome afterwards.
    bitmap.Mask(clSilver);
    EXPECT_TRUE(bitmap.GetMonochrome());
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(2, 2), clWhite);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 0), clBlack);
}

TEST(Icon, DrawsWithItsTransparency) {
    TBitmap source;
    PaintCorners(source);
    // Set before the assignment, because the icon takes its see-through pixels from the source's
    // transparent colour.
    source.SetTransparentColor(clSilver);
    TIcon icon;
    icon.Assign(&source);
    EXPECT_EQ(icon.GetWidth(), 6);
    // An icon's size comes from its image and can't be set.
    EXPECT_THROW(icon.SetWidth(3), EInvalidGraphicOperation);
    TBitmap target;
    target.SetSize(6, 4);
    target.GetCanvas()->GetBrush()->SetColor(clYellow);
    target.GetCanvas()->FillRect(Rect(0, 0, 6, 4));
    target.GetCanvas()->Draw(0, 0, &icon);
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixels(2, 2), clYellow);
}

TEST(Bitmap, StreamsCarryTheFileContents) {
    TBitmap written;
    PaintCorners(written);
    TMemoryStream stream;
    stream.WriteBuffer("head", 4); // loading reads from the position on
    written.SaveToStream(&stream);
    // Saving leaves the position at the end. The image starts after the four bytes of "head", so
    // loading has to begin at 4.
    stream.SetPosition(4);
    TBitmap read;
    read.LoadFromStream(&stream);
    ExpectCorners(read);
}
