// The HTML page and the delimited text formats. The page is HTML 4.01 Transitional in UTF-8 with
// every attribute value quoted and every text escaped, so it validates and a cell's "<script>" stays
// text. Lines end with CR LF.
#include "dbtreelist/qmGrExpt.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/GraphicsObjects.h"

#include <cstdio>

namespace {

// Red sits in the low byte of the colour, while HTML writes it first: 0x00FF8000 becomes 0080FF.
// clNone comes out as black. The buffer holds the six digits and the closing zero.
std::string ColorText(TColor color) {
    const unsigned rgb = color == clNone ? 0 : static_cast<unsigned>(ColorToRGB(color));
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return text;
}

// Adds no escaping: callers pass numbers and alignment words.
std::string Quoted(const std::string& value) {
    return "\"" + value + "\"";
}

// A font name as a CSS string that neither a style element nor an attribute can end early.
std::string CSSFontName(const std::string& name) {
    std::string result = "'";
    for (char c : name) {
        // A quote or backslash gets a backslash before it; angle brackets and the ampersand become
        // CSS hex escapes, whose closing space is needed: A&B gives 'A\26 B', and without the
        // space the B would be read as a third hex digit. Control characters are dropped.
        if (c == '\\' || c == '\'')
            result += std::string("\\") + c;
        else if (c == '<' || c == '>' || c == '&')
            result += c == '<' ? "\\3C " : c == '>' ? "\\3E " : "\\26 ";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            result += c;
    }
    return result + "'";
}

// The result goes as it is into the style element and through HTMLEscape into an attribute. The
// colour is a parameter because group rows and group footers show the grid font in a colour of
// their own.
std::string FontRule(const TFont* font, TColor color) {
    return "font-family: " + CSSFontName(font->GetName()) +
           "; font-size: " + std::to_string(font->GetSize()) + "pt; color: #" + ColorText(color);
}

std::string OpeningTags(const TFont* font) {
    const TFontStyles style = font->GetStyle();
    return std::string(style.Contains(fsBold) ? "<B>" : "") + (style.Contains(fsItalic) ? "<I>" : "") +
           (style.Contains(fsUnderline) ? "<U>" : "") + (style.Contains(fsStrikeOut) ? "<STRIKE>" : "");
}

// The reverse order of OpeningTags, so that the elements nest properly.
std::string ClosingTags(const TFont* font) {
    const TFontStyles style = font->GetStyle();
    return std::string(style.Contains(fsStrikeOut) ? "</STRIKE>" : "") +
           (style.Contains(fsUnderline) ? "</U>" : "") + (style.Contains(fsItalic) ? "</I>" : "") +
           (style.Contains(fsBold) ? "</B>" : "");
}

// A text between the font's style tags; "&nbsp;" for an empty text.
std::string Content(const TFont* font, const std::string& text) {
    // Escaping happens here, so callers pass raw text; text escaped before would show its
    // entities.
    return OpeningTags(font) + (text.empty() ? "&nbsp;" : HTMLEscape(text)) + ClosingTags(font);
}

} // namespace

// Writes the page up to the opening tag of the main table. It also sets cells_, indent_ and
// framed_, which the later steps read, so it must run before them.
void TqmDBGridExportHTML::BeginExport() {
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n";
    page += "<TITLE>" + HTMLEscape(Grid->GetName()) + "</TITLE> \r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n";
    const struct {
        const char* name;
        const TFont* font;
        TColor color;
    } rules[] = {{"Band", Grid->GetBandFont(), Grid->GetBandFont()->GetColor()},
                 {"Header", Grid->GetHeaderFont(), Grid->GetHeaderFont()->GetColor()},
                 {"Footer", Grid->GetFont(), Grid->GetFont()->GetColor()},
                 {"RowFooter", Grid->GetFont(), Grid->GetRowFooterTextColor()},
                 {"Group", Grid->GetFont(), Grid->GetGroupNodeTextColor()}};
    for (const auto& rule : rules)
        page += std::string(".") + rule.name + "{" + FontRule(rule.font, rule.color) + "}\r\n";
    page += "-->\r\n</STYLE>\r\n</HEAD> \r\n<BODY BGCOLOR=\"#C0C0C0\">\r\n";
    // What every data cell of a column starts and ends with, and its whole empty cell, made once.
    cells_.clear();
    for (int header : GetColumns()) {
        const TFont* font = Grid->GetColumnFont(header);
        const std::string open =
            "<TD NOWRAP ALIGN=" + Quoted(AlignmentWord(ColumnAt(header)->GetAlignment())) + " BGCOLOR=\"#" +
            ColorText(Grid->GetColumnColor(header)) + "\"><FONT STYLE=\"" +
            HTMLEscape(FontRule(font, font->GetColor())) + "\">";
        const std::string close = "</FONT></TD>";
        // One entry per exported column in the order of GetColumns, as ExportRow looks them up by
        // position. The style tags close before the FONT element they stand in.
        cells_.push_back(
            {open + OpeningTags(font), ClosingTags(font) + close, open + Content(font, "") + close});
    }
    indent_ = "<TD NOWRAP BGCOLOR=\"#" + ColorText(Grid->GetGroupNodeColor()) + "\" WIDTH=\"10\"></TD>";
    // A framed grid sits in the single cell of an outer table. EndExport reads this flag, not the
    // grid, so the closing tags match what was opened here.
    framed_ = Grid->GetBorderStyle() == bsSingle;
    if (framed_)
        page += "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" BGCOLOR=\"#C0C0C0\"><TR><TD>\r\n";
    // Grid lines: a bordered table with the 3-D look, cells spaced apart on the grey without it.
    page += std::string("<TABLE ") +
            (!Grid->GetShowGrid() ? "BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\""
             : Grid->GetCtl3D()   ? "BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\""
                                  : "BORDER=\"0\" CELLSPACING=\"1\" CELLPADDING=\"2\"") +
            " BGCOLOR=\"#C0C0C0\">\r\n";
    Write(page);
}

