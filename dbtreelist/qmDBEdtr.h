// The data-aware in-place editors that need a dataset: the lookup editor, which writes the key of
// a lookup field's row as the user types the start of its text or picks it from a drop-down list
// of the lookup dataset. Every setting is a virtual getter; the data-aware column kinds answer
// them from their column.
#pragma once

#include "platform/dbctrls/DBCtrls.h"
#include "treelist/InplaceDropDownEdit.h"
#include "treelist/InplacePopupList.h"

#include <string>

class TDataSource;
class TField;

// The lookup editor's drop-down list: the class library's lookup list in a popup of its own that
// never takes the focus; a release of a press on a row closes the editor's popup.
class TPopupDBLookupListBox : public TPopupDataList {
    TL_CLASS(TPopupDBLookupListBox, TPopupDataList)
    explicit TPopupDBLookupListBox(TComponent* owner);

    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    void SetEditor(TqmInplaceDropDownEdit* value) { popup_.SetEditor(value); }

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool flat_ = false;
    TPopupListHandling popup_;
};

class TqmInplaceLookupEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceLookupEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceLookupEdit(TComponent* owner);

    TPopupDBLookupListBox* GetListBox() const { return listBox_; }
    bool IsSearching() const { return searching_; }
    const std::string& GetSearchText() const { return searchText_; }

    // Writes value into the edited record's key field (Null or empty clears it).
    virtual void SetKeyValue(const Variant& value);
    virtual void DoCloseUp(Variant& value, bool& accept) {}
    virtual TShortCut GetClearKey() { return 0; }
    virtual TField* GetLookupField() { return nullptr; }
    virtual bool GetImmediateDropDown() { return true; }
    virtual int GetListWidth() { return 0; }
    virtual int GetDropDownRows() { return 7; }
    virtual std::string GetListFieldName() { return ""; }
    virtual int GetListFieldIndex() { return 0; }
    virtual void ClearValue();

    void InitEditor() override;
    void DropDown() override;
    void CloseUp(bool accept) override;
    void PopupTextChanged(const std::string& text) override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    // The key field of the edited record named by the lookup field (nil when none).
    TField* KeyField();
    void EndSearch();
    // Searches the lookup dataset for the search text; on a match writes its key and shows its
    // text, the completion selected.
    bool Search();
    void OpenListWithText();

    TDataSource* dataSource_ = nullptr;
    TPopupDBLookupListBox* listBox_ = nullptr;
    std::string searchText_;
    bool searching_ = false;
    bool inKeyPress_ = false;
    bool writingKey_ = false;
};
