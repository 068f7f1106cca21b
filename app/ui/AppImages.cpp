// The main window's pictures, drawn on a 16-unit grid and scaled, so the 16 and 32 pixel lists are one
// drawing. Silver is the mask colour.
#include "app/ui/AppImages.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Pixels of this colour turn transparent when a strip is added to an image list. A stroke whose
// brush is clSilver therefore leaves just its outline, so a grey that must stay visible needs
// another colour, such as clGray.
constexpr TColor mask = clSilver;

// One shape of a picture in its pen and brush colours: a box, an ellipse or a line between two
// corners, or a filled polygon through all its points.
struct TStroke {
    // The kind decides how Points is read: Box, Round and Line use the first and last point, Shape
    // uses them all in order. Every stroke needs at least one point, since Draw reads the front
    // and back without a check.
    enum TKind { Box, Round, Line, Shape } Kind;
    TColor Pen;
    TColor Brush;
    std::vector<TPoint> Points;
};
using TPicture = std::vector<TStroke>;

// The left picture is taken by value, so a shared one such as roster is copied and stays
// unchanged. The strokes of more are appended, which means they are drawn later and lie on top.
TPicture operator+(TPicture picture, const TPicture& more) {
    picture.insert(picture.end(), more.begin(), more.end());
    return picture;
}

// Parts several pictures share.
TPicture Page() {
    // A sheet with its top right corner cut off, from (10, 1) to (13, 4).
    return {{TStroke::Shape, clBlack, clWhite, {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}}};
}

TPicture Cylinder(TColor colour) {
    // The order matters here. The two ellipses cover the top and bottom edges of the first box,
    // and the last box, with pen and brush alike, paints out the upper arc of the lower ellipse.
    // Without it a curved line would cross the body above the bottom rim.
    return {{TStroke::Box, clBlack, colour, {{3, 4}, {13, 14}}},
            {TStroke::Round, clBlack, colour, {{3, 1}, {13, 6}}},
            {TStroke::Round, clBlack, colour, {{3, 11}, {13, 16}}},
            {TStroke::Box, colour, colour, {{4, 6}, {12, 13}}}};
}

TPicture Person(int dx, TColor colour) {
    // dx moves the whole figure sideways. The body reaches from 2 + dx to 12 + dx, so values from
    // -2 to 4 stay on the grid. aiWorkgroup draws one person at -1, from 1 to 11, and then another
    // at 4, from 6 to 16, overlapping the first.
    return {{TStroke::Round, clBlack, colour, {{4 + dx, 1}, {10 + dx, 7}}},
            {TStroke::Shape, clBlack, colour, {{2 + dx, 15}, {3 + dx, 9}, {11 + dx, 9}, {12 + dx, 15}}}};
}

// A slot on the chart: a bar from x1 to x2 at row y.
TPicture Slot(int x1, int x2, int y, TColor colour = clBlue) {
    // The bar is four units high, so y can go up to 12. Bars at 2 and 9 take rows 2 to 6 and 9 to
    // 13, which leaves three units free between them.
    return {{TStroke::Box, clNavy, colour, {{x1, y}, {x2, y + 4}}}};
}

TPicture Magnifier() {
    // The lens is centred on (6, 6), the point through which the zoom pictures lay their plus and
    // minus strokes.
    return {{TStroke::Round, clBlack, clWhite, {{1, 1}, {11, 11}}},
            {TStroke::Line, clBlack, clBlack, {{10, 10}, {15, 15}}}};
}

TPicture Mark(TStroke::TKind kind, TColor pen, TColor brush, std::vector<TPoint> points) {
    // Wraps one stroke as a picture, because a bare brace list cannot be an operand of +.
    return {{kind, pen, brush, std::move(points)}};
}