void TqmDBGridExportHTML::EndExport() {
    Write(std::string("</TABLE>\r\n") + (framed_ ? "</TD></TR></TABLE>\r\n" : "") + "</BODY>\r\n</HTML>\r\n");
}

void TqmDBGridExportHTML::ExportHeader() {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    // One cell covers the group columns. Without groups it is left out, since in HTML 4 a span of
    // 0 stands for all the remaining columns.
    const std::string filler =
        groups > 0 ? "<TD NOWRAP WIDTH=\"10\" COLSPAN=" + Quoted(std::to_string(groups)) + "></TD>" : "";
    if (Grid->GetShowBands()) {
        std::string row = "<TR VALIGN=\"TOP\" class=\"Band\" BGCOLOR=\"#" + ColorText(Grid->GetBandColor()) +
                          "\">" + filler;
        for (int band = 0, bands = Grid->GetVisibleBandCount(); band < bands; ++band) {
            int headers = 0;
            for (int line = 0, lines = Grid->GetBandHeaderRowCount(band); line < lines; ++line)
                headers += Grid->GetBandRowHeaderCount(band, line);
            // A band without headers covers no column; a cell for it would push the following
            // captions to the right.
            if (headers == 0) continue;
            row += "<TD NOWRAP COLSPAN=" + Quoted(std::to_string(headers)) +
                   " ALIGN=" + Quoted(AlignmentWord(Grid->GetVisibleBandAlignment(band))) +
                   " HEIGHT=" + Quoted(std::to_string(Grid->GetBandPanelHeightMetric())) + ">" +
                   Content(Grid->GetBandFont(), Grid->GetVisibleBandCaption(band)) + "</TD>";
        }
        Write(row + "</TR>\r\n");
    }
    if (Grid->GetShowHeader()) {
        std::string row = "<TR VALIGN=\"TOP\" class=\"Header\" BGCOLOR=\"#" +
                          ColorText(Grid->GetHeaderColor()) + "\">" + filler;
        for (int header : columns) {
            TqmDBTreeListColumn* column = ColumnAt(header);
            row += "<TD NOWRAP WIDTH=" + Quoted(std::to_string(Grid->GetHeaderDisplayWidth(header))) +
                   " ALIGN=" + Quoted(AlignmentWord(column->GetHeaderAlignment())) + ">" +
                   Content(Grid->GetHeaderFont(), column->GetCaption()) + "</TD>";
        }
        Write(row + "</TR>\r\n");
    }
}

void TqmDBGridExportHTML::ExportRow(TqmTreeListNode* node) {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    const std::string& indent = indent_;
    // Cells are appended straight to the pending bytes, which saves building a string per row.
    // Written follows once a data row is whole; a group row leaves that check to a later write.
    std::string& out = Pending();
    if (node && node->GetCount() > 0) {
        const int level = node->GetLevel();
        out += "<TR class=\"Group\" BGCOLOR=\"#" + ColorText(Grid->GetGroupNodeColor()) + "\">";
        for (int g = 0; g < level; ++g)
            out += indent;
        // The group cell takes what the indents leave: with 2 group columns, 5 exported ones and
        // level 1, one indent and a span of 6 make 7 columns, as many as a data row has.
        const int span = static_cast<int>(columns.size()) + groups - level;
        out += "<TD NOWRAP ALIGN=\"LEFT\" COLSPAN=" + Quoted(std::to_string(span)) + ">" +
               Content(Grid->GetFont(), Grid->GetNodeString(node, Grid->GetGroupColumn(level)->GetIndex())) +
               "</TD></TR>\r\n";
        return;
    }
    out += "<TR>";
    for (int g = 0; g < groups; ++g)
        out += indent;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bool markup = false;
        const std::string text = CellText(node, columns[i], vfHTML, markup);
        const TCellParts& parts = cells_[i];
        if (text.empty()) {
            out += parts.Empty;
            continue;
        }
        out += parts.Open;
        // A value the column converted goes out unchanged, as escaping would show its tags as
        // text; other text is escaped.
        if (markup)
            out += text;
        else
            AppendHTMLEscaped(out, text);
        out += parts.Close;
    }
    out += "</TR>\r\n";
    const int footers = node ? Grid->GetNodeFooterCount(node) : 0;
    Written();
    for (int n = 0; n < footers; ++n)
        WriteGroupFooter(node, Grid->GetNodeFooterLevel(node, n));
}

