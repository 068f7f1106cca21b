// String lists. Operations that replace the whole list (Text, CommaText, Assign) parse or copy
// into a temporary first, so a refused item leaves the list as it was.
#include "platform/classes/StringList.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <utility>

namespace {

// Implements list algorithms once against a small virtual core, then a vector-backed list that
// adds sorting, duplicate rules, change events and text width tracking. The generic half reaches
// its data through GetCount, GetStrings, Insert, Delete and similar virtuals, so an override in
// the concrete list changes what the shared methods do. Text, delimited text, assignment and
// streaming end in ReplaceItems. In the concrete list, edits go between Changing and Changed,
// which take a new change stamp and fire the events unless an update bracket is open. Sorted order
// is a shared invariant: Find depends on it, so methods that could break it refuse, do nothing or
// sort again.
const char* const indexError = "List index out of bounds (%d)";
const char* const sortedError = "Operation not allowed on sorted string list";
const char* const duplicateError = "String list does not allow duplicates";

// Runs work inside the list's update bracket, closing it on every path out.
template <typename Work> void WithinUpdate(TStrings& strings, Work work) {
    // This stays outside the try: if opening the bracket throws, the count has not been raised and
    // there is nothing to close.
    strings.BeginUpdate();
    try {
        work();
    } catch (...) {
        strings.EndUpdate();
        throw;
    }
    strings.EndUpdate();
}

std::vector<TStringItem> ItemsOf(const TStrings& strings) {
    std::vector<TStringItem> items;
    items.reserve(static_cast<std::size_t>(strings.GetCount()));
    for (int i = 0; i < strings.GetCount(); ++i)
        items.push_back({strings.GetStrings(i), strings.GetObjects(i)});
    return items;
}

// An empty item needs no quotes here, because two neighbouring delimiters already mark it.
// JoinDelimited handles the one case where that is not enough.
bool NeedsQuotes(std::string_view text, char delimiter, char quote) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == quote;
    });
}

// Doubling an inner quote lets SplitDelimited tell it from the closing one: a"b becomes "a""b".
std::string Quoted(std::string_view text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote) result += quote;
    }
    return result + quote;
}

bool IsSkippedBlank(char c) {
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

} // namespace

// TStrings

void TStrings::SetStrings(int index, const std::string& text) {
    // The object is fetched first because Delete takes it out of the list along with the string.
    TObject* object = GetObjects(index);
    WithinUpdate(*this, [&] {
        Delete(index);
        InsertObject(index, text, object);
    });
}

int TStrings::Add(const std::string& text) {
    const int index = GetCount();
    Insert(index, text);
    return index;
}

// SetObjects uses the index that Add returned, not the old count, since a descendant may place the
// string elsewhere than at the end.
int TStrings::AddObject(const std::string& text, TObject* object) {
    const int index = Add(text);
    SetObjects(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings* strings) {
    WithinUpdate(*this, [&] {
        for (int i = 0; i < strings->GetCount(); ++i)
            AddObject(strings->GetStrings(i), strings->GetObjects(i));
    });
}

void TStrings::InsertObject(int index, const std::string& text, TObject* object) {
    Insert(index, text);
    SetObjects(index, object);
}

void TStrings::Exchange(int index1, int index2) {
    // Both items are copied before any change, because the first SetStrings overwrites what index2
    // must receive. In a list that checks its indexes, a bad one also raises here, with nothing
    // altered.
    const TStringItem first{GetStrings(index1), GetObjects(index1)};
    const TStringItem second{GetStrings(index2), GetObjects(index2)};
    WithinUpdate(*this, [&] {
        SetStrings(index1, second.String);
        SetObjects(index1, second.Object);
        SetStrings(index2, first.String);
        SetObjects(index2, first.Object);
    });
}

void TStrings::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    // Both indexes are checked before the string leaves its place, so a bad one loses nothing.
    if (newIndex < 0 || newIndex >= GetCount()) Error(indexError, newIndex);
    const TStringItem moving{GetStrings(currentIndex), GetObjects(currentIndex)};
    WithinUpdate(*this, [&] {
        // newIndex is the position in the finished list, so it needs no adjusting after the
        // removal. With a, b, c, d, moving 0 to 2 leaves b, c, d and then inserts at 2, giving b,
        // c, a, d.
        Delete(currentIndex);
        InsertObject(newIndex, moving.String, moving.Object);
    });
}

