// The pick list editor: a text chosen from a list of items, completed while typing (the first
// item in case-insensitive order that begins with what was typed), with a drop-down list that
// follows the text and searches by itself what is typed into it.
#pragma once

#include "platform/stdctrls/StdCtrls.h"
#include "treelist/InplaceDropDownEdit.h"
#include "treelist/InplacePopupList.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TqmInplacePickEdit;

// The drop-down list of a pick editor (the popup behaviour of TPopupListHandling), which also
// searches the characters typed into it.
class TPopupListbox : public TCustomListBox {
    TL_CLASS(TPopupListbox, TCustomListBox)
    explicit TPopupListbox(TComponent* owner);

    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    const std::string& GetSearchString() const { return searchString_; }
    // The editor whose popup it is (closed on a mouse release).
    void SetEditor(TqmInplaceDropDownEdit* value) { popup_.SetEditor(value); }

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void Search(char32_t key);

    std::string searchString_;
    unsigned int lastKeyTime_ = 0;
    bool flat_ = false;
    TPopupListHandling popup_;
};

class TqmInplacePickEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplacePickEdit, TqmInplaceDropDownEdit)
    explicit TqmInplacePickEdit(TComponent* owner);

    TPopupListbox* GetListBox() const { return listBox_; }
    bool IsSearching() const { return searching_; }
    const std::string& GetSearchText() const { return searchText_; }

    virtual void DoCloseUp(std::string& value, bool& accept) {}
    // Turns an item (or the text) into the text shown; the base shows it as it is.
    virtual void GetValueDisplayText(std::string& text) {}
    virtual bool GetImmediateDropDown();
    virtual TStrings* GetItems() = 0;
    virtual int GetDropDownRows();
    virtual bool GetDblClickCycles();
    virtual void SetItemValue(const std::string& value) {}
    // The text cannot be typed, only chosen.
    virtual bool GetDropDownListStyle();

    // The position in GetItems of the first item, in case-insensitive order, that begins with
    // prefix; -1 when none does.
    int FindItem(const std::string& prefix);

    void DropDown() override;
    void CloseUp(bool accept) override;
    void PopupTextChanged(const std::string& text) override;
    void InitEditor() override;

protected:
    void CreateWnd() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DblClick() override;

private:
    // Keeps the sorted order, the index of texts and (for a list other than a string list) the
    // widest text while the items stay the same (a list of 100,000 is not sorted or measured
    // again at each key or opening), and shows the new items in the list box when they change.
    void RefreshItemCache(TStrings* items);
    void CopyItems(TStrings* items);
    // The first item equal to text but for ASCII case (as the list's IndexOf).
    int IndexOfItem(const std::string& text);
    int WidestText(TStrings* items);
    // Shows an item found for the search text, the part after the prefix selected.
    void ShowFound(const std::string& item);
    void SyncList();

    TPopupListbox* listBox_ = nullptr;
    bool searching_ = false;
    std::string searchText_;

    // A copy of the items, made for sorting (and, for a list without a change stamp, to tell a
    // change).
    std::vector<std::string> cachedItems_;
    std::vector<int> sortedOrder_;
    std::unordered_map<std::string, int> firstOfText_;
    // Items walked by lookups since the items changed, while there is no index.
    int scanned_ = 0;
    TStringList* stampedItems_ = nullptr;
    std::uint64_t itemsStamp_ = 0;
    int widestText_ = 0;
    // The measure (by its key: the font) the widest text of a list other than a string list was
    // measured by.
    std::string widestFont_;
    int listFrame_ = -1;
};
