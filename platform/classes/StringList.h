// TStrings, the abstract list of strings with attached objects, and TStringList, its
// concrete form with sorting, duplicate rules and change events.
#pragma once

#include "platform/classes/Component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// A string with the object attached to it (none when nullptr).
struct TStringItem {
    std::string String;
    TObject* Object = nullptr;
};

class TStrings : public TPersistent {
    TL_CLASS(TStrings, TPersistent)
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // The abstract core that a descendant implements.
    virtual int GetCount() const = 0;
    virtual std::string GetStrings(int index) const = 0;
    virtual void Insert(int index, const std::string& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Replaces the string at index, keeping its object.
    virtual void SetStrings(int index, const std::string& text);
    virtual TObject* GetObjects(int index) const { return nullptr; }
    virtual void SetObjects(int index, TObject* object) {}
    std::string operator[](int index) const { return GetStrings(index); }

    // The index of the new string.
    virtual int Add(const std::string& text);
    virtual int AddObject(const std::string& text, TObject* object);
    void Append(const std::string& text) { Add(text); }
    void AddStrings(const TStrings* strings);
    void InsertObject(int index, const std::string& text, TObject* object);
    virtual void Exchange(int index1, int index2);
    virtual void Move(int currentIndex, int newIndex);

    // Search, by the list's string comparison (ignoring case unless a descendant says otherwise).
    virtual int IndexOf(std::string_view text) const;
    int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* object) const;
    // Same strings in the same order, compared exactly.
    bool Equals(const TStrings* strings) const;

    // Name=Value lines: the part before the first "=" (empty when there is none) and after it.
    std::string GetNames(int index) const;
    std::string GetValueFromIndex(int index) const;
    // The value of the first line with that name; empty when there is none.
    std::string GetValues(std::string_view name) const;
    // Sets the value of the line with that name, adding one when there is none; an empty value
    // deletes the line.
    void SetValues(std::string_view name, const std::string& value);

    // Every line followed by CR LF. Setting splits at CR LF, LF or CR; a last line break adds no
    // empty line.
    virtual std::string GetText() const;
    virtual void SetText(std::string_view text);
    // Items separated by the delimiter; an item that holds blanks, control characters, the quote
    // or the delimiter is quoted (quotes inside doubled). Reading skips blanks around items, and a
    // delimiter at the end adds an empty last item.
    std::string GetDelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // The delimited text with "," and '"'.
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);
    char GetDelimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    char GetQuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char quoteChar) { quoteChar_ = quoteChar; }

    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int capacity) {}

    // Change notification is held back between the outermost BeginUpdate and its EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return updateCount_; }

    // Copies the strings and objects of another TStrings.
    void Assign(TPersistent* source) override;

    // The text of the stream from its position to its end, or of the file; the list is kept when
    // reading fails. Saving writes Text; a file is replaced through a temporary file beside it.
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

protected:
    // Streams the lines as the list property "Strings".
    void DefineProperties(TFiler* filer) override;
    // Called as the outermost update bracket opens (true) and closes (false).
    virtual void SetUpdateState(bool updating) {}
    // Compares two strings as this list does: ignoring case here.
    virtual int CompareStrings(std::string_view left, std::string_view right) const;
    // Replaces every item; a list that may refuse an item refuses before it changes anything.
    virtual void ReplaceItems(std::vector<TStringItem> items);
    [[noreturn]] void Error(const char* message, int data) const;

private:
    std::string JoinDelimited(char delimiter, char quote) const;
    void SplitDelimited(std::string_view text, char delimiter, char quote);

    int updateCount_ = 0;
    char delimiter_ = ',';
    char quoteChar_ = '"';
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Measures a text's width; measures with the same key give the same widths.
struct TTextMeasure {
    std::string Key;
    std::function<int(std::string_view)> Width;
};

class TStringList;
// Orders the items at index1 and index2 of list: negative, zero or positive.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
    TL_CLASS(TStringList, TStrings)
    TStringList() = default;
    ~TStringList() override;

    int GetCount() const override { return static_cast<int>(items_.size()); }
    std::string GetStrings(int index) const override;
    void SetStrings(int index, const std::string& text) override;
    TObject* GetObjects(int index) const override;
    void SetObjects(int index, TObject* object) override;
    // Raises EStringListError "Operation not allowed on sorted string list" when Sorted.
    void Insert(int index, const std::string& text) override;
    void Delete(int index) override;
    void Clear() override;
    // In a sorted list, the string goes to its place; a duplicate is ignored (dupIgnore, giving
    // the index of the one there), accepted, or refused with EStringListError "String list does
    // not allow duplicates" (dupError).
    int Add(const std::string& text) override;
    int AddObject(const std::string& text, TObject* object) override;
    void Exchange(int index1, int index2) override;
    void Move(int currentIndex, int newIndex) override;
    int IndexOf(std::string_view text) const override;
    int GetCapacity() const override { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity) override;

    // Binary search of a sorted list: true when found; index is where text is, or would go.
    virtual bool Find(std::string_view text, int& index) const;
    // Sorts by the list's string comparison.
    virtual void Sort();
    // Sorts by compare; does nothing to a sorted list, whose order Find relies on.
    void CustomSort(const TStringListSortCompare& compare);

    bool GetSorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);
    // Taken anew (NextChangeStamp) at every change of the strings or their objects.
    std::uint64_t GetChangeStamp() const { return changeStamp_; }
    // The widest text by measure (0 when empty). A measure new to the list (by its key) measures
    // every text once; from then on each text is measured as it enters or leaves the list, so
    // asking again costs nothing however many texts there are. Asked on an empty list, the texts
    // are measured as the list fills.
    int MeasureWidest(const TTextMeasure& measure);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Fire OnChanging before and OnChange after every change, outside update brackets.
    virtual void Changing();
    virtual void Changed();
    void SetUpdateState(bool updating) override;
    int CompareStrings(std::string_view left, std::string_view right) const override;
    void ReplaceItems(std::vector<TStringItem> items) override;

private:
    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& text, TObject* object);
    void SortItems(const TStringListSortCompare& compare);
    void QuickSort(int left, int right, const TStringListSortCompare& compare);

    // The widths of the texts by the last measure asked for: how many texts have each width.
    struct TTextWidths {
        TTextMeasure measure;
        std::map<int, int> counts;
        // Measures every text of items anew.
        void Fill(const std::vector<TStringItem>& items);
        void Enter(std::string_view text);
        void Leave(std::string_view text);
    };
    void EnterText(std::string_view text);
    void LeaveText(std::string_view text);

    std::vector<TStringItem> items_;
    std::unique_ptr<TTextWidths> widths_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool caseSensitive_ = false;
    std::uint64_t changeStamp_ = NextChangeStamp();
};