int TStrings::IndexOf(std::string_view text) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(GetStrings(i), text) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string line = GetStrings(i);
        const std::size_t separator = line.find('=');
        // A line without "=" has no name and is passed over, even if its whole text equals name.
        // Names compare by CompareStrings, so they follow the list's case rule.
        if (separator != std::string::npos &&
            CompareStrings(std::string_view(line).substr(0, separator), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObjects(i) == object) return i;
    return -1;
}

bool TStrings::Equals(const TStrings* strings) const {
    if (GetCount() != strings->GetCount()) return false;
    // This uses plain string inequality rather than CompareStrings, so "A" and "a" differ even in
    // a list that ignores case. Objects are not compared.
    for (int i = 0; i < GetCount(); ++i)
        if (GetStrings(i) != strings->GetStrings(i)) return false;
    return true;
}

std::string TStrings::GetNames(int index) const {
    const std::string line = GetStrings(index);
    const std::size_t separator = line.find('=');
    return separator == std::string::npos ? std::string() : line.substr(0, separator);
}

std::string TStrings::GetValueFromIndex(int index) const {
    const std::string line = GetStrings(index);
    const std::size_t separator = line.find('=');
    return separator == std::string::npos ? std::string() : line.substr(separator + 1);
}

std::string TStrings::GetValues(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : GetValueFromIndex(index);
}

// Only the first line with the name is changed or deleted; later lines with the same name stay.
// The line is rebuilt with the caller's spelling of name. In a sorted TStringList, changing an
// existing line raises, because its SetStrings refuses.
void TStrings::SetValues(std::string_view name, const std::string& value) {
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const std::string line = std::string(name) + "=" + value;
    if (index < 0)
        Add(line);
    else
        SetStrings(index, line);
}

std::string TStrings::GetText() const {
    std::string text;
    for (int i = 0; i < GetCount(); ++i)
        text += GetStrings(i) + "\r\n";
    return text;
}

void TStrings::SetText(std::string_view text) {
    std::vector<TStringItem> lines;
    std::size_t position = 0;
    while (position < text.size()) {
        // Without a further line break, find_first_of gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of("\r\n", position), text.size());
        lines.push_back({std::string(text.substr(position, end - position))});
        position = end;
        // CR and then LF are each consumed at most once, so CR LF counts as one break while LF LF
        // counts as two. "a\r\n\r\nb" therefore gives "a", "" and "b".
        if (position < text.size() && text[position] == '\r') ++position;
        if (position < text.size() && text[position] == '\n') ++position;
    }
    ReplaceItems(std::move(lines));
}

std::string TStrings::JoinDelimited(char delimiter, char quote) const {
    // A list of one empty string would otherwise join to empty text, the same as an empty list.
    // Two quotes keep them apart, as SplitDelimited reads them back as one empty item.
    if (GetCount() == 1 && GetStrings(0).empty()) return std::string(2, quote);
    std::string text;
    for (int i = 0; i < GetCount(); ++i) {
        if (i > 0) text += delimiter;
        const std::string item = GetStrings(i);
        text += NeedsQuotes(item, delimiter, quote) ? Quoted(item, quote) : item;
    }
    return text;
}

