// The exporter base: which rows of a grid go into the file and in which order, and the file itself,
// written through TReplaceFileStream so that only a whole export ever replaces the target. Also
// the grid's save operations and the text encodings the formats share.
#include "dbtreelist/qmGrExpt.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Restore.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

// Decodes one UTF-8 character at text[at], moving at past it; false (at moved by one byte) for a
// byte that does not start a well-formed character.
bool NextCodePoint(std::string_view text, std::size_t& at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return false;
    }
    if (at + length > text.size()) {
        ++at;
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++at;
        return false;
    }
    at += length;
    return true;
}

// Windows-1252 at 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Windows1252Of(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] != 0 && windows1252High[i] == codePoint) return static_cast<char>(0x80 + i);
    return 0;
}

} // namespace

void AppendHTMLEscaped(std::string& out, std::string_view text) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    // Printable ASCII other than & < > ": copied as it is. A table, as this runs for every cell.
    static constexpr std::array<bool, 256> plain = [] {
        std::array<bool, 256> bytes{};
        for (int c = 0x20; c < 0x7F; ++c)
            bytes[c] = c != '&' && c != '<' && c != '>' && c != '"';
        return bytes;
    }();
    for (std::size_t at = 0; at < text.size();) {
        // Runs of plain characters are copied whole.
        std::size_t end = at;
        while (end < text.size() && plain[static_cast<unsigned char>(text[end])])
            ++end;
        out.append(text.substr(at, end - at));
        if (end == text.size()) break;
        at = end;
        const std::size_t start = at;
        char32_t codePoint = 0;
        if (!NextCodePoint(text, at, codePoint)) {
            out += replacement;
            continue;
        }
        switch (codePoint) {
        case '&':
            out += std::string_view("&amp;");
            break;
        case '<':
            out += std::string_view("&lt;");
            break;
        case '>':
            out += std::string_view("&gt;");
            break;
        case '"':
            out += std::string_view("&quot;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out += static_cast<char>(codePoint);
            break;
        default:
            if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F))
                out += replacement;
            else
                out.append(text.substr(start, at - start));
        }
    }
}

std::string HTMLEscape(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 16);
    AppendHTMLEscaped(result, text);
    return result;
}

std::string ToWindows1252(std::string_view text, int& replaced) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const bool valid = NextCodePoint(text, at, codePoint);
        const char encoded = valid ? Windows1252Of(codePoint) : 0;
        if (!valid || (encoded == 0 && codePoint != 0)) {
            result += '?';
            ++replaced;
        } else {
            result += encoded;
        }
    }
    return result;
}

// Writes the pieces of the file on a thread of its own, so that the system's copying of one piece
// into the file goes on while the next is made. One piece is in hand at a time.
class TqmDBGridExport::TWriter {
public:
    explicit TWriter(TStream* stream) : stream_(stream), thread_([this] { Run(); }) {}
    // Lets the piece in hand be written first (an export that failed leaves its file unused).
    ~TWriter() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    // Takes the bytes of piece, leaving it empty; first waits for the piece in hand and raises the
    // error of writing it.
    void Take(std::string& piece) {
        std::unique_lock lock(mutex_);
        WaitIdle(lock);
        inHand_.swap(piece);
        piece.clear();
        changed_.notify_all();
    }
    // Waits until every piece is written, raising the error of the last one.
    void Finish() {
        std::unique_lock lock(mutex_);
        WaitIdle(lock);
    }

private:
    void WaitIdle(std::unique_lock<std::mutex>& lock) {
        changed_.wait(lock, [this] { return inHand_.empty(); });
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !inHand_.empty() || stopping_; });
            if (inHand_.empty()) return;
            lock.unlock();
            std::exception_ptr error;
            try {
                stream_->WriteBuffer(inHand_.data(), static_cast<std::int64_t>(inHand_.size()));
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            error_ = error;
            inHand_.clear();
            changed_.notify_all();
        }
    }

    TStream* stream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string inHand_;
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts on the members above
};

void TqmDBGridExport::Execute() {
    if (!Grid || !Grid->GetDataLink()->GetDataSet() || !Grid->GetDataLink()->GetActive())
        throw Exception("The grid " + (Grid ? Grid->GetName() + " " : std::string()) +
                        "has no open dataset to export.");
    TReplaceFileStream file(FileName);
    TRestore<TStream*> stream(Stream, &file);
    TWriter writer(&file);
    TRestore<TWriter*> writing(writer_, &writer);
    buffer_.clear();
    ExportGrid();
    Flush();
    writer.Finish();
    file.Commit();
}

void TqmDBGridExport::Flush() {
    if (!buffer_.empty()) writer_->Take(buffer_);
}

void TqmDBGridExport::CollectColumns() {
    columns_.clear();
    byHeader_.assign(static_cast<std::size_t>(Grid->GetColumnCount()), nullptr);
    for (int header = 0; header < Grid->GetColumnCount(); ++header)
        byHeader_[header] = Grid->GetDBColumn(header);
    for (int band = 0, bands = Grid->GetVisibleBandCount(); band < bands; ++band)
        for (int row = 0, rows = Grid->GetBandHeaderRowCount(band); row < rows; ++row)
            for (int at = 0, count = Grid->GetBandRowHeaderCount(band, row); at < count; ++at) {
                const int header = Grid->GetHeaderAtPosition(band, row, at);
                if (header >= 0 && byHeader_[header]) columns_.push_back(header);
            }
}

