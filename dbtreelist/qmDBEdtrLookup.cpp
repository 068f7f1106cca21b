// The lookup editor: incremental search of the lookup dataset by its result field, writing the
// found row's key into the edited record, and the drop-down lookup list over the lookup dataset.
// The list stays bound between drops and keeps the rows it read while the dataset's change stamp
// holds, so a drop of a large lookup neither reads nor shows its rows again.
#include "dbtreelist/qmDBEdtr.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Restore.h"

// ---------------------------------------------------------------------------------------------
// TPopupDBLookupListBox

TPopupDBLookupListBox::TPopupDBLookupListBox(TComponent* owner) : TPopupDataList(owner) {
    SetVisible(false);
}

// The flat setting takes effect through CreateParams, so a change has to make the window again.
// The early return matters because DropDown sets this on each drop, and an unchanged value must
// not cost a new window.
void TPopupDBLookupListBox::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    RecreateWnd();
}

void TPopupDBLookupListBox::CreateParams(TCreateParams& params) {
    TPopupDataList::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_BORDER);
    TPopupListHandling::AddStyles(params, flat_);
}

void TPopupDBLookupListBox::Dispatch(TMessage& message) {
    // The index is taken before popup_ handles the message, since handling it may move the row.
    // Messages that popup_ leaves alone take the inherited path and return before the comparison.
    const int before = GetItemIndex();
    if (!popup_.Dispatch(*this, message)) {
        TPopupDataList::Dispatch(message);
        return;
    }
    // The row moved to by a key or a press is the list's choice, so its key is the key value.
    if (GetItemIndex() != before) Click();
}

// ---------------------------------------------------------------------------------------------
// TqmInplaceLookupEdit

TqmInplaceLookupEdit::TqmInplaceLookupEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    dataSource_ = new TDataSource(this);
    listBox_ = new TPopupDBLookupListBox(this);
    listBox_->SetEditor(this);
}

// Returns null without a lookup field, without its dataset, or when the key list names several
// fields, such as "A;B". Callers have to test the result.
TField* TqmInplaceLookupEdit::KeyField() {
    TField* field = GetLookupField();
    if (!field || !field->GetDataSet()) return nullptr;
    // One key field only: a lookup over several keys is never written.
    if (field->GetKeyFields().find(';') != std::string::npos) return nullptr;
    return field->GetDataSet()->FieldByName(field->GetKeyFields());
}

// Does nothing when the key is absent or may not be modified, or when the editor is read-only in
// effect. The dataset is put into edit state before the write, and an empty string counts as null,
// so it clears the key instead of being stored.
void TqmInplaceLookupEdit::SetKeyValue(const Variant& value) {
    TField* key = GetLookupField() ? KeyField() : nullptr;
    if (!key || !key->GetCanModify() || !CanModify()) return;
    key->GetDataSet()->Edit();
    if (VarIsNull(value) || (VarType(value) == varString && value.AsString().empty()))
        key->Clear();
    else
        key->SetAsVariant(value);
}

void TqmInplaceLookupEdit::EndSearch() {
    searching_ = false;
    searchText_.clear();
}

// The key is cleared first, then the text is read back from the lookup field, so the editor shows
// what the field gives for a null key. If SetKeyValue refused the write, the old text comes back.
void TqmInplaceLookupEdit::ClearValue() {
    SetKeyValue(Null);
    if (TField* field = GetLookupField()) SetText(field->GetDisplayText());
    EndSearch();
    SetSelStart(0);
    SetSelLength(static_cast<int>(GetText().size()));
}

void TqmInplaceLookupEdit::InitEditor() {
    TqmInplaceDropDownEdit::InitEditor();
    SetPopupWindow(listBox_);
    // When the editor is set up again in the middle of KeyPress, the search text has to survive,
    // because Search still uses its length to place the selection after writing the key.
    if (!inKeyPress_) EndSearch();
    SetTypeWhileDropped(GetImmediateDropDown());
}

void TqmInplaceLookupEdit::KeyDown(WORD& key, TShiftState shift) {
    // Escape ends the search but is not consumed here; it goes on to the inherited handler below.
    if (key == VK_ESCAPE) EndSearch();
    const TShortCut clearKey = GetClearKey();
    if (clearKey != 0 && ShortCut(key, shift) == clearKey) {
        ClearValue();
        key = 0;
        return;
    }
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}

// Moves the lookup dataset to the first match of searchText_, writes that record's key and shows
// its full text with the untyped rest selected. KeyPress has already checked the field, the lookup
// dataset and the result field. On failure the editor is left showing the bare search text, which
// the caller replaces.
bool TqmInplaceLookupEdit::Search() {
    TField* field = GetLookupField();
    TDataSet* lookup = field->GetLookupDataSet();
    TField* result = lookup->FindField(field->GetLookupResultField());
    SetText(searchText_);
    bool found = false;
    try {
        found = lookup->Locate(field->GetLookupResultField(), Variant(searchText_),
                               {loCaseInsensitive, loPartialKey});
    } catch (const Exception&) {
        found = false;
    }
    if (!found) return false;
    // Read before the key is written: recalculating the lookup field may move the lookup dataset.
    const Variant key = lookup->FieldByName(field->GetLookupKeyFields())->GetAsVariant();
    const std::string shown = result->GetDisplayText();
    {
        TRestore<bool> writing(writingKey_, true);
        SetKeyValue(key);
    }
    SetText(shown);
    SetModified(true);
    // Typing "sm" and finding "Smith" puts the selection at 2 with length 3. The minimum covers a
    // display text shorter than what was typed: 5 typed and 3 shown gives start 3, length 0.
    const int typed = std::min(static_cast<int>(searchText_.size()), static_cast<int>(shown.size()));
    SetSelStart(typed);
    SetSelLength(static_cast<int>(shown.size()) - typed);
    return true;
}