void TStrings::SplitDelimited(std::string_view text, char delimiter, char quote) {
    std::vector<TStringItem> items;
    std::size_t position = 0;
    auto skipBlanks = [&] {
        while (position < text.size() && IsSkippedBlank(text[position]))
            ++position;
    };
    skipBlanks();
    while (position < text.size()) {
        std::string item;
        if (text[position] == quote) {
            ++position;
            while (position < text.size()) {
                if (text[position] == quote) {
                    // Two quotes in a row stand for one quote inside the item, while a single one
                    // closes it. If no closing quote comes, the item runs to the end of the text.
                    if (position + 1 < text.size() && text[position + 1] == quote) {
                        item += quote;
                        position += 2;
                        continue;
                    }
                    ++position;
                    break;
                }
                item += text[position++];
            }
        } else {
            const std::size_t start = position;
            while (position < text.size() && static_cast<unsigned char>(text[position]) > ' ' &&
                   text[position] != delimiter)
                ++position;
            item.assign(text.substr(start, position - start));
        }
        items.push_back({std::move(item)});
        skipBlanks();
        if (position < text.size() && text[position] == delimiter) {
            ++position;
            // The loop ends at the end of the text, so the empty item after a final delimiter has
            // to be added here: "a," gives "a" and "". An empty item in the middle, as in "a,,b",
            // comes from the unquoted branch, which stops at once on the second delimiter.
            if (position == text.size()) items.push_back({});
            skipBlanks();
        }
    }
    ReplaceItems(std::move(items));
}

std::string TStrings::GetDelimitedText() const {
    return JoinDelimited(delimiter_, quoteChar_);
}

void TStrings::SetDelimitedText(std::string_view text) {
    SplitDelimited(text, delimiter_, quoteChar_);
}

std::string TStrings::GetCommaText() const {
    return JoinDelimited(',', '"');
}

void TStrings::SetCommaText(std::string_view text) {
    SplitDelimited(text, ',', '"');
}

void TStrings::BeginUpdate() {
    // The state change is announced while the count is still 0, because TStringList::Changing
    // fires OnChanging only then. Raising the count first would suppress the event.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count never goes below 0.
    if (updateCount_ == 0) return;
    // The count drops before the call, so that TStringList::Changed sees 0 and fires OnChange once
    // for the whole bracket.
    if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // Assigning a list to itself changes nothing and raises no events. Objects are copied as
        // pointers, so both lists then refer to the same ones.
        if (strings != this) ReplaceItems(ItemsOf(*strings));
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::LoadFromStream(TStream* stream) {
    const std::int64_t size = stream->GetSize() - stream->GetPosition();
    // A position at or past the end gives an empty text, which empties the list. The whole text is
    // read before SetText runs, so a failed read has not touched the items.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    stream->ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
    const std::string text = GetText();
    stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    ReplaceFile(fileName, GetText());
}

// Only the strings are streamed. Reading builds items without objects and hands them over after
// the list's end has been read, so an error halfway leaves the present items in place.
void TStrings::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        "Strings",
        [this](TReader* reader) {
            std::vector<TStringItem> lines;
            reader->ReadListBegin();
            while (!reader->EndOfList())
                lines.push_back({reader->ReadString()});
            reader->ReadListEnd();
            ReplaceItems(std::move(lines));
        },
        [this](TWriter* writer) {
            writer->WriteListBegin();
            for (int i = 0; i < GetCount(); ++i)
                writer->WriteString(GetStrings(i));
            writer->WriteListEnd();
        },
        GetCount() > 0);
}

int TStrings::CompareStrings(std::string_view left, std::string_view right) const {
    return CompareText(left, right);
}

// Here the old items are cleared before the new ones are added, so a refusal partway would lose
// them. A descendant whose AddObject may refuse has to override this, as TStringList does.
void TStrings::ReplaceItems(std::vector<TStringItem> items) {
    WithinUpdate(*this, [&] {
        Clear();
        for (TStringItem& item : items)
            AddObject(item.String, item.Object);
    });
}

// Only the first "%d" is replaced by data. Messages without one, such as sortedError, ignore the
// number, so their callers pass 0.
void TStrings::Error(const char* message, int data) const {
    std::string text = message;
    const std::size_t placeholder = text.find("%d");
    if (placeholder != std::string::npos) text.replace(placeholder, 2, std::to_string(data));
    throw EStringListError(text);
}