std::vector<TqmTreeListNode*> TqmDBGridExport::CollectNodes(bool exportAll) const {
    std::vector<TqmTreeListNode*> all = Grid->AllNodes();
    if (exportAll) return all;
    // A selected row goes out with its group rows above it and, for a group row, everything below.
    std::unordered_set<const TqmTreeListNode*> wanted;
    std::vector<const TqmTreeListNode*> pending;
    for (int i = 0, count = Grid->GetSelectedCount(); i < count; ++i) {
        const TqmTreeListNode* node = Grid->GetSelectedNode(i);
        if (!node) continue;
        for (const TqmTreeListNode* up = node->GetParent(); up && wanted.insert(up).second;
             up = up->GetParent()) {}
        pending.push_back(node);
        while (!pending.empty()) {
            const TqmTreeListNode* next = pending.back();
            pending.pop_back();
            wanted.insert(next);
            for (int child = 0; child < next->GetCount(); ++child)
                pending.push_back(next->GetItem(child));
        }
    }
    std::vector<TqmTreeListNode*> nodes;
    for (TqmTreeListNode* node : all)
        if (wanted.count(node)) nodes.push_back(node);
    return nodes;
}

void TqmDBGridExport::ForEachRecord(const std::function<void()>& visit) {
    TDataSet* dataSet = Grid->GetDataSet();
    int index = 0;
    for (dataSet->First(); !dataSet->GetEof(); dataSet->Next()) {
        // A selection goes out in row order; bookmarks of records that are gone match nothing.
        if (exportAll_ || Grid->FindBookmark(dataSet->GetBookmarkStr(), index)) visit();
    }
}

int TqmDBGridExport::CountBodyRows() {
    if (!walkDataSet_) {
        int rows = 0;
        for (TqmTreeListNode* node : nodes_)
            rows += 1 + Grid->GetNodeFooterCount(node);
        return rows;
    }
    if (exportAll_) {
        const int count = Grid->GetDataSet()->GetRecordCount();
        if (count >= 0) return count;
    }
    int rows = 0;
    ForEachRecord([&] { ++rows; });
    return rows;
}

void TqmDBGridExport::RunSteps(const std::function<void()>& rows) {
    BeginExport();
    RowIndex = 0;
    ExportHeader();
    rows();
    ExportFooter();
    EndExport();
}

void TqmDBGridExport::ExportGrid() {
    const TScreenCursor hourglass;
    CollectColumns();
    exportAll_ = SaveAll || Grid->GetSelectedCount() == 0;
    // A partial load holds only a window of the records as nodes: all of them come from the dataset.
    walkDataSet_ = Grid->IsPlainGridMode() || (Grid->IsPartialLoadMode() && exportAll_);
    if (!walkDataSet_) {
        nodes_ = CollectNodes(exportAll_);
        RunSteps([this] {
            for (TqmTreeListNode* node : nodes_) {
                ExportRow(node);
                ++RowIndex;
            }
        });
        return;
    }
    const int top = Grid->GetTopIndex();
    Grid->WalkDataSet([this] {
        TDataSet* dataSet = Grid->GetDataSet();
        TDataSetReturn back(dataSet, dataSet->GetBookmarkStr());
        RunSteps([this] {
            ForEachRecord([this] {
                ExportRow(nullptr);
                ++RowIndex;
            });
        });
    });
    Grid->SetTopIndex(top);
}

Variant TqmDBGridExport::CellValue(TqmTreeListNode* node, int header) {
    if (node) return Grid->GetCellValue(node, header);
    TField* field = ColumnAt(header)->GetField();
    return field ? field->GetAsVariant() : Variant(Null);
}

std::string TqmDBGridExport::CellText(TqmTreeListNode* node, int header, TqmValueForm form, bool& converted) {
    TqmDBTreeListColumn* column = ColumnAt(header);
    converted = false;
    if (column->CanConvertValue()) {
        Variant value = CellValue(node, header);
        converted = column->ConvertValue(value, form);
        if (converted) return VarIsNull(value) ? std::string() : VarToStr(value);
    }
    if (node) return Grid->GetNodeString(node, header);
    return column->GetField() ? column->GetDisplayText() : std::string();
}

std::string TqmDBGridExport::AlignmentWord(TAlignment alignment) {
    return alignment == taRightJustify ? "RIGHT" : alignment == taCenter ? "CENTER" : "LEFT";
}

void ExportGridToHTML(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll) {
    TqmDBGridExportHTML exporter;
    exporter.FileName = fileName;
    exporter.Grid = grid;
    exporter.SaveAll = saveAll;
    exporter.Execute();
}

int ExportGridToExcel(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll) {
    TqmDBGridExportExcel exporter;
    exporter.FileName = fileName;
    exporter.Grid = grid;
    exporter.SaveAll = saveAll;
    exporter.Execute();
    return exporter.GetReplacedCount();
}

void ExportGridToText(TCustomqmDBGrid* grid, const std::string& fileName, bool saveAll,
                      const std::string& separator, const std::string& before, const std::string& after) {
    TqmDBGridExportText exporter;
    exporter.FileName = fileName;
    exporter.Grid = grid;
    exporter.SaveAll = saveAll;
    exporter.Separator = separator;
    exporter.Before = before;
    exporter.After = after;
    exporter.Execute();
}

void TCustomqmDBGrid::SaveToHTML(const std::string& fileName, bool saveAll) {
    ExportGridToHTML(this, fileName, saveAll);
}

int TCustomqmDBGrid::SaveToXLS(const std::string& fileName, bool saveAll) {
    return ExportGridToExcel(this, fileName, saveAll);
}

void TCustomqmDBGrid::SaveToText(const std::string& fileName, bool saveAll, const std::string& separator,
                                 const std::string& beginString, const std::string& endString) {
    ExportGridToText(this, fileName, saveAll, separator, beginString, endString);
}
