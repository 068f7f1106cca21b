// The main window's pictures, drawn on a 16-unit grid and scaled, so the 16 and 32 pixel lists are one
// drawing. Silver is the mask colour.
#include "app/ui/AppImages.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"

#include <memory>
#include <vector>

namespace {

constexpr TColor mask = clSilver;

class TGlyphPen {
public:
    TGlyphPen(TCanvas* canvas, int left, int scale) : canvas_(canvas), left_(left), scale_(scale) {}
    TGlyphPen& Colours(TColor pen, TColor brush) {
        canvas_->GetPen()->SetColor(pen);
        canvas_->GetPen()->SetWidth(scale_ > 1 ? 2 : 1);
        canvas_->GetBrush()->SetColor(brush);
        return *this;
    }
    void Box(int x1, int y1, int x2, int y2) { canvas_->Rectangle(X(x1), Y(y1), X(x2), Y(y2)); }
    void Round(int x1, int y1, int x2, int y2) { canvas_->Ellipse(X(x1), Y(y1), X(x2), Y(y2)); }
    void Line(int x1, int y1, int x2, int y2) {
        canvas_->MoveTo(X(x1), Y(y1));
        canvas_->LineTo(X(x2), Y(y2));
    }
    void Shape(std::initializer_list<TPoint> points) {
        std::vector<TPoint> scaled;
        for (const TPoint& point : points)
            scaled.push_back(Point(X(point.X), Y(point.Y)));
        canvas_->Polygon(scaled);
    }

private:
    int X(int x) const { return left_ + x * scale_; }
    int Y(int y) const { return y * scale_; }
    TCanvas* canvas_;
    int left_;
    int scale_;
};

void Page(TGlyphPen& pen) {
    pen.Colours(clBlack, clWhite).Shape({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
}

void Cylinder(TGlyphPen& pen, TColor colour) {
    pen.Colours(clBlack, colour).Box(3, 4, 13, 14);
    pen.Round(3, 1, 13, 6);
    pen.Round(3, 11, 13, 16);
    pen.Colours(colour, colour).Box(4, 6, 12, 13);
}

void Person(TGlyphPen& pen, int dx, TColor colour) {
    pen.Colours(clBlack, colour).Round(4 + dx, 1, 10 + dx, 7);
    pen.Shape({{2 + dx, 15}, {3 + dx, 9}, {11 + dx, 9}, {12 + dx, 15}});
}

// A slot on the chart: a bar from x1 to x2 at row y.
void Slot(TGlyphPen& pen, int x1, int x2, int y, TColor colour = clBlue) {
    pen.Colours(clNavy, colour).Box(x1, y, x2, y + 4);
}

void Magnifier(TGlyphPen& pen) {
    pen.Colours(clBlack, clWhite).Round(1, 1, 11, 11);
    pen.Colours(clBlack, clBlack).Line(10, 10, 15, 15);
}

void Draw(TAppImage image, TGlyphPen& pen) {
    switch (image) {
    case aiCancel:
        pen.Colours(clMaroon, clWhite).Round(1, 1, 15, 15);
        pen.Colours(clRed, clRed).Line(4, 12, 12, 4);
        break;
    case aiExit:
        pen.Colours(clBlack, clMaroon).Box(2, 1, 10, 15);
        pen.Colours(clRed, clRed).Shape({{8, 5}, {14, 8}, {8, 11}});
        break;
    case aiNew:
        Page(pen);
        pen.Colours(clYellow, clYellow).Round(9, 0, 15, 6);
        break;
    case aiOpen:
        pen.Colours(clBlack, clOlive).Box(1, 4, 13, 14);
        pen.Colours(clBlack, clYellow).Shape({{3, 7}, {15, 7}, {13, 14}, {1, 14}});
        break;
    case aiClose:
        Cylinder(pen, clTeal);
        pen.Colours(clRed, clRed).Line(5, 6, 11, 12);
        pen.Line(11, 6, 5, 12);
        break;
    case aiSave:
        pen.Colours(clBlack, clNavy).Box(1, 1, 15, 15);
        pen.Colours(clBlack, clWhite).Box(4, 2, 12, 7);
        pen.Colours(clBlack, clGray).Box(5, 10, 11, 15);
        break;
    case aiImportExport:
        Cylinder(pen, clTeal);
        pen.Colours(clGreen, clLime).Shape({{0, 6}, {6, 9}, {0, 12}});
        pen.Colours(clMaroon, clRed).Shape({{10, 6}, {16, 9}, {10, 12}});
        break;
    case aiBackup:
        Cylinder(pen, clTeal);
        pen.Colours(clNavy, clBlue).Shape({{8, 0}, {14, 5}, {11, 5}, {11, 9}, {5, 9}, {5, 5}, {2, 5}});
        break;
    case aiRestore:
        Cylinder(pen, clTeal);
        pen.Colours(clGreen, clLime).Shape({{8, 12}, {14, 7}, {11, 7}, {11, 3}, {5, 3}, {5, 7}, {2, 7}});
        break;
    case aiWorkgroup:
        Person(pen, -1, clAqua);
        Person(pen, 4, clBlue);
        break;
    case aiRoster:
        pen.Colours(clBlack, clWhite).Box(1, 2, 15, 15);
        pen.Colours(clBlack, clRed).Box(1, 2, 15, 5);
        pen.Colours(clNavy, clBlue).Box(3, 7, 10, 9);
        pen.Colours(clGreen, clLime).Box(6, 11, 13, 13);
        break;
    case aiResource:
        Person(pen, 1, clFuchsia);
        break;
    case aiReferenceData:
        pen.Colours(clBlack, clWhite).Box(1, 1, 15, 15);
        pen.Colours(clNavy, clNavy).Line(3, 5, 13, 5);
        pen.Line(3, 8, 13, 8);
        pen.Line(3, 11, 13, 11);
        break;
    case aiPreferences:
        pen.Colours(clBlack, clGray).Round(2, 2, 14, 14);
        pen.Colours(clBlack, clWhite).Round(5, 5, 11, 11);
        break;
    case aiHelp:
        pen.Colours(clNavy, clBlue).Round(1, 1, 15, 15);
        pen.Colours(clWhite, clWhite).Line(6, 5, 10, 5);
        pen.Line(10, 5, 8, 9);
        pen.Line(8, 11, 8, 12);
        break;
    case aiAbout:
        pen.Colours(clNavy, clTeal).Round(1, 1, 15, 15);
        pen.Colours(clWhite, clWhite).Line(8, 4, 8, 5);
        pen.Line(8, 7, 8, 12);
        break;
    case aiInsert:
        Page(pen);
        pen.Colours(clGreen, clGreen).Line(8, 5, 8, 12);
        pen.Line(5, 8, 12, 8);
        break;
    case aiEdit:
        Page(pen);
        pen.Colours(clBlack, clYellow).Shape({{5, 13}, {6, 10}, {12, 4}, {14, 6}, {8, 12}});
        break;
    case aiDelete:
        pen.Colours(clMaroon, clRed)
            .Shape({{2, 4},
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
                    {6, 8}});
        break;
    case aiRefresh:
        pen.Colours(clGreen, clLime).Round(2, 2, 14, 14);
        pen.Colours(clGreen, clWhite).Round(5, 5, 11, 11);
        pen.Colours(clGreen, clGreen).Shape({{9, 0}, {14, 4}, {9, 6}});
        break;
    case aiReport:
        Page(pen);
        pen.Colours(clGray, clGray).Line(5, 6, 11, 6);
        pen.Line(5, 9, 11, 9);
        pen.Line(5, 12, 9, 12);
        break;
    case aiInsertRoster:
        Draw(aiRoster, pen);
        pen.Colours(clGreen, clLime).Box(11, 8, 14, 16);
        pen.Box(8, 11, 16, 14);
        pen.Colours(clLime, clLime).Box(12, 9, 13, 15);
        break;
    case aiCopy:
        pen.Colours(clBlack, clWhite).Box(1, 1, 10, 11);
        pen.Colours(clBlack, clWhite).Box(6, 5, 15, 15);
        pen.Colours(clNavy, clNavy).Line(8, 8, 13, 8);
        pen.Line(8, 11, 13, 11);
        break;
    case aiZoomIn:
        Magnifier(pen);
        pen.Colours(clBlack, clBlack).Line(3, 6, 9, 6);
        pen.Line(6, 3, 6, 9);
        break;
    case aiZoomOut:
        Magnifier(pen);
        pen.Colours(clBlack, clBlack).Line(3, 6, 9, 6);
        break;
    case aiGrid:
        pen.Colours(clBlack, clWhite).Box(1, 2, 15, 14);
        pen.Colours(clGray, clGray).Line(1, 6, 15, 6);
        pen.Line(1, 10, 15, 10);
        pen.Line(6, 2, 6, 14);
        break;
    case aiGraph:
        pen.Colours(clBlack, clWhite).Box(1, 1, 15, 15);
        Slot(pen, 2, 9, 3);
        Slot(pen, 6, 14, 9, clLime);
        break;
    case aiAlignAll:
        Slot(pen, 3, 13, 2);
        Slot(pen, 3, 13, 9);
        break;
    case aiAlignBegin:
        pen.Colours(clRed, clRed).Line(2, 0, 2, 16);
        Slot(pen, 3, 13, 2);
        Slot(pen, 3, 9, 9);
        break;
    case aiAlignDuration:
        Slot(pen, 1, 9, 2);
        Slot(pen, 6, 14, 9);
        break;
    case aiAlignEnd:
        pen.Colours(clRed, clRed).Line(14, 0, 14, 16);
        Slot(pen, 3, 13, 2);
        Slot(pen, 7, 13, 9);
        break;
    case aiSlotNew:
        Slot(pen, 1, 11, 2);
        pen.Colours(clGreen, clLime).Box(9, 8, 12, 16);
        pen.Box(6, 11, 15, 13);
        break;
    case aiSlotProperties:
        Slot(pen, 1, 13, 2);
        pen.Colours(clBlack, clYellow).Shape({{5, 15}, {6, 12}, {12, 6}, {14, 8}, {8, 14}});
        break;
    case aiCut:
        pen.Colours(clBlack, clWhite).Round(1, 10, 7, 16);
        pen.Round(9, 10, 15, 16);
        pen.Colours(clBlack, clBlack).Line(5, 11, 11, 1);
        pen.Line(11, 11, 5, 1);
        break;
    case aiPaste:
        pen.Colours(clBlack, clOlive).Box(2, 2, 13, 15);
        pen.Colours(clBlack, clGray).Box(5, 1, 10, 4);
        pen.Colours(clBlack, clWhite).Box(7, 6, 15, 16);
        break;
    case aiSlotDelete:
        Slot(pen, 1, 13, 2);
        pen.Colours(clRed, clRed).Line(8, 9, 15, 16);
        pen.Line(15, 9, 8, 16);
        break;
    case aiSelectAll:
        pen.Colours(clNavy, clHighlight).Box(1, 1, 15, 15);
        Slot(pen, 3, 11, 4, clWhite);
        Slot(pen, 5, 13, 9, clWhite);
        break;
    case aiDeselectAll:
        pen.Colours(clGray, clWhite).Box(1, 1, 15, 15);
        Slot(pen, 3, 11, 4);
        Slot(pen, 5, 13, 9);
        break;
    case aiReplace:
        Slot(pen, 1, 8, 1);
        Slot(pen, 8, 15, 11, clLime);
        pen.Colours(clBlack, clBlack).Shape({{3, 7}, {7, 11}, {3, 11}});
        break;
    case aiCollapse:
        pen.Colours(clBlack, clWhite).Box(1, 3, 15, 13);
        pen.Colours(clNavy, clNavy).Shape({{2, 5}, {7, 8}, {2, 11}});
        pen.Shape({{14, 5}, {9, 8}, {14, 11}});
        break;
    case aiColumns:
        pen.Colours(clBlack, clWhite).Box(1, 2, 15, 14);
        pen.Colours(clNavy, clBlue).Box(5, 2, 9, 14);
        break;
    case aiGotoBegin:
        pen.Colours(clNavy, clNavy).Line(3, 3, 3, 13);
        pen.Colours(clNavy, clBlue).Shape({{13, 3}, {5, 8}, {13, 13}});
        break;
    case aiGotoEnd:
        pen.Colours(clNavy, clNavy).Line(13, 3, 13, 13);
        pen.Colours(clNavy, clBlue).Shape({{3, 3}, {11, 8}, {3, 13}});
        break;
    case aiValidate:
        pen.Colours(clGreen, clLime).Shape({{1, 8}, {4, 5}, {7, 8}, {13, 1}, {15, 4}, {7, 13}});
        break;
    case aiGrouping:
        pen.Colours(clBlack, clSilver).Box(1, 1, 12, 5);
        pen.Colours(clBlack, clWhite).Box(4, 7, 15, 11);
        pen.Box(4, 12, 15, 16);
        pen.Colours(clBlack, clBlack).Line(2, 5, 2, 14);
        break;
    }
}

void Fill(TImageList* list, int size, const std::vector<TAppImage>& images) {
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    const int count = static_cast<int>(images.size());
    picture->SetSize(size * count, size);
    TCanvas* canvas = picture->GetCanvas();
    canvas->GetBrush()->SetColor(mask);
    canvas->FillRect(Rect(0, 0, size * count, size));
    for (int i = 0; i < count; ++i) {
        TGlyphPen pen(canvas, i * size, size / 16);
        Draw(images[static_cast<std::size_t>(i)], pen);
    }
    list->AddMasked(picture.get(), mask);
}

} // namespace

void DrawAppImages(TImageList* small, TImageList* large) {
    // Every index up to the last has a picture; the two unused ones repeat the report's.
    std::vector<TAppImage> smallImages;
    for (int i = aiCancel; i <= aiGrouping; ++i)
        smallImages.push_back(i <= aiAbout || i >= aiReport ? static_cast<TAppImage>(i) : aiReport);
    Fill(small, 16, smallImages);
    Fill(large, 32, {aiRoster, aiWorkgroup, aiResource, aiRoster, aiResource, aiReferenceData});
}