void TqmInplaceLookupEdit::OpenListWithText() {
    if (!GetImmediateDropDown() || GetDroppedDown()) return;
    DropDown();
    PopupTextChanged(GetText());
}

void TqmInplaceLookupEdit::KeyPress(char& key) {
    if (GetReadOnly()) {
        key = 0;
        return;
    }
    TField* field = GetLookupField();
    if (!field) return;
    TRestore<bool> inside(inKeyPress_, true);
    const unsigned char code = static_cast<unsigned char>(key);
    // The character is consumed before anything else is decided, so the edit control does not
    // insert it as well; the text changes through Search.
    key = 0;
    TDataSet* lookup = field->GetLookupDataSet();
    TField* result = lookup ? lookup->FindField(field->GetLookupResultField()) : nullptr;
    // Backspace shortens the search text without searching again. With "Smith" shown and "smi"
    // typed, the search text becomes "sm", the selection grows to start 2, length 3, and the key
    // stays as it was.
    if (code == '\b') {
        if (!searching_) return;
        if (!searchText_.empty()) searchText_.pop_back();
        SetSelStart(static_cast<int>(searchText_.size()));
        SetSelLength(static_cast<int>(GetText().size() - searchText_.size()));
        return;
    }
    if (code < 32 || !lookup || !result) return;
    if (searching_) {
        searchText_ += static_cast<char>(code);
    } else {
        searchText_ = std::string(1, static_cast<char>(code));
        searching_ = true;
    }
    if (!Search()) {
        // A length above 1 means that an earlier character had a match to go back to. The second
        // Search finds that match again and restores its selection; a failing first character has
        // none and takes the path below.
        if (GetImmediateDropDown() && searching_ && searchText_.size() > 1) {
            // The character is rejected: the previous match, its text and its key stay.
            searchText_.pop_back();
            SetText(field->GetText());
            Search();
            return;
        }
        EndSearch();
        SetText(field->GetText());
        if (!GetDroppedDown()) DropDown();
    }
    OpenListWithText();
}

// The list is positioned by the key that the search has just written, not by the text. Without a
// single usable key field the list keeps its row.
void TqmInplaceLookupEdit::PopupTextChanged(const std::string& text) {
    if (!GetLookupField() || !listBox_) return;
    if (TField* key = KeyField()) listBox_->SetKeyValue(key->GetAsVariant());
}

void TqmInplaceLookupEdit::DropDown() {
    TField* field = GetLookupField();
    if (GetDroppedDown() || GetReadOnly() || !field || field->GetFieldKind() != fkLookup) return;
    DoEditButtonClick();
    int width = GetWidth();
    if (GetListWidth() != 0) width = GetListWidth();
    listBox_->SetFlat(IsPopupFlat());
    listBox_->SetColor(GetColor());
    listBox_->GetFont()->Assign(GetFont());
    listBox_->SetRowCount(GetDropDownRows());
    const bool ownListField = !GetListFieldName().empty();
    const std::string listField = ownListField ? GetListFieldName() : field->GetLookupResultField();
    const int listFieldIndex = ownListField ? GetListFieldIndex() : 0;
    try {
        // Each setting reads the rows again when it changes them, so only changes are made.
        dataSource_->SetDataSet(field->GetLookupDataSet());
        if (listBox_->GetKeyField() != field->GetLookupKeyFields())
            listBox_->SetKeyField(field->GetLookupKeyFields());
        if (listBox_->GetListField() != listField) listBox_->SetListField(listField);
        if (listBox_->GetListFieldIndex() != listFieldIndex) listBox_->SetListFieldIndex(listFieldIndex);
        if (listBox_->GetListSource() != dataSource_)
            listBox_->SetListSource(dataSource_);
        else
            listBox_->RefreshList();
    } catch (...) {
        // Unbinding the list after a failure makes the next drop take the SetListSource branch and
        // bind afresh instead of refreshing a half-configured list.
        listBox_->SetListSource(nullptr);
        throw;
    }
    TField* key = KeyField();
    listBox_->SetKeyValue(key ? key->GetAsVariant() : Null);
    listBox_->SetBounds(0, 0, width, listBox_->GetHeight());
    SetPopupWindow(listBox_);
    PlacePopup(listBox_);
    SetDroppedDown(true);
    ShowPopupWindow(listBox_);
    Invalidate();
}

void TqmInplaceLookupEdit::CloseUp(bool accept) {
    if (!GetDroppedDown()) return;
    EndSearch();
    if (HWND captured = GetCapture()) SendMessage(captured, WM_CANCELMODE, 0, 0);
    if (listBox_->HandleAllocated()) ShowWindow(listBox_->GetHandle(), SW_HIDE);
    SetDroppedDown(false);
    Variant value = listBox_->GetKeyValue();
    Invalidate();
    // The close-up notice is given before accept is tested, so it is given for a cancelled drop
    // too, and the key is written after it.
    DoCloseUp(value, accept);
    if (!accept) return;
    SetKeyValue(value);
    // The text is compared after the key is written. Choosing the row already shown leaves the
    // text alone and does not set the modified flag here.
    if (TField* field = GetLookupField(); field && GetText() != field->GetText()) {
        SetText(field->GetText());
        SetModified(true);
    }
}
