// Column widths from the texts they show: measured, not counted in characters, so 12-hour times and long
// date formats fit as the C locale's do.
#include "app/ui/ColumnFit.h"

#include "controls/Common.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "treelist/qmTLColumns.h"

#include <algorithm>

namespace {

// A cell's margins and a header's sort mark.
constexpr int cellMargins = 8;
constexpr int sortMark = 16;

// The format the field shows its value in, as its display text does.
std::string DisplayFormatOf(const TField* field) {
    if (const auto* moment = dynamic_cast<const TDateTimeField*>(field); moment && !moment->GetDisplayFormat().empty())
        return moment->GetDisplayFormat();
    if (field->GetDataType() == ftDate) return "ddddd";
    if (field->GetDataType() == ftTime) return "tt";
    return "c";
}

} // namespace

int FitMomentColumn(TqmTreeListColumn* column, const TField* field, TFont* font, TFont* headerFont) {
    return FitMomentColumn(column, DisplayFormatOf(field), font, headerFont);
}

int FitMomentColumn(TqmTreeListColumn* column, const std::string& format, TFont* font, TFont* headerFont) {
    const TDateTime widest = EncodeDate(2026, 12, 28) + EncodeTime(22, 58, 58, 0);
    const int needed = std::max(TextWidthIn(font, FormatDateTime(format, widest)),
                                TextWidthIn(headerFont, column->GetCaption()) + sortMark) +
                       cellMargins;
    if (column->GetWidth() < needed) column->SetWidth(needed);
    return needed;
}