// TStringList

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) Error(indexError, index);
}

std::string TStringList::GetStrings(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].String;
}

void TStringList::SetStrings(int index, const std::string& text) {
    if (sorted_) Error(sortedError, 0);
    CheckIndex(index);
    Changing();
    std::string& item = items_[static_cast<std::size_t>(index)].String;
    // The old text must leave the width counts before it is overwritten, because its width is
    // found by measuring it again.
    LeaveText(item);
    item = text;
    EnterText(item);
    Changed();
}

TObject* TStringList::GetObjects(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].Object;
}

// This is allowed in a sorted list, since objects play no part in the order.
void TStringList::SetObjects(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].Object = object;
    Changed();
}

void TStringList::Insert(int index, const std::string& text) {
    if (sorted_) Error(sortedError, 0);
    // An index equal to the count is valid and appends.
    if (index < 0 || index > GetCount()) Error(indexError, index);
    InsertItem(index, text, nullptr);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    LeaveText(items_[static_cast<std::size_t>(index)].String);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    items_.clear();
    // Only the counts are dropped. The measure stays, so texts added later are still counted and
    // MeasureWidest need not start over.
    if (widths_) widths_->counts.clear();
    Changed();
}

int TStringList::Add(const std::string& text) {
    return AddObject(text, nullptr);
}

int TStringList::AddObject(const std::string& text, TObject* object) {
    int index = GetCount();
    // In an unsorted list Find is not called, so index stays at the end and the duplicate rule has
    // no effect. When sorted, Find sets index to the place for text, whether or not it is found.
    if (sorted_ && Find(text, index)) {
        // The object passed in is dropped here; the string already in the list keeps its own.
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) Error(duplicateError, 0);
    }
    InsertItem(index, text, object);
    return index;
}

// The index is not checked here: callers must pass 0 to the count, and in a sorted list the place
// that Find gave.
void TStringList::InsertItem(int index, const std::string& text, TObject* object) {
    Changing();
    items_.insert(items_.begin() + index, TStringItem{text, object});
    EnterText(text);
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    // Exchanging in a sorted list would break its order.
    if (sorted_) Error(sortedError, 0);
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    // Whole items are swapped, so the width counts stay right without an update.
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
    Changed();
}

void TStringList::Move(int currentIndex, int newIndex) {
    // The check must come before the inherited Move, which deletes the string and then inserts it.
    // Insert refuses in a sorted list, so the string would already be gone.
    if (sorted_) Error(sortedError, 0);
    TStrings::Move(currentIndex, newIndex);
}

int TStringList::IndexOf(std::string_view text) const {
    if (!sorted_) return TStrings::IndexOf(text);
    int index = 0;
    return Find(text, index) ? index : -1;
}

void TStringList::SetCapacity(int capacity) {
    if (capacity < GetCount()) Error("List capacity out of bounds (%d)", capacity);
    // reserve only grows the storage, so a smaller capacity that still holds the items has no
    // effect.
    items_.reserve(static_cast<std::size_t>(capacity));
}

