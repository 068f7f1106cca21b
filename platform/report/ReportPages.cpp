// Prepared pages and their rendering. The same renderer serves printers, PDF files and the
// preview's bitmaps: only the resolution differs, so what is previewed is what prints.

#include "platform/report/ReportPages.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

// Converts report units, searches prepared pages and draws them on a canvas at a given resolution.
// RenderPreparedPage turns each item's place into device pixels and passes it to RenderText or
// RenderShape, or draws the image itself. Items are drawn in stored order, so a later one covers
// an earlier one. WrapText measures with the canvas's current font, so RenderText sets the font
// before calling it.
const TEnumInfo& EnumInfoOf(TQRUnit) {
    static const TEnumInfo info("TQRUnit", {"qruMM", "qruInches", "qruPixels", "qruNative"});
    return info;
}

const TEnumInfo& EnumInfoOf(TQRBandType) {
    static const TEnumInfo info("TQRBandType",
                                {"rbTitle", "rbPageHeader", "rbDetail", "rbPageFooter", "rbSummary",
                                 "rbGroupHeader", "rbGroupFooter", "rbColumnHeader", "rbChild"});
    return info;
}

const TEnumInfo& EnumInfoOf(TQRShapeType) {
    static const TEnumInfo info("TQRShapeType", {"qrsRectangle", "qrsCircle", "qrsVertLine", "qrsHorLine",
                                                 "qrsTopAndBottom", "qrsRightAndLeft"});
    return info;
}

// Gives the length of one unit in millimetres: 96 pixels make an inch, and ten native units make a
// millimetre.
double QRUnitInMM(TQRUnit unit) {
    switch (unit) {
    case qruInches:
        return 25.4;
    case qruPixels:
        return 25.4 / 96.0;
    case qruNative:
        return 0.1;
    case qruMM:
        break;
    }
    return 1.0;
}

double QRConvert(double value, TQRUnit from, TQRUnit to) {
    // Converts by way of millimetres: 2 inches are 50.8 mm, or 508 native units. Equal units
    // return the value untouched, free of rounding error.
    return from == to ? value : value * QRUnitInMM(from) / QRUnitInMM(to);
}

// The pointers lead into Items, so they hold only while the page lives and its item list is
// unchanged.
std::vector<const TQRPageItem*> TQRPreparedPage::ItemsOfBand(const std::string& bandName) const {
    std::vector<const TQRPageItem*> found;
    for (const TQRPageItem& item : Items)
        if (item.BandName == bandName) found.push_back(&item);
    return found;
}

std::string TQRPreparedPage::AllText() const {
    std::string text;
    for (const TQRPageItem& item : Items) {
        if (item.Kind != qikText) continue;
        // Empty texts at the start add no line break, but an empty text after others leaves an
        // empty line.
        if (!text.empty()) text += '\n';
        text += item.Text;
    }
    return text;
}

