// The worksheet format: a stand-alone BIFF4 worksheet (no workbook globals) with the grid's palette,
// fonts and cell formats, its rows and a footer of live formulas. Texts are Windows-1252 (the
// CODEPAGE record says so; readers take a BIFF4 LABEL as single bytes), and limits are refused
// before anything is written rather than wrapped: a formula's row reference holds 14 bits.
#include "dbtreelist/qmGrExpt.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Group columns take worksheet columns as well, so maxColumns bounds both together, and each
// column number then fits the one byte a formula token gives it. maxRows counts header rows, body
// rows and the summary row.
constexpr int maxColumns = 256;
constexpr int maxRows = 16384;
constexpr int maxLabelLength = 255;
// An RK integer keeps 30 bits with its sign.
constexpr long long rkLimit = 1LL << 29;

// XF indexes of the fixed cell formats; the exported column i has xfColumn + i.
enum : int {
    // A cell names its format by the position of the XF record, counted from 0. BeginExport writes
    // formats 0 to 22 first (22 is the caption format ExportHeader uses), then these in this
    // order, so an added or moved xf call there means renumbering here.
    xfGroup = 23,
    xfFormula = 24,
    xfEmptyFooter = 25,
    xfBand = 26,
    xfGroupFooter = 27,
    xfEmptyGroupFooter = 28,
    xfColumn = 29
};

// Little-endian record data.
class TBytes {
public:
    TBytes& U8(int value) {
        data_ += static_cast<char>(value & 0xFF);
        return *this;
    }
    TBytes& U16(int value) { return U8(value).U8(value >> 8); }
    TBytes& U32(unsigned value) {
        return U16(static_cast<int>(value & 0xFFFF)).U16(static_cast<int>(value >> 16));
    }
    TBytes& Double(double value) {
        unsigned long long bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(static_cast<unsigned>(bits)).U32(static_cast<unsigned>(bits >> 32));
    }
    TBytes& Hex(std::initializer_list<int> bytes) {
        for (int byte : bytes)
            U8(byte);
        return *this;
    }
    TBytes& Text(std::string_view text) {
        data_.append(text);
        return *this;
    }
    const std::string& Data() const { return data_; }

private:
    std::string data_;
};