// Items must already be in CompareStrings order. Each step discards the half that cannot hold
// text, and low ends at the insertion place. In a, c, e, looking for "d" tries c, then e, and ends
// with index 2 and false. An empty list gives index 0 and false.
bool TStringList::Find(std::string_view text, int& index) const {
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int comparison = CompareStrings(items_[static_cast<std::size_t>(middle)].String, text);
        if (comparison < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (comparison == 0) {
                // With b, b, b and dupAccept, the search hits 1, goes on to 0 and ends with index
                // 0. Otherwise setting low to middle, with high already below it, ends the loop at
                // the match.
                found = true;
                // With accepted duplicates the search goes on to the first of them.
                if (duplicates_ != dupAccept) low = middle;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort() {
    SortItems([](TStringList* list, int index1, int index2) {
        return list->CompareStrings(list->items_[static_cast<std::size_t>(index1)].String,
                                    list->items_[static_cast<std::size_t>(index2)].String);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list keeps the order that Find relies on.
    if (!sorted_) SortItems(compare);
}

void TStringList::SortItems(const TStringListSortCompare& compare) {
    // Fewer than two items cannot change order, so no events fire and the change stamp stays.
    if (GetCount() < 2) return;
    Changing();
    QuickSort(0, GetCount() - 1, compare);
    Changed();
}

// Partitions the range around the middle item, recurses into the left part and loops on for the
// right part. The scans have no bounds check of their own, so compare must be a consistent
// ordering that gives 0 for an item against itself. Equal items may change their relative order.
void TStringList::QuickSort(int left, int right, const TStringListSortCompare& compare) {
    int i = left;
    do {
        i = left;
        int j = right;
        int pivot = (left + right) / 2;
        do {
            while (compare(this, i, pivot) < 0)
                ++i;
            while (compare(this, j, pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
                // The pivot is compared by index, so it follows its item.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j) QuickSort(left, j, compare);
        left = i;
    } while (i < right);
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    // Sorting comes before the flag is set, so if it throws, the list is not marked sorted.
    // Duplicates already present stay, and switching Sorted off leaves the order as it is.
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    // The order depends on the case rule, so a sorted list must be sorted again before Find can be
    // used with the new comparison.
    if (sorted_) Sort();
}

int TStringList::MeasureWidest(const TTextMeasure& measure) {
    if (!widths_ || widths_->measure.Key != measure.Key) {
        // The new counts are built aside and installed only when complete, so a measure that
        // throws leaves the earlier ones in use.
        auto widths = std::make_unique<TTextWidths>();
        widths->measure = measure;
        widths->Fill(items_);
        widths_ = std::move(widths);
    }
    // The map is ordered by width, so its last key is the widest.
    return widths_->counts.empty() ? 0 : widths_->counts.rbegin()->first;
}

void TStringList::TTextWidths::Fill(const std::vector<TStringItem>& items) {
    counts.clear();
    for (const TStringItem& item : items)
        Enter(item.String);
}

void TStringList::TTextWidths::Enter(std::string_view text) {
    ++counts[measure.Width(text)];
}

void TStringList::TTextWidths::Leave(std::string_view text) {
    const auto found = counts.find(measure.Width(text));
    // Counting texts per width shows whether another one is as wide. With widths 40, 40 and 25,
    // removing one 40 keeps 40 as the widest; removing the second erases that entry and leaves 25.
    // This relies on the measure giving a text the same width as when it entered.
    if (found != counts.end() && --found->second == 0) counts.erase(found);
}

void TStringList::EnterText(std::string_view text) {
    if (widths_) widths_->Enter(text);
}

void TStringList::LeaveText(std::string_view text) {
    if (widths_) widths_->Leave(text);
}

void TStringList::Changing() {
    // The stamp is renewed even inside an update bracket; only the event is held back. Opening or
    // closing the outermost bracket fires these hooks too, so an empty bracket still takes a new
    // stamp and raises both events.
    changeStamp_ = NextChangeStamp();
    if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(std::string_view left, std::string_view right) const {
    return caseSensitive_ ? CompareStr(left, right) : CompareText(left, right);
}

void TStringList::ReplaceItems(std::vector<TStringItem> items) {
    // A sorted list first builds the result in a staging list with the same rules, which orders
    // the items and drops or refuses duplicates. With dupError the exception leaves before
    // Changing, so neither items nor stamp have changed.
    if (sorted_) {
        TStringList staging;
        staging.sorted_ = true;
        staging.duplicates_ = duplicates_;
        staging.caseSensitive_ = caseSensitive_;
        for (TStringItem& item : items)
            staging.AddObject(item.String, item.Object);
        items = std::move(staging.items_);
    }
    Changing();
    items_ = std::move(items);
    // The whole content was exchanged without EnterText or LeaveText, so the widths must be
    // counted afresh.
    if (widths_) widths_->Fill(items_);
    Changed();
}