// Returns at least one line, as empty text gives one empty line. The width is in pixels of the
// canvas, measured in the font now set on it.
std::vector<std::string> WrapText(TCanvas& canvas, const std::string& text, int widthPixels, bool wordWrap) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Drops the carriage return of a CR LF line end, which would otherwise be measured and
        // drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        // A paragraph that fits is kept exactly, repeated spaces included; only the word loop
        // below drops leading spaces.
        if (!wordWrap || canvas.TextWidth(paragraph) <= widthPixels) {
            lines.push_back(std::move(paragraph));
        } else {
            // Greedy by words; a word wider than the line stands alone.
            std::string line;
            std::size_t position = 0;
            while (position < paragraph.size()) {
                std::size_t wordEnd = paragraph.find(' ', position);
                if (wordEnd == std::string::npos) wordEnd = paragraph.size();
                const std::string word = paragraph.substr(position, wordEnd - position);
                const std::string candidate = line.empty() ? word : line + " " + word;
                // With room for seven equal characters, "one two three" gives "one two" and then
                // "three". The check for an empty line keeps an overlong first word from pushing a
                // blank line ahead of it.
                if (!line.empty() && canvas.TextWidth(candidate) > widthPixels) {
                    lines.push_back(line);
                    line = word;
                } else
                    line = candidate;
                // Steps over the space; after the last word this passes the end and stops the
                // loop.
                position = wordEnd + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

namespace {

void RenderText(const TQRPageItem& item, TCanvas& canvas, const TRect& rect, double pixelsPerInch) {
    TFont* font = canvas.GetFont();
    // The resolution goes in before the size, so that the point size is taken at the output's
    // resolution.
    font->SetPixelsPerInch(static_cast<int>(std::lround(pixelsPerInch)));
    font->SetName(item.Font.Name);
    font->SetSize(item.Font.Size);
    font->SetStyle(item.Font.Style);
    font->SetColor(item.Font.Color);
    // A clear brush leaves the background of the text unpainted, so shapes drawn earlier show
    // through.
    canvas.GetBrush()->SetStyle(bsClear);
    // A capital and a descender give one line height for all lines, whatever letters they contain.
    const int lineHeight = canvas.TextHeight("Xg");
    int y = rect.Top;
    for (const std::string& line : WrapText(canvas, item.Text, rect.Right - rect.Left, item.WordWrap)) {
        const int width = canvas.TextWidth(line);
        int x = rect.Left;
        if (item.Alignment == taRightJustify)
            x = rect.Right - width;
        else if (item.Alignment == taCenter)
            x = rect.Left + (rect.Right - rect.Left - width) / 2;
        // Drawing is clipped to the item's rectangle, which cuts lines that are too wide or fall
        // below it.
        canvas.TextRect(rect, x, y, line);
        y += lineHeight;
    }
}

void RenderShape(const TQRPageItem& item, TCanvas& canvas, const TRect& rect, double pixelsPerInch) {
    TPen* pen = canvas.GetPen();
    pen->SetColor(item.PenColor);
    pen->SetStyle(item.PenStyle);
    // Pen widths count 96 to the inch: width 1 becomes 6 pixels at 600 per inch. The minimum of 1
    // keeps thin lines from rounding to nothing at low resolutions.
    pen->SetWidth(std::max(1, static_cast<int>(std::lround(item.PenWidth * pixelsPerInch / 96.0))));
    canvas.GetBrush()->SetColor(item.BrushColor);
    canvas.GetBrush()->SetStyle(item.BrushStyle);
    const int middleX = (rect.Left + rect.Right) / 2, middleY = (rect.Top + rect.Bottom) / 2;
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    switch (item.Shape) {
    case qrsRectangle:
        canvas.Rectangle(rect);
        break;
    case qrsCircle:
        canvas.Ellipse(rect);
        break;
    case qrsVertLine:
        line(middleX, rect.Top, middleX, rect.Bottom);
        break;
    case qrsHorLine:
        line(rect.Left, middleY, rect.Right, middleY);
        break;
    case qrsTopAndBottom:
        line(rect.Left, rect.Top, rect.Right, rect.Top);
        // Right and Bottom lie just outside the rectangle, so the far lines are drawn one pixel
        // inside.
        line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1);
        break;
    case qrsRightAndLeft:
        line(rect.Left, rect.Top, rect.Left, rect.Bottom);
        line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom);
        break;
    }
}

} // namespace

void RenderPreparedPage(const TQRPreparedPage& page, TQRUnit units, TCanvas& canvas, double pixelsPerInch) {
    // Pixels per page unit: at 600 per inch a native unit is about 2.36 pixels.
    const double scale = QRUnitInMM(units) * pixelsPerInch / 25.4;
    auto toPixels = [scale](double value) { return static_cast<int>(std::lround(value * scale)); };
    for (const TQRPageItem& item : page.Items) {
        // The far edges are rounded from their own positions, not from a rounded width, so items
        // that touch on the page share the same pixel edge without gaps.
        const TRect rect(toPixels(item.Left), toPixels(item.Top), toPixels(item.Left + item.Width),
                         toPixels(item.Top + item.Height));
        switch (item.Kind) {
        case qikText:
            RenderText(item, canvas, rect, pixelsPerInch);
            break;
        case qikShape:
            RenderShape(item, canvas, rect, pixelsPerInch);
            break;
        case qikImage:
            if (item.Image) canvas.StretchDraw(rect, item.Image.get());
            break;
        }
    }
}
