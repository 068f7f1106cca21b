// Columns of dates and times that show their values whole, in whatever locale the program runs.
#pragma once

#include <string>

class TField;
class TFont;
class TqmTreeListColumn;

// Widens column, when it is narrower, to show whole what field shows at its widest (a late date and a late
// evening time in the field's display format) in font, and its caption in headerFont beside a sort mark.
// Answers the width needed.
int FitMomentColumn(TqmTreeListColumn* column, const TField* field, TFont* font, TFont* headerFont);
// The same for values shown in format (a format of FormatDateTime).
int FitMomentColumn(TqmTreeListColumn* column, const std::string& format, TFont* font, TFont* headerFont);