// The pictures are built on the first call and shared by later ones, so nothing is drawn up before
// it is needed.
const std::map<TAppImage, TPicture>& Pictures() {
    using S = TStroke;
    // Kept apart from the map because two entries use it: aiRoster as it stands and aiInsertRoster
    // with a plus on top. It must come before the map, whose initializer copies it.
    static const TPicture roster = {{S::Box, clBlack, clWhite, {{1, 2}, {15, 15}}},
                                    {S::Box, clBlack, clRed, {{1, 2}, {15, 5}}},
                                    {S::Box, clNavy, clBlue, {{3, 7}, {10, 9}}},
                                    {S::Box, clGreen, clLime, {{6, 11}, {13, 13}}}};
    // Coordinates run from 0 to 16 with y growing downwards: the arrow of aiBackup has its tip at
    // (8, 0) and points up, that of aiRestore has it at (8, 12) and points down. Strokes are
    // painted in the order listed, so backgrounds come first. Keys must be unique, as the map
    // silently drops a second entry for the same one.
    static const std::map<TAppImage, TPicture> pictures = {
        {aiCancel,
         {{S::Round, clMaroon, clWhite, {{1, 1}, {15, 15}}}, {S::Line, clRed, clRed, {{4, 12}, {12, 4}}}}},
        {aiExit,
         {{S::Box, clBlack, clMaroon, {{2, 1}, {10, 15}}},
          {S::Shape, clRed, clRed, {{8, 5}, {14, 8}, {8, 11}}}}},
        {aiNew, Page() + Mark(S::Round, clYellow, clYellow, {{9, 0}, {15, 6}})},
        {aiOpen,
         {{S::Box, clBlack, clOlive, {{1, 4}, {13, 14}}},
          {S::Shape, clBlack, clYellow, {{3, 7}, {15, 7}, {13, 14}, {1, 14}}}}},
        {aiClose, Cylinder(clTeal) + TPicture{{S::Line, clRed, clRed, {{5, 6}, {11, 12}}},
                                              {S::Line, clRed, clRed, {{11, 6}, {5, 12}}}}},
        {aiSave,
         {{S::Box, clBlack, clNavy, {{1, 1}, {15, 15}}},
          {S::Box, clBlack, clWhite, {{4, 2}, {12, 7}}},
          {S::Box, clBlack, clGray, {{5, 10}, {11, 15}}}}},
        {aiImportExport,
         Cylinder(clTeal) + TPicture{{S::Shape, clGreen, clLime, {{0, 6}, {6, 9}, {0, 12}}},
                                     {S::Shape, clMaroon, clRed, {{10, 6}, {16, 9}, {10, 12}}}}},
        {aiBackup, Cylinder(clTeal) + Mark(S::Shape, clNavy, clBlue,
                                           {{8, 0}, {14, 5}, {11, 5}, {11, 9}, {5, 9}, {5, 5}, {2, 5}})},
        {aiRestore, Cylinder(clTeal) + Mark(S::Shape, clGreen, clLime,
                                            {{8, 12}, {14, 7}, {11, 7}, {11, 3}, {5, 3}, {5, 7}, {2, 7}})},
        {aiWorkgroup, Person(-1, clAqua) + Person(4, clBlue)},
        {aiRoster, roster},
        {aiResource, Person(1, clFuchsia)},
        {aiReferenceData,
         {{S::Box, clBlack, clWhite, {{1, 1}, {15, 15}}},
          {S::Line, clNavy, clNavy, {{3, 5}, {13, 5}}},
          {S::Line, clNavy, clNavy, {{3, 8}, {13, 8}}},
          {S::Line, clNavy, clNavy, {{3, 11}, {13, 11}}}}},
        {aiPreferences,
         {{S::Round, clBlack, clGray, {{2, 2}, {14, 14}}}, {S::Round, clBlack, clWhite, {{5, 5}, {11, 11}}}}},
        {aiHelp,
         {{S::Round, clNavy, clBlue, {{1, 1}, {15, 15}}},
          {S::Line, clWhite, clWhite, {{6, 5}, {10, 5}}},
          {S::Line, clWhite, clWhite, {{10, 5}, {8, 9}}},
          {S::Line, clWhite, clWhite, {{8, 11}, {8, 12}}}}},
        {aiAbout,
         {{S::Round, clNavy, clTeal, {{1, 1}, {15, 15}}},
          {S::Line, clWhite, clWhite, {{8, 4}, {8, 5}}},
          {S::Line, clWhite, clWhite, {{8, 7}, {8, 12}}}}},
        {aiInsert, Page() + TPicture{{S::Line, clGreen, clGreen, {{8, 5}, {8, 12}}},
                                     {S::Line, clGreen, clGreen, {{5, 8}, {12, 8}}}}},
        {aiEdit, Page() + Mark(S::Shape, clBlack, clYellow, {{5, 13}, {6, 10}, {12, 4}, {14, 6}, {8, 12}})},
        {aiDelete, Mark(S::Shape, clMaroon, clRed,
                        {{2, 4},
                         {4, 2},
                         {8, 6},
                         {12, 2},
                         {14, 4},
                         {10, 8},
                         {14, 12},
                         {12, 14},
                         {8, 10},
                         {4, 14},
                         {2, 12},
                         {6, 8}})},
        {aiRefresh,
         {{S::Round, clGreen, clLime, {{2, 2}, {14, 14}}},
          {S::Round, clGreen, clWhite, {{5, 5}, {11, 11}}},
          {S::Shape, clGreen, clGreen, {{9, 0}, {14, 4}, {9, 6}}}}},
        {aiReport, Page() + TPicture{{S::Line, clGray, clGray, {{5, 6}, {11, 6}}},
                                     {S::Line, clGray, clGray, {{5, 9}, {11, 9}}},
                                     {S::Line, clGray, clGray, {{5, 12}, {9, 12}}}}},
        {aiInsertRoster, roster + TPicture{{S::Box, clGreen, clLime, {{11, 8}, {14, 16}}},
                                           {S::Box, clGreen, clLime, {{8, 11}, {16, 14}}},
                                           {S::Box, clLime, clLime, {{12, 9}, {13, 15}}}}},
        {aiCopy,
         {{S::Box, clBlack, clWhite, {{1, 1}, {10, 11}}},
          {S::Box, clBlack, clWhite, {{6, 5}, {15, 15}}},
          {S::Line, clNavy, clNavy, {{8, 8}, {13, 8}}},
          {S::Line, clNavy, clNavy, {{8, 11}, {13, 11}}}}},
        {aiZoomIn, Magnifier() + TPicture{{S::Line, clBlack, clBlack, {{3, 6}, {9, 6}}},
                                          {S::Line, clBlack, clBlack, {{6, 3}, {6, 9}}}}},
        {aiZoomOut, Magnifier() + Mark(S::Line, clBlack, clBlack, {{3, 6}, {9, 6}})},
        {aiGrid,
         {{S::Box, clBlack, clWhite, {{1, 2}, {15, 14}}},
          {S::Line, clGray, clGray, {{1, 6}, {15, 6}}},
          {S::Line, clGray, clGray, {{1, 10}, {15, 10}}},
          {S::Line, clGray, clGray, {{6, 2}, {6, 14}}}}},
        {aiGraph,
         Mark(S::Box, clBlack, clWhite, {{1, 1}, {15, 15}}) + Slot(2, 9, 3) + Slot(6, 14, 9, clLime)},
        {aiAlignAll, Slot(3, 13, 2) + Slot(3, 13, 9)},
        {aiAlignBegin, Mark(S::Line, clRed, clRed, {{2, 0}, {2, 16}}) + Slot(3, 13, 2) + Slot(3, 9, 9)},
        {aiAlignDuration, Slot(1, 9, 2) + Slot(6, 14, 9)},
        {aiAlignEnd, Mark(S::Line, clRed, clRed, {{14, 0}, {14, 16}}) + Slot(3, 13, 2) + Slot(7, 13, 9)},
        {aiSlotNew, Slot(1, 11, 2) + TPicture{{S::Box, clGreen, clLime, {{9, 8}, {12, 16}}},
                                              {S::Box, clGreen, clLime, {{6, 11}, {15, 13}}}}},
        {aiSlotProperties,
         Slot(1, 13, 2) + Mark(S::Shape, clBlack, clYellow, {{5, 15}, {6, 12}, {12, 6}, {14, 8}, {8, 14}})},
        {aiCut,
         {{S::Round, clBlack, clWhite, {{1, 10}, {7, 16}}},
          {S::Round, clBlack, clWhite, {{9, 10}, {15, 16}}},
          {S::Line, clBlack, clBlack, {{5, 11}, {11, 1}}},
          {S::Line, clBlack, clBlack, {{11, 11}, {5, 1}}}}},
        {aiPaste,
         {{S::Box, clBlack, clOlive, {{2, 2}, {13, 15}}},
          {S::Box, clBlack, clGray, {{5, 1}, {10, 4}}},
          {S::Box, clBlack, clWhite, {{7, 6}, {15, 16}}}}},
        {aiSlotDelete, Slot(1, 13, 2) + TPicture{{S::Line, clRed, clRed, {{8, 9}, {15, 16}}},
                                                 {S::Line, clRed, clRed, {{15, 9}, {8, 16}}}}},
        {aiSelectAll, Mark(S::Box, clNavy, clHighlight, {{1, 1}, {15, 15}}) + Slot(3, 11, 4, clWhite) +
                          Slot(5, 13, 9, clWhite)},
        {aiDeselectAll, Mark(S::Box, clGray, clWhite, {{1, 1}, {15, 15}}) + Slot(3, 11, 4) + Slot(5, 13, 9)},
        {aiReplace, Slot(1, 8, 1) + Slot(8, 15, 11, clLime) +
                        Mark(S::Shape, clBlack, clBlack, {{3, 7}, {7, 11}, {3, 11}})},
        {aiCollapse,
         {{S::Box, clBlack, clWhite, {{1, 3}, {15, 13}}},
          {S::Shape, clNavy, clNavy, {{2, 5}, {7, 8}, {2, 11}}},
          {S::Shape, clNavy, clNavy, {{14, 5}, {9, 8}, {14, 11}}}}},
        {aiColumns,
         {{S::Box, clBlack, clWhite, {{1, 2}, {15, 14}}}, {S::Box, clNavy, clBlue, {{5, 2}, {9, 14}}}}},
        {aiGotoBegin,
         {{S::Line, clNavy, clNavy, {{3, 3}, {3, 13}}},
          {S::Shape, clNavy, clBlue, {{13, 3}, {5, 8}, {13, 13}}}}},
        {aiGotoEnd,
         {{S::Line, clNavy, clNavy, {{13, 3}, {13, 13}}},
          {S::Shape, clNavy, clBlue, {{3, 3}, {11, 8}, {3, 13}}}}},
        {aiValidate, Mark(S::Shape, clGreen, clLime, {{1, 8}, {4, 5}, {7, 8}, {13, 1}, {15, 4}, {7, 13}})},
        {aiGrouping,
         {{S::Box, clBlack, clSilver, {{1, 1}, {12, 5}}},
          {S::Box, clBlack, clWhite, {{4, 7}, {15, 11}}},
          {S::Box, clBlack, clWhite, {{4, 12}, {15, 16}}},
          {S::Line, clBlack, clBlack, {{2, 5}, {2, 14}}}}},
    };
    return pictures;
}