// The first exported column also spans the group columns that the indents do not cover. With 3
// group columns and level 0 there is one indent and a span of 3, so the second column lines up
// with the data rows; at the innermost level the span is 1.
void TqmDBGridExportHTML::WriteGroupFooter(TqmTreeListNode* node, int level) {
    const std::vector<int>& columns = GetColumns();
    const int groups = GetGroupCount();
    std::string row = "<TR class=\"RowFooter\" BGCOLOR=\"#" + ColorText(Grid->GetRowFooterColor()) + "\">";
    for (int g = 0; g <= level; ++g)
        row += "<TD NOWRAP BGCOLOR=\"#" + ColorText(Grid->GetGroupNodeColor()) + "\" WIDTH=\"10\"></TD>";
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int header = columns[i];
        row += "<TD NOWRAP ALIGN=" + Quoted(AlignmentWord(Grid->GetFooterCellAlignment(node, header, level)));
        if (i == 0) row += " COLSPAN=" + Quoted(std::to_string(groups - level));
        const bool exists = Grid->IsExistRowFooterCell(node, header, level);
        row += ">" +
               (exists ? Content(Grid->GetFont(), Grid->GetFooterText(node, header, level)) : "&nbsp;") +
               "</TD>";
    }
    Write(row + "</TR>\r\n");
}

// The totals are the columns' ready texts, not formulas. A column without one still gets a cell,
// or those after it would move left.
void TqmDBGridExportHTML::ExportFooter() {
    if (!Grid->GetShowSummaryFooter() || Grid->IsPlainGridMode()) return;
    const int groups = GetGroupCount();
    std::string row = "<TR class=\"Footer\" BGCOLOR=\"#" + ColorText(Grid->GetHeaderColor()) + "\">";
    if (groups > 0) row += "<TD NOWRAP WIDTH=\"10\" COLSPAN=" + Quoted(std::to_string(groups)) + "></TD>";
    for (int header : GetColumns()) {
        TqmDBTreeListColumn* column = ColumnAt(header);
        const std::string text = column->GetSummaryFooterText();
        TFont* font = Grid->GetColumnFont(header);
        row += "<TD NOWRAP ALIGN=" + Quoted(AlignmentWord(column->GetAlignment())) + ">" +
               (text.empty() ? std::string() : Content(font, text)) + "</TD>";
    }
    Write(row + "</TR>\r\n");
}

// The check comes before the base class starts, so a refusal touches no file. An empty separator
// would be found in any text and make Field quote it; a quote or line break would clash with the
// quoting and the line ends.
void TqmDBGridExportText::Execute() {
    if (Separator.empty() || Separator.find_first_of("\"\r\n") != std::string::npos)
        throw Exception("The separator of a text export must not be empty or hold a quote, CR or LF.");
    TqmDBGridExport::Execute();
}

// With a semicolon as Separator, a;b becomes "a;b" and 5" pipe becomes "5"" pipe". A text without
// separator, quote or line break stays as it is.
std::string TqmDBGridExportText::Field(const std::string& text) const {
    if (text.find(Separator) == std::string::npos && text.find_first_of("\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Without Before and After, Field decides. Marks free of quotes go round the unchanged value. If
// either holds a quote, quotes in the value are doubled so they do not end the cell: with a quote
// as both marks, 5" becomes "5""".
std::string TqmDBGridExportText::Cell(const std::string& text) const {
    if (Before.empty() && After.empty()) return Field(text);
    if (Before.find('"') == std::string::npos && After.find('"') == std::string::npos)
        return Before + text + After;
    std::string cell = Before;
    for (char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + After;
}

// Captions go through Field, so Before and After do not surround them. The second line end leaves
// an empty line between captions and data.
void TqmDBGridExportText::ExportHeader() {
    std::string line;
    bool first = true;
    for (int header : GetColumns()) {
        if (!first) line += Separator;
        first = false;
        line += Field(ColumnAt(header)->GetCaption());
    }
    Write(line + "\r\n\r\n");
}

void TqmDBGridExportText::ExportRow(TqmTreeListNode* node) {
    if (node && Grid->IsSingleTextNode(node)) {
        Write(Field(Grid->GetNodeString(node, 0)) + "\r\n");
        return;
    }
    std::string line;
    // A test for an empty line would not do: after an empty first cell the line is still empty,
    // and the separator would be lost. An empty cell and x must give ;x when the separator is a
    // semicolon.
    bool first = true;
    for (int header : GetColumns()) {
        bool converted = false;
        if (!first) line += Separator;
        first = false;
        line += Cell(CellText(node, header, vfText, converted));
    }
    Write(line + "\r\n");
}
