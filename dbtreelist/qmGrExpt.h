// Export of a data-aware grid into a file: an Excel worksheet, an HTML page or delimited text. The
// base decides which rows go out and in which order and drives a format through five steps; the
// file is written beside the target and put in its place only when it is whole, so a failure
// leaves no partial file and an older file as it was.
#pragma once

#include "dbtreelist/qmDBGrid.h"

#include <string>
#include <string_view>
#include <vector>

class TStream;

// Text for an HTML page: & < > " as entities; invalid UTF-8 and the characters a page may not
// hold (controls other than TAB, LF and CR, and U+007F to U+009F) become U+FFFD.
std::string HTMLEscape(std::string_view text);
void AppendHTMLEscaped(std::string& out, std::string_view text);
// UTF-8 as Windows-1252; a character the code page lacks, or a byte that is not UTF-8, becomes "?"
// and is counted in replaced.
std::string ToWindows1252(std::string_view text, int& replaced);

class TqmDBGridExport : public TObject {
    TL_CLASS(TqmDBGridExport, TObject)
    TqmDBGridExport() = default;

    std::string FileName;
    TCustomqmDBGrid* Grid = nullptr;
    bool SaveAll = false;
    // Worksheet rows written so far.
    int RowIndex = 0;
    // The file being written, while Execute runs. Formats write through Write: the file is written
    // on another thread meanwhile.
    TStream* Stream = nullptr;

    virtual void BeginExport() {}
    virtual void EndExport() {}
    virtual void ExportHeader() {}
    virtual void ExportFooter() {}
    // One row: a node of the grid, or nil for the dataset's current record.
    virtual void ExportRow(TqmTreeListNode* node) {}
    // Refuses a grid without an open dataset; raises EFCreateError or EWriteError naming the file.
    virtual void Execute();
    virtual void ExportGrid();

protected:
    // The exported columns as absolute header indexes: visible bands in order, within a band its
    // header rows, within a row left to right.
    const std::vector<int>& GetColumns() const { return columns_; }
    int GetGroupCount() const { return Grid->GetGroupColumnCount(); }
    // The column of an exported header, looked up once per export.
    TqmDBTreeListColumn* ColumnAt(int header) const { return byHeader_[header]; }
    // The rows the walk hands to ExportRow plus the group footers below them.
    int CountBodyRows();
    // Bytes for the file. They gather in Pending and go to Stream in large pieces, written on a
    // thread of their own while the next piece is made. A format may append to Pending itself and
    // then call Written.
    void Write(std::string_view bytes) {
        buffer_.append(bytes);
        Written();
    }
    std::string& Pending() { return buffer_; }
    void Written() {
        if (buffer_.size() >= 1 << 18) Flush();
    }
    void Flush();
    // The cell's value: the node's held value, or without a node the field's current one.
    Variant CellValue(TqmTreeListNode* node, int header);
    // The text of a data cell: the converted value when the column converts it (converted is set),
    // else the node's text, the field's display text without a node, or empty without a field.
    std::string CellText(TqmTreeListNode* node, int header, TqmValueForm form, bool& converted);
    static std::string AlignmentWord(TAlignment alignment);

private:
    void CollectColumns();
    std::vector<TqmTreeListNode*> CollectNodes(bool exportAll) const;
    void RunSteps(const std::function<void()>& rows);
    // Calls visit for each record of the dataset walk, the dataset on that record.
    void ForEachRecord(const std::function<void()>& visit);

    std::vector<int> columns_;
    std::vector<TqmDBTreeListColumn*> byHeader_;
    std::vector<TqmTreeListNode*> nodes_;
    std::string buffer_;
    class TWriter;
    TWriter* writer_ = nullptr;
    bool walkDataSet_ = false;
    bool exportAll_ = true;
};

// One worksheet in the BIFF4 record format, its texts in Windows-1252. At most 256 columns and
// 16,384 rows (a formula's row reference holds 14 bits); more is refused before anything is written.
class TqmDBGridExportExcel : public TqmDBGridExport {
    TL_CLASS(TqmDBGridExportExcel, TqmDBGridExport)
    TqmDBGridExportExcel() = default;

    void BeginExport() override;
    void EndExport() override;
    void ExportHeader() override;
    void ExportFooter() override;
    void ExportRow(TqmTreeListNode* node) override;

    // Characters written as "?" because Windows-1252 has no such character.
    int GetReplacedCount() const { return replaced_; }

private:
    void Record(unsigned short type, std::string_view data);
    void Blank(int column, int xf);
    void Label(int column, int xf, std::string_view text);
    void Number(int column, int xf, double value);
    void Integer(int column, int xf, long long value);
    void WriteGroupFooter(TqmTreeListNode* node, int level);

    int replaced_ = 0;
    int headerRows_ = 0;
    // Per exported column: non-empty data cells, and whether a group footer text went there.
    std::vector<int> filled_;
    std::vector<bool> footerTexts_;
};

// An HTML 4.01 Transitional page with one table in the grid's colours and fonts, UTF-8.
class TqmDBGridExportHTML : public TqmDBGridExport {
    TL_CLASS(TqmDBGridExportHTML, TqmDBGridExport)
    TqmDBGridExportHTML() = default;

    void BeginExport() override;
    void EndExport() override;
    void ExportHeader() override;
    void ExportFooter() override;
    void ExportRow(TqmTreeListNode* node) override;

private:
    void WriteGroupFooter(TqmTreeListNode* node, int level);
    // A data cell of a column: Open, the escaped text, Close; Empty for an empty text.
    struct TCellParts {
        std::string Open, Close, Empty;
    };
    std::vector<TCellParts> cells_;
    std::string indent_;
    bool framed_ = false;
};

// One line per row, cells joined by Separator. A data cell is Before + value + After. With empty
// Before and After a value holding the separator, a quote, CR or LF is quoted with its quotes
// doubled (captions and group lines too); with a quote as Before or After the quotes are doubled.
class TqmDBGridExportText : public TqmDBGridExport {
    TL_CLASS(TqmDBGridExportText, TqmDBGridExport)
    TqmDBGridExportText() = default;

    std::string Separator;
    std::string Before;
    std::string After;

    // Refuses an empty separator or one holding a quote, CR or LF.
    void Execute() override;
    void ExportHeader() override;
    void ExportRow(TqmTreeListNode* node) override;

private:
    std::string Field(const std::string& text) const;
    std::string Cell(const std::string& text) const;
};

void ExportGridToHTML(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll);
// Answers the count of characters written as "?".
int ExportGridToExcel(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll);
void ExportGridToText(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll,
                      const std::string& separator, const std::string& before, const std::string& after);