// Draws a picture at left, scale pixels to the grid's unit.
void Draw(TCanvas* canvas, const TPicture& picture, int left, int scale) {
    // Just x gets the offset, since the pictures stand side by side in one row. In the large list
    // the third picture has left 64 and scale 2, so the point (3, 1) lands on (70, 2).
    const auto at = [&](const TPoint& point) { return Point(left + point.X * scale, point.Y * scale); };
    for (const TStroke& stroke : picture) {
        canvas->GetPen()->SetColor(stroke.Pen);
        // Doubled on the large pictures, so that outlines keep their weight relative to the
        // shapes.
        canvas->GetPen()->SetWidth(scale > 1 ? 2 : 1);
        canvas->GetBrush()->SetColor(stroke.Brush);
        // For a Shape these two are not used; its case goes through all the points.
        const TPoint from = at(stroke.Points.front()), to = at(stroke.Points.back());
        switch (stroke.Kind) {
        case TStroke::Box:
            canvas->Rectangle(from.X, from.Y, to.X, to.Y);
            break;
        case TStroke::Round:
            canvas->Ellipse(from.X, from.Y, to.X, to.Y);
            break;
        case TStroke::Line:
            canvas->MoveTo(from.X, from.Y);
            canvas->LineTo(to.X, to.Y);
            break;
        case TStroke::Shape: {
            // The stored picture is constant and shared by both sizes, so the scaled corners go
            // into a list of their own.
            std::vector<TPoint> scaled;
            for (const TPoint& point : stroke.Points)
                scaled.push_back(at(point));
            canvas->Polygon(scaled);
            break;
        }
        }
    }
}