// Commas go in from the right, so an insertion leaves the positions still to come unmoved: 16385
// has five digits, the loop starts at 2 and gives 16,385.
std::string Thousands(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// ColorToRGB has red in the low byte, so U32 writes red, green, blue and a zero byte. clNone goes
// out as black.
unsigned PaletteColor(TColor color) {
    return color == clNone ? 0 : static_cast<unsigned>(ColorToRGB(color)) & 0xFFFFFF;
}

int FontOptions(const TFont* font) {
    const TFontStyles style = font->GetStyle();
    return (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
           (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
}

bool IsIntegerField(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
           type == ftLargeint;
}

bool IsFloatField(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

} // namespace

// Four bytes of header, type and body length, come before the body. The length has 16 bits and is
// not checked here, so a body must stay under 64 KB.
void TqmDBGridExportExcel::Record(unsigned short type, std::string_view data) {
    const char header[4] = {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8),
                            static_cast<char>(data.size() & 0xFF), static_cast<char>(data.size() >> 8)};
    Write(std::string_view(header, sizeof header));
    Write(data);
}

void TqmDBGridExportExcel::Blank(int column, int xf) {
    Record(0x0201, TBytes().U16(RowIndex).U16(column).U16(xf).Data());
}

// The cut comes after the conversion: Windows-1252 has one byte per character, so no character is
// split, as could happen in UTF-8. replaced_ adds up over the labels of one export.
void TqmDBGridExportExcel::Label(int column, int xf, std::string_view text) {
    std::string encoded = ToWindows1252(text, replaced_);
    if (encoded.size() > maxLabelLength) encoded.resize(maxLabelLength);
    Record(0x0204, TBytes()
                       .U16(RowIndex)
                       .U16(column)
                       .U16(xf)
                       .U16(static_cast<int>(encoded.size()))
                       .Text(encoded)
                       .Data());
}

void TqmDBGridExportExcel::Number(int column, int xf, double value) {
    Record(0x0203, TBytes().U16(RowIndex).U16(column).U16(xf).Double(value).Data());
}

// A whole number in range becomes a 4-byte RK value: shifted left by two, with bit 1 set to mark
// an integer, so 5 is stored as 22 and -1 as -2. The range check also keeps the product within an
// int: 536870911 * 4 + 2 is 2147483646. Other values go out as a double.
void TqmDBGridExportExcel::Integer(int column, int xf, long long value) {
    if (value < -rkLimit || value >= rkLimit) {
        Number(column, xf, static_cast<double>(value));
        return;
    }
    const auto rk = static_cast<unsigned>(static_cast<int>(value) * 4 + 2);
    Record(0x027E, TBytes().U16(RowIndex).U16(column).U16(xf).U32(rk).Data());
}

// The limits are checked first, so a refusal leaves no record behind. After that the order of the
// calls is part of the data: fonts refer to palette positions, formats to font numbers and cells
// to format numbers.
void TqmDBGridExportExcel::BeginExport() {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    const int columnCount = static_cast<int>(columns.size());
    if (groups + columnCount > maxColumns)
        throw Exception("The worksheet format holds at most 256 columns; this export needs " +
                        Thousands(groups + columnCount) + ".");
    // Also the zero-based index of the first body row, where the ranges of ExportFooter start: 2
    // with bands and captions shown. ExportHeader must write just as many rows.
    headerRows_ = (Grid->GetShowBands() ? 1 : 0) + (Grid->GetShowHeader() ? 1 : 0);
    const int rows = headerRows_ + CountBodyRows() + (Grid->GetShowSummaryFooter() ? 1 : 0);
    if (rows > maxRows)
        throw Exception("The worksheet format holds at most 16,384 rows; this export needs " +
                        Thousands(rows) + ".");
    replaced_ = 0;
    filled_.assign(columns.size(), 0);
    footerTexts_.assign(columns.size(), false);

    Record(0x0409, TBytes().Hex({0x00, 0x00, 0x10, 0x00, 0x00, 0x00}).Data());
    Record(0x0042, TBytes().U16(1252).Data());
    Record(0x0080, std::string(8, '\0'));

    TBytes palette;
    palette.U16(13);
    // Fonts name a colour by its position here plus 8: the grid font's colour is entry 4 and so
    // 12, the band font's is entry 8 and so 16. An entry added in the middle shifts the numbers
    // passed to font below.
    const TColor colors[13] = {Grid->GetHeaderFont()->GetColor(),
                               Grid->GetHeaderColor(),
                               Grid->GetGroupNodeTextColor(),
                               Grid->GetGroupNodeColor(),
                               Grid->GetFont()->GetColor(),
                               Grid->GetColor(),
                               clWindowFrame,
                               clWindow,
                               Grid->GetBandFont()->GetColor(),
                               Grid->GetBandColor(),
                               Grid->GetRowFooterTextColor(),
                               Grid->GetRowFooterColor(),
                               Grid->GetGridLineColor()};
    for (TColor color : colors)
        palette.U32(PaletteColor(color));
    Record(0x0092, palette.Data());

    // The size goes in twentieths of a point, 10 becoming 200. Characters lost from a font name
    // are counted apart, because GetReplacedCount reports on cell texts. The name's length has one
    // byte, hence the cut at 255.
    const auto font = [this](const TFont* source, int colorIndex) {
        int ignored = 0;
        const std::string name = ToWindows1252(source->GetName(), ignored).substr(0, 255);
        Record(0x0231, TBytes()
                           .U16(source->GetSize() * 20)
                           .U16(FontOptions(source))
                           .U16(colorIndex)
                           .U8(static_cast<int>(name.size()))
                           .Text(name)
                           .Data());
    };
    // These are fonts 0 to 3. The format skips number 4, so the next five are 5 to 9 (cells,
    // captions, group rows, bands, group footers) and the column fonts start at 10. The first byte
    // of an xf call holds such a number.
    for (int i = 0; i < 4; ++i)
        Record(0x0231, TBytes().U16(200).U16(0).U16(0x7FFF).U8(5).Text("Arial").Data());
    font(Grid->GetFont(), 12);
    font(Grid->GetHeaderFont(), 8);
    font(Grid->GetFont(), 10);
    font(Grid->GetBandFont(), 16);
    font(Grid->GetFont(), 18);
    // A cell format names its font in one byte: columns past that reach use the grid font.
    for (int i = 0; i < columnCount && 10 + i <= 255; ++i)
        font(Grid->GetColumnFont(columns[i]), 12);

    const int b = Grid->GetShowGrid() ? 0xA1 : 0x00;
    const auto xf = [this](std::initializer_list<int> bytes) { Record(0x0443, TBytes().Hex(bytes).Data()); };
    xf({0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    for (int i = 1; i <= 2; ++i)
        xf({0x01, 0x00, 0xF5, 0xFF, 0x20, 0xF4, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    for (int i = 3; i <= 4; ++i)
        xf({0x02, 0x00, 0xF5, 0xFF, 0x20, 0xF4, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    for (int i = 5; i <= 14; ++i)
        xf({0x00, 0x00, 0xF5, 0xFF, 0x20, 0xF4, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    xf({0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    for (int format : {0x21, 0x1F, 0x20, 0x1E, 0x0D})
        xf({0x01, format, 0xF5, 0xFF, 0x20, 0xF8, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    xf({0x05, 0x00, 0x01, 0x00, 0x21, 0x78, 0x41, 0x03, b, b, b, b});
    xf({0x06, 0x00, 0x01, 0x00, 0x22, 0x78, 0x41, 0x02, 0x71, 0x71, 0x71, 0x71});
    xf({0x07, 0x00, 0x01, 0x00, 0x21, 0x78, 0xC1, 0x02, 0x00, 0x00, 0x00, 0x00});
    xf({0x05, 0x00, 0x01, 0x00, 0x22, 0x78, 0xC1, 0x02, 0xB9, 0xB9, 0xB9, 0xB9});
    xf({0x05, 0x00, 0x01, 0x00, 0x22, 0x78, 0xC1, 0x02, 0xB9, 0x00, 0xB9, 0x00});
    xf({0x08, 0x00, 0x01, 0x00, 0x22, 0x78, 0x41, 0x02, 0x71, 0x71, 0x71, 0x00});
    xf({0x09, 0x00, 0x01, 0x00, 0x21, 0x78, 0xC1, 0x02, 0xB9, 0xB9, 0xB9, 0xB9});
    xf({0x09, 0x00, 0x01, 0x00, 0x21, 0x78, 0xC1, 0x02, 0xB9, 0x00, 0xB9, 0x00});
    for (int i = 0; i < columnCount; ++i) {
        const TAlignment alignment = ColumnAt(columns[i])->GetAlignment();
        const int a = alignment == taRightJustify ? 0x23 : alignment == taCenter ? 0x22 : 0x21;
        // Font 10 + i fits the byte up to i = 245; later columns fall back to font 5. The test
        // must match the loop that writes the column fonts, or a format would name a font that
        // does not exist.
        xf({10 + i <= 255 ? 10 + i : 5, 0x00, 0x01, 0x00, a, 0x78, 0x41, 0x03, b, b, b, b});
    }

    const auto columnInfo = [this](int column, int width) {
        Record(0x007D, TBytes().U16(column).U16(column).U16(width).U16(15).U16(0).U16(0).Data());
    };
    for (int g = 0; g < groups; ++g)
        columnInfo(g, 400);
    // A display width of 100 becomes 3600 in the record's unit. The upper bound keeps the result
    // within 16 bits; widths from 1814 on reach it.
    for (int i = 0; i < columnCount; ++i)
        columnInfo(groups + i, std::clamp(Grid->GetHeaderDisplayWidth(columns[i]) * 36, 0, 65280));

    Record(0x0200, TBytes().U16(0).U16(0xFFFF).U16(0).U16(0x00FF).U16(0).Data());
}

void TqmDBGridExportExcel::EndExport() {
    Record(0x000A, {});
}

void TqmDBGridExportExcel::ExportHeader() {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    const int columnCount = static_cast<int>(columns.size());
    if (Grid->GetShowBands()) {
        for (int column = 0; column < groups + columnCount; ++column)
            Blank(column, xfGroup);
        // Counts the exported columns of the bands already passed, so a caption lands on its
        // band's first column: after 1 group column, bands of 3 and 2 headers have theirs in
        // columns 1 and 4.
        int before = 0;
        for (int band = 0, bands = Grid->GetVisibleBandCount(); band < bands; ++band) {
            Label(groups + before, xfBand, Grid->GetVisibleBandCaption(band));
            for (int row = 0, rows = Grid->GetBandHeaderRowCount(band); row < rows; ++row)
                before += Grid->GetBandRowHeaderCount(band, row);
        }
        ++RowIndex;
    }
    if (Grid->GetShowHeader()) {
        for (int g = 0; g < groups; ++g)
            Blank(g, xfGroup);
        for (int i = 0; i < columnCount; ++i)
            Label(groups + i, 22, ColumnAt(columns[i])->GetCaption());
        ++RowIndex;
    }
}

// Writes a body row at RowIndex, then its group footers below it. A node with children is a group
// row; a null node gets neither group cells nor footers. Here only the footers move RowIndex: the
// step past the last row is left to the caller, and ExportFooter relies on it.
void TqmDBGridExportExcel::ExportRow(TqmTreeListNode* node) {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    if (groups > 0 && node)
        for (int g = 0; g < groups; ++g) {
            if (g == node->GetLevel())
                Label(g, xfGroup, Grid->GetNodeString(node, Grid->GetGroupColumn(g)->GetIndex()));
            else
                Blank(g, xfGroup);
        }
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int header = columns[i];
        const int column = groups + i;
        const int xf = xfColumn + i;
        TqmDBTreeListColumn* dbColumn = ColumnAt(header);
        TField* field = dbColumn->GetField();
        if (node && node->GetCount() > 0) {
            Blank(column, xfGroup);
            continue;
        }
        if (!field) {
            Label(column, xf, "");
            continue;
        }
        TFieldType type = field->GetDataType();
        const bool convertible = dbColumn->CanConvertValue();
        // Texts come from the cell's text; the value is read for numbers and conversions only.
        Variant value =
            convertible || IsIntegerField(type) || IsFloatField(type) ? CellValue(node, header) : Variant();
        // ConvertValue changes value in place, so the field's type may no longer fit: an integer
        // field shown as a name must become a text cell. The variant's own type then decides.
        const bool converted = convertible && dbColumn->ConvertValue(value, vfText);
        if (converted) {
            const TVarType varType = VarType(value);
            type = varType == varSmallint || varType == varInteger || varType == varInt64   ? ftInteger
                   : varType == varSingle || varType == varDouble || varType == varCurrency ? ftFloat
                                                                                            : ftString;
        }
        if (IsIntegerField(type) || IsFloatField(type)) {
            // A missing number stays an empty cell: 0 would count in every sum, minimum and average.
            if (VarIsNull(value) || value.IsEmpty())
                Blank(column, xf);
            else if (IsIntegerField(type))
                Integer(column, xf, value.AsInt64());
            else
                Number(column, xf, value.AsDouble());
            if (!VarIsNull(value) && !value.IsEmpty()) ++filled_[i];
            continue;
        }
        bool again = false;
        const std::string text = !converted         ? CellText(node, header, vfText, again)
                                 : VarIsNull(value) ? std::string()
                                                    : VarToStr(value);
        Label(column, xf, text);
        if (!text.empty()) ++filled_[i];
    }
    for (int n = 0, count = node ? Grid->GetNodeFooterCount(node) : 0; n < count; ++n)
        WriteGroupFooter(node, Grid->GetNodeFooterLevel(node, n));
}

// The row is collected in formats and texts before it is written, because the shifted first cell
// and the fillers can overrule a format chosen earlier. RowIndex moves first, as it still stands
// on the row above.
void TqmDBGridExportExcel::WriteGroupFooter(TqmTreeListNode* node, int level) {
    ++RowIndex;
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    // Every cell once: -1 nothing, else its XF; texts beside.
    std::vector<int> formats(static_cast<std::size_t>(groups) + columns.size(), -1);
    std::vector<std::string> texts(formats.size());
    for (int g = 0; g <= level && g < groups; ++g)
        formats[g] = xfGroup;
    // Unless the group is the innermost, the first exported column's text moves left to just after
    // the group's own column. With 3 group columns and level 0 it goes to column 1 instead of 3,
    // and the loop further down fills columns 3 and 2.
    const bool shifted = level < groups - 1;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (Grid->IsExistRowFooterCell(node, columns[i], level)) {
            const int column = i == 0 && shifted ? level + 1 : groups + i;
            formats[column] = xfGroupFooter;
            texts[column] = Grid->GetFooterText(node, columns[i], level);
            // Marks the exported column wherever its text was placed; ExportFooter then avoids a
            // count formula over it.
            footerTexts_[i] = true;
        } else {
            formats[groups + i] = xfEmptyGroupFooter;
        }
    }
    if (shifted)
        for (int column = groups; column >= level + 2; --column)
            formats[column] = xfEmptyGroupFooter;
    for (int column = 0; column < static_cast<int>(formats.size()); ++column) {
        if (formats[column] == xfGroupFooter)
            Label(column, xfGroupFooter, texts[column]);
        else if (formats[column] >= 0)
            Blank(column, formats[column]);
    }
}

// Column summaries become formulas over the body rows, so they follow later changes to the cells.
// This must run after the last row, since the range ends at RowIndex - 1: 2 header rows and 10
// body rows give rows 2 to 11.
void TqmDBGridExportExcel::ExportFooter() {
    if (!Grid->GetShowSummaryFooter()) return;
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    for (int g = 0; g < groups; ++g)
        Blank(g, xfEmptyFooter);
    const int firstRow = headerRows_;
    const int lastRow = RowIndex - 1;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        TqmDBTreeListColumn* column = ColumnAt(columns[i]);
        const TqmSummaryType type = column->GetSummaryFooterType();
        // Without a summary field the footer summarises the column's own field, as the grid does.
        const std::string& summaryField = column->GetSummaryFooterField();
        // The position, among the exported columns, of the one the formula reads. A count uses its
        // own column; otherwise the first exported column with the summary field's name is taken.
        // A field that is not exported leaves -1 and an empty cell, as there are no cells to refer
        // to.
        int source = type == cstCount || summaryField.empty() ? i : -1;
        for (int j = 0; source < 0 && type != cstNone && j < static_cast<int>(columns.size()); ++j)
            if (SameText(ColumnAt(columns[j])->GetFieldName(), summaryField)) source = j;
        if (type == cstNone || source < 0 || lastRow < firstRow) {
            Blank(groups + i, xfEmptyFooter);
            continue;
        }
        // Group footer texts in the column would count as cells: the count goes in as a number.
        if (type == cstCount && footerTexts_[source]) {
            Number(groups + i, xfFormula, filled_[source]);
            continue;
        }
        TBytes tokens;
        // One token for the range: first and last row, then first and last column. The top two
        // bits of a row are flags, so row 11 goes as 0xC00B; the 14 bits left are the reason for
        // the row limit.
        tokens.U8(0x25).U16(firstRow | 0xC000).U16(lastRow | 0xC000).U8(groups + source).U8(groups + source);
        // A sum has a short token of its own; the others call a function with one argument. The
        // count takes texts as well as numbers, which is why group footer texts would disturb it.
        switch (type) {
        case cstSum:
            tokens.Hex({0x19, 0x10, 0x00, 0x00});
            break;
        case cstMin:
            tokens.Hex({0x42, 0x01, 0x06, 0x00});
            break;
        case cstMax:
            tokens.Hex({0x42, 0x01, 0x07, 0x00});
            break;
        case cstCount:
            tokens.Hex({0x42, 0x01, 0xA9, 0x00});
            break;
        default:
            tokens.Hex({0x42, 0x01, 0x05, 0x00});
            break;
        }
        // The stored result is a plain 0, and the option bits 0x0003 ask the program that opens
        // the sheet to calculate it. The token bytes follow their length.
        Record(0x0406, TBytes()
                           .U16(RowIndex)
                           .U16(groups + i)
                           .U16(xfFormula)
                           .Double(0)
                           .U16(0x0003)
                           .U16(static_cast<int>(tokens.Data().size()))
                           .Text(tokens.Data())
                           .Data());
    }
}
