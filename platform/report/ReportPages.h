// Prepared report pages: what a report lays out, as items placed on pages in the report's units,
// kept until they are printed, saved as PDF or shown in the preview; and the renderer that draws
// one page on any canvas (a printer's, a bitmap's) at a given resolution.
#pragma once

#include "platform/db/Fields.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/GraphicsObjects.h"

#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TCanvas;

// The units of a report's page geometry and prepared pages; control positions are screen pixels
// at 96 dots per inch, as a designer places them.
enum TQRUnit { qruMM, qruInches, qruPixels, qruNative };
const TEnumInfo& EnumInfoOf(TQRUnit);
// Millimetres per unit (a pixel is 1/96 inch; native is 1/10 mm).
double QRUnitInMM(TQRUnit unit);
// Converts between units.
double QRConvert(double value, TQRUnit from, TQRUnit to);

enum TQRBandType {
    rbTitle,
    rbPageHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbColumnHeader,
    rbChild
};
const TEnumInfo& EnumInfoOf(TQRBandType);

enum TQRShapeType { qrsRectangle, qrsCircle, qrsVertLine, qrsHorLine, qrsTopAndBottom, qrsRightAndLeft };
const TEnumInfo& EnumInfoOf(TQRShapeType);

enum TQRItemKind { qikText, qikShape, qikImage };

struct TQRItemFont {
    std::string Name;
    int Size = 8; // points
    TFontStyles Style;
    TColor Color = clBlack;
};

// One thing printed on a page. Geometry in the units of its pages.
struct TQRPageItem {
    TQRItemKind Kind = qikText;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // Text: lines separated by '\n', each wrapped to Width when WordWrap.
    std::string Text;
    TQRItemFont Font;
    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    // Shape: the pen width in design pixels.
    TQRShapeType Shape = qrsRectangle;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TPenStyle PenStyle = psSolid;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = bsSolid;
    // Image: drawn into the item's rectangle.
    std::shared_ptr<TBitmap> Image;
    // The band that printed it.
    std::string BandName;
    TQRBandType BandType = rbDetail;
};

// Where a band was printed on its page.
struct TQRBandPlacement {
    std::string BandName;
    TQRBandType BandType = rbDetail;
    double Top = 0, Height = 0;
};

struct TQRPreparedPage {
    int PageNumber = 0;
    double Width = 0, Height = 0;
    std::vector<TQRPageItem> Items;
    std::vector<TQRBandPlacement> Bands;

    // The items a band of that name printed on this page.
    std::vector<const TQRPageItem*> ItemsOfBand(const std::string& bandName) const;
    // The text of every text item, in print order, separated by '\n'.
    std::string AllText() const;
};

struct TQRPreparedPages {
    TQRUnit Units = qruMM;
    std::vector<TQRPreparedPage> Pages;
    int Count() const { return static_cast<int>(Pages.size()); }
};

// Draws a page on canvas with its top-left corner at the canvas's origin, at pixelsPerInch.
void RenderPreparedPage(const TQRPreparedPage& page, TQRUnit units, TCanvas& canvas, double pixelsPerInch);
// The lines a text item prints, wrapped to widthPixels with the canvas's current font.
std::vector<std::string> WrapText(TCanvas& canvas, const std::string& text, int widthPixels, bool wordWrap);