void Fill(TImageList* list, int size, const std::vector<TAppImage>& images) {
    // The strip lives for this call alone; the deleter frees it even if a lookup or a drawing step
    // throws.
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    const int count = static_cast<int>(images.size());
    // One strip holds all the pictures, to be cut up by the image list at its own width, so the
    // list's images must be size pixels wide. Six pictures at 32 make a strip of 192 by 32.
    picture->SetSize(size * count, size);
    TCanvas* canvas = picture->GetCanvas();
    // The whole strip starts in the mask colour, so whatever a picture leaves unpainted becomes
    // transparent.
    canvas->GetBrush()->SetColor(mask);
    canvas->FillRect(Rect(0, 0, size * count, size));
    // The place in images becomes the place in the strip. The scale is a whole number, 1 for 16
    // and 2 for 32; a size such as 24 would be cut down to 1 and leave part of its cell empty. An
    // image without a picture makes at() throw.
    for (int i = 0; i < count; ++i)
        Draw(canvas, Pictures().at(images[static_cast<std::size_t>(i)]), i * size, size / 16);
    // This appends to the list, so positions match the order of images just when the list was
    // empty before.
    list->AddMasked(picture.get(), mask);
}

} // namespace

void DrawAppImages(TImageList* small, TImageList* large) {
    // Every index up to the last has a picture; the two unused ones repeat the report's.
    std::vector<TAppImage> smallImages;
    // Values strictly between aiAbout and aiReport get the report's picture as a filler. Skipping
    // them instead would move each later picture forward and callers would show the wrong one. A
    // picture added after aiGrouping also needs the loop's upper bound moved.
    for (int i = aiCancel; i <= aiGrouping; ++i)
        smallImages.push_back(i <= aiAbout || i >= aiReport ? static_cast<TAppImage>(i) : aiReport);
    Fill(small, 16, smallImages);
    // These positions are not TAppImage values: 0 is the roster, 1 the workgroup, 2 the resource,
    // 3 and 4 the roster and resource again, and 5 the reference data. Users of the large list
    // depend on this order, so changing it changes which picture they show.
    Fill(large, 32, {aiRoster, aiWorkgroup, aiResource, aiRoster, aiResource, aiReferenceData});
}
