// The tree-list module's resources, exception, comparers and text measuring. The resources are
// counted: every control's module initialisation loads them, the last finalisation frees them.
#include "treelist/TreeListRoutines.h"

#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Strings.h"

#include <functional>
#include <memory>

namespace {

struct TGridResources {
    TBitmap drawBitmap;
    TBitmap plus;
    TBitmap minus;
    TImageList indicators{nullptr};
    // The context text is measured with.
    TBitmap measure;
};

std::unique_ptr<TGridResources> resources;
int resourceUsers = 0;

TGridResources& Resources() {
    if (!resources) throw EInvalidqmTreeListOperation("The tree-list resources are not loaded");
    return *resources;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// A 12 x 12 raised button with a minus, or a plus when collapsed, as the tree list's outlook
// style shows its expand buttons; drawn once, when the resources are made.
void DrawExpandButtonBitmap(TBitmap& bitmap, bool collapsed) {
    bitmap.SetSize(12, 12);
    TCanvas* canvas = bitmap.GetCanvas();
    TRect rect = Rect(0, 0, 12, 12);
    DrawEdge(canvas->GetHandle(), rect, BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_ADJUST);
    DrawEdge(canvas->GetHandle(), rect, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
    DrawEdge(canvas->GetHandle(), rect, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect(rect);
    canvas->GetPen()->SetColor(clBtnText);
    canvas->MoveTo(3, 5);
    canvas->LineTo(9, 5);
    if (!collapsed) return;
    canvas->MoveTo(5, 3);
    canvas->LineTo(5, 9);
}

} // namespace

void RaiseTreeListError(const std::string& message) {
    throw EInvalidqmTreeListOperation(message);
}

void LoadGridResources() {
    if (resourceUsers++ > 0) return;
    auto loaded = std::make_unique<TGridResources>();
    const char* const names[] = {"QMGRID_ARROW", "QMGRID_EDIT", "QMGRID_INSERT", "QMGRID_MULTIDOT",
                                 "QMGRID_MULTIARROW"};
    try {
        for (const char* name : names) {
            TBitmap image;
            LoadBitmapResource(image, name);
            // The list takes its size from the first image.
            if (loaded->indicators.GetCount() == 0) {
                loaded->indicators.SetWidth(image.GetWidth());
                loaded->indicators.SetHeight(image.GetHeight());
            }
            loaded->indicators.AddMasked(&image, clWhite);
        }
    } catch (...) {
        --resourceUsers;
        throw;
    }
    DrawExpandButtonBitmap(loaded->plus, true);
    DrawExpandButtonBitmap(loaded->minus, false);
    loaded->measure.SetSize(1, 1);
    resources = std::move(loaded);
}

void FreeGridResources() {
    if (resourceUsers == 0 || --resourceUsers > 0) return;
    resources.reset();
}

TBitmap* GridDrawBitmap() {
    return &Resources().drawBitmap;
}

TBitmap* ExpandButtonBitmap(bool collapsed) {
    return collapsed ? &Resources().plus : &Resources().minus;
}

TCustomImageList* IndicatorImages() {
    return &Resources().indicators;
}

int CompareNodePointers(const void* a, const void* b) {
    const std::less<const void*> less;
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

int CompareIntegers(int a, int b) {
    return (a > b) - (a < b);
}

int CompareColumnSortOrder(int a, int b) {
    return CompareIntegers(a, b);
}

namespace {
int CompareKeys(const TqmSortRecord* a, const TqmSortRecord* b, bool ansiSort) {
    // Iterative over the key chain: the first differing key decides.
    for (; a && b; a = a->Next, b = b->Next) {
        int result;
        // Text against text only: a text against a number or Null takes the variant order from
        // either side, or the sort would see a < b and b < a.
        if (ansiSort && a->Value.VarType() == varString && b->Value.VarType() == varString)
            result = Sign(AnsiCompareStr(VarToStr(a->Value), VarToStr(b->Value)));
        else if (a->Value == b->Value)
            result = 0;
        else
            result = a->Value < b->Value ? -1 : 1;
        if (result != 0) return a->Descending ? -result : result;
    }
    return 0;
}
} // namespace

int CompareSortKeys(const TqmSortRecord& a, const TqmSortRecord& b) {
    return CompareKeys(&a, &b, false);
}

int CompareSortKeysAnsi(const TqmSortRecord& a, const TqmSortRecord& b, bool ansiSort) {
    return CompareKeys(&a, &b, ansiSort);
}

bool InternalCompareString(const std::string& a, const std::string& b) {
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

bool IsRectZeroSize(const TRect& rect) {
    return rect.Left == rect.Right && rect.Top == rect.Bottom;
}

int MaxInt2(int a, int b) {
    return a > b ? a : b;
}

int CalcTextLineCount(const std::string& text, int width, int lineHeight, int& height, int indent, bool flag,
                      TFont* font, int maxLines) {
    height = 0;
    if (text.empty() || maxLines == 0) return 0;
    TCanvas* canvas = Resources().measure.GetCanvas();
    canvas->SetFont(font);
    TRect rect = Rect(0, 0, width - indent, 0);
    InflateRect(rect, -2, flag ? -2 : -1);
    if (rect.Right < rect.Left) rect.Right = rect.Left;
    height = DrawText(canvas->GetHandle(), text, rect, MeasureTextFlags);
    if (lineHeight == 0) lineHeight = canvas->TextHeight("Wg");
    int lines = lineHeight > 0 ? height / lineHeight : 0;
    if (maxLines != -1 && lines > maxLines) {
        lines = maxLines;
        height = maxLines * lineHeight;
    }
    height += 3;
    return lines;
}
