// Data-aware controls over field data links. The link tells a control when the record or the
// editing state changed (it shows the field again) and asks it to write its value when the
// dataset posts (UpdateData); the control asks the link to Edit before any change, so a dataset
// that cannot be edited refuses the key, and a write that fails leaves the focus on the control.
#include "platform/dbctrls/DBCtrls.h"

#include "platform/db/Fields.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

const TPublished<TDBEdit> dbEditProperties{
    {"DataSource", &TDBEdit::GetDataSource, &TDBEdit::SetDataSource},
    {"DataField", &TDBEdit::GetDataField, &TDBEdit::SetDataField},
    {"ReadOnly", &TDBEdit::GetReadOnly, &TDBEdit::SetReadOnly},
};
const TPublished<TDBMemo> dbMemoProperties{
    {"DataSource", &TDBMemo::GetDataSource, &TDBMemo::SetDataSource},
    {"DataField", &TDBMemo::GetDataField, &TDBMemo::SetDataField},
    {"ReadOnly", &TDBMemo::GetReadOnly, &TDBMemo::SetReadOnly},
};
const TPublished<TDBText> dbTextProperties{
    {"DataSource", &TDBText::GetDataSource, &TDBText::SetDataSource},
    {"DataField", &TDBText::GetDataField, &TDBText::SetDataField},
};
const TPublished<TDBCheckBox> dbCheckBoxProperties{
    {"DataSource", &TDBCheckBox::GetDataSource, &TDBCheckBox::SetDataSource},
    {"DataField", &TDBCheckBox::GetDataField, &TDBCheckBox::SetDataField},
    {"ReadOnly", &TDBCheckBox::GetReadOnly, &TDBCheckBox::SetReadOnly},
    {"ValueChecked", &TDBCheckBox::GetValueChecked, &TDBCheckBox::SetValueChecked},
    {"ValueUnchecked", &TDBCheckBox::GetValueUnchecked, &TDBCheckBox::SetValueUnchecked},
};
const TPublished<TDBComboBox> dbComboBoxProperties{
    {"DataSource", &TDBComboBox::GetDataSource, &TDBComboBox::SetDataSource},
    {"DataField", &TDBComboBox::GetDataField, &TDBComboBox::SetDataField},
    {"ReadOnly", &TDBComboBox::GetReadOnly, &TDBComboBox::SetReadOnly},
};
const TPublished<TDBRadioGroup> dbRadioGroupProperties{
    {"DataSource", &TDBRadioGroup::GetDataSource, &TDBRadioGroup::SetDataSource},
    {"DataField", &TDBRadioGroup::GetDataField, &TDBRadioGroup::SetDataField},
    {"ReadOnly", &TDBRadioGroup::GetReadOnly, &TDBRadioGroup::SetReadOnly},
    {"Values", &TDBRadioGroup::GetValues, &TDBRadioGroup::SetValues},
};
const TPublished<TDBLookupComboBox> dbLookupComboBoxProperties{
    {"DataSource", &TDBLookupComboBox::GetDataSource, &TDBLookupComboBox::SetDataSource},
    {"DataField", &TDBLookupComboBox::GetDataField, &TDBLookupComboBox::SetDataField},
    {"ListSource", &TDBLookupComboBox::GetListSource, &TDBLookupComboBox::SetListSource},
    {"KeyField", &TDBLookupComboBox::GetKeyField, &TDBLookupComboBox::SetKeyField},
    {"ListField", &TDBLookupComboBox::GetListField, &TDBLookupComboBox::SetListField},
    {"ReadOnly", &TDBLookupComboBox::GetReadOnly, &TDBLookupComboBox::SetReadOnly},
};
const TPublished<TDBLookupListBox> dbLookupListBoxProperties{
    {"DataSource", &TDBLookupListBox::GetDataSource, &TDBLookupListBox::SetDataSource},
    {"DataField", &TDBLookupListBox::GetDataField, &TDBLookupListBox::SetDataField},
    {"ListSource", &TDBLookupListBox::GetListSource, &TDBLookupListBox::SetListSource},
    {"KeyField", &TDBLookupListBox::GetKeyField, &TDBLookupListBox::SetKeyField},
    {"ListField", &TDBLookupListBox::GetListField, &TDBLookupListBox::SetListField},
    {"ListFieldIndex", &TDBLookupListBox::GetListFieldIndex, &TDBLookupListBox::SetListFieldIndex},
    {"RowCount", &TDBLookupListBox::GetRowCount, &TDBLookupListBox::SetRowCount},
};

// The cast matters where char is signed: byte 0xE9 would compare as -23 and fail the test, while
// as unsigned it is 233 and counts as printable. Of the control codes, 0x16 is Ctrl+V and 0x18 is
// Ctrl+X. Ctrl+C is left out, so copying does not put the dataset into edit state.
bool IsEditingKey(char key) {
    // Printable characters, backspace and the line keys of a memo change the value.
    return static_cast<unsigned char>(key) >= 32 || key == '\b' || key == '\r' || key == '\n' ||
           key == 0x16 || key == 0x18;
}

// Follows a data source with a free notification, so a freed source is let go.
void ChangeSource(TComponent* control, TDataLink& link, TDataSource* value) {
    // Setting the same source again must not disturb the link or ask for a second notification.
    if (link.GetDataSource() == value) return;
    link.SetDataSource(value);
    // The notification is what later brings the control an opRemove for this source. The request
    // made to the previous source is not withdrawn; when that one is freed, DropRemovedSource
    // finds that it no longer matches and does nothing.
    if (value) value->FreeNotification(control);
}

// Lets go of a data source that is being freed.
void DropRemovedSource(TDataLink& link, TComponent* component, TOperation operation) {
    // A control hears of the removal of other components too, so the pointer is compared before
    // the link is cleared.
    if (operation == opRemove && component == link.GetDataSource()) link.SetDataSource(nullptr);
}

// Answers CM_GETDATALINK with the control's link; false for any other message.
bool AnswerDataLink(TMessage& message, TDataLink& link) {
    // The result is a borrowed pointer: the link still belongs to the control and lives no longer
    // than it does. On false the Dispatch methods hand the message to their base class.
    if (message.Msg != CM_GETDATALINK) return false;
    message.Result = reinterpret_cast<LRESULT>(&link);
    return true;
}

// Writes a pending change; a failure keeps the focus on the control, then propagates.
void UpdateRecordOrStay(TWinControl* control, TFieldDataLink& link) {
    try {
        link.UpdateRecord();
    } catch (...) {
        // A control that is hidden or disabled cannot take the focus, so it is asked first;
        // otherwise SetFocus could fail here and hide the error that matters.
        if (control->CanFocus()) control->SetFocus();
        // Rethrowing skips the rest of the caller's DoExit, so the inherited exit code does not
        // run for a leave that failed.
        throw;
    }
}

// A link whose data changes only re-read the lookup rows.
class TListSourceLink : public TDataLink {
    TL_CLASS(TListSourceLink, TDataLink)
    explicit TListSourceLink(std::function<void()> changed) : changed_(std::move(changed)) {}

protected:
    // These three events can change which rows exist or what they hold, so they all end in the one
    // callback, which for TLookupList is Refresh.
    void ActiveChanged() override { Changed(); }
    void LayoutChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    // Moving the cursor changes no row, so nothing is read again. Refresh moves the cursor itself
    // while it walks the dataset.
    void DataSetScrolled(int) override {}

private:
    void Changed() { changed_(); }
    std::function<void()> changed_;
};

} // namespace

TControlFieldDataLink::TControlFieldDataLink(TWinControl* control) : control_(control) {
    SetControl(control);
    SetVisualControl(true);
}

// The field pointer is in and out: the link that takes the request sets it to null, so that a link
// asked later finds nothing left to do. It is cleared before SetFocus, because the focus change
// can run other handlers.
void TControlFieldDataLink::FocusControl(TField** field) {
    if (!field || !*field || *field != GetField() || !control_->CanFocus()) return;
    *field = nullptr;
    control_->SetFocus();
}

// ---------------------------------------------------------------------------------------------
// Edits

TDBEdit::TDBEdit(TComponent* owner)
    : TCustomEdit(owner), dataLink_(std::make_unique<TControlFieldDataLink>(this)) {
    // The handlers capture this, so they hold only as long as the control does; the destructor
    // takes them off again.
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    dataLink_->OnEditingChange = [this](TObject*) { EditingChange(); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
    // The qualified call sets the edit window's own flag, not the link's ReadOnly. With no dataset
    // in edit state yet the window refuses typing, until EditingChange lifts the flag.
    TCustomEdit::SetReadOnly(true);
}

// The link is a member and is destroyed after this body, so without clearing the handlers anything
// it reported on its way out would call into a control that is already being taken apart.
TDBEdit::~TDBEdit() {
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnEditingChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
}

void TDBEdit::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

// The published ReadOnly is a rule for the link, which then refuses Edit. The window's own flag is
// left to EditingChange, so the two can differ: a writable edit is still read-only as a window
// while the dataset is only browsing.
void TDBEdit::SetReadOnly(bool value) {
    dataLink_->SetReadOnly(value);
}

void TDBEdit::Notification(TComponent* component, TOperation operation) {
    TCustomEdit::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

void TDBEdit::DataChange() {
    TField* field = dataLink_->GetField();
    // SetText below can raise Change just as typing does. The flag tells Change that the text
    // comes from the field, so that showing a record does not mark it as modified.
    showing_ = true;
    if (field) {
        // Only a string field's size is taken as a limit on the typed length. For other types 0
        // lifts the limit, which also clears one left by a field shown earlier.
        SetMaxLength(field->GetDataType() == ftString ? field->GetSize() : 0);
        // The edit text while the control has the focus, the display text otherwise.
        SetText(focused_ && dataLink_->GetCanModify() ? field->GetText() : field->GetDisplayText());
    } else {
        SetText("");
    }
    showing_ = false;
}

void TDBEdit::EditingChange() {
    TCustomEdit::SetReadOnly(!dataLink_->GetEditing());
}

void TDBEdit::UpdateData() {
    if (TField* field = dataLink_->GetField()) field->SetText(GetText());
}

void TDBEdit::Change() {
    // Modified is what makes the link write this control's text later, so it is reached only for
    // text that did not come from DataChange.
    if (!showing_) dataLink_->Modified();
    TCustomEdit::Change();
}

void TDBEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // Delete and Shift+Insert do not arrive in KeyPress as characters, so edit state has to start
    // here. The inherited call runs first and may set key to 0, in which case no edit begins. A
    // refusal needs no handling: the window simply stays read-only.
    if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) dataLink_->Edit();
}

void TDBEdit::KeyPress(char& key) {
    TCustomEdit::KeyPress(key);
    TField* field = dataLink_->GetField();
    // Only printable characters are put to the field, so backspace and the clipboard keys pass
    // whatever its type. A refused character becomes 0, which also makes the tests below skip it
    // and leaves the dataset out of edit state.
    if (key && static_cast<unsigned char>(key) >= 32 && field && !field->IsValidChar(key)) {
        MessageBeep(0);
        key = 0;
    }
    if (key == 0x1B) { // Esc takes the field's value back
        dataLink_->Reset();
        SelectAll();
        key = 0;
        return;
    }
    // Edit is asked only for keys that change the text. Setting key to 0 drops the character when
    // the dataset cannot be edited.
    if (key && IsEditingKey(key) && !dataLink_->Edit()) key = 0;
}

void TDBEdit::DoEnter() {
    // Sent back by a leave the field refused, the edit keeps what was typed rather than the field's value.
    if (!focused_) {
        // The flag has to be set before DataChange, which reads it to choose between the two
        // texts. A field displayed as 1,234.50 can then turn into 1234.5 for editing.
        focused_ = true;
        if (dataLink_->GetCanModify()) DataChange();
    }
    TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
    // The order carries the rule in DoEnter. If the write throws, focused_ stays true, and the
    // focus coming back does not overwrite what was typed. Only after a successful write is the
    // flag dropped and the field shown again, now as display text.
    UpdateRecordOrStay(this, *dataLink_);
    focused_ = false;
    DataChange();
    TCustomEdit::DoExit();
}

void TDBEdit::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomEdit::Dispatch(message);
}

TDBMemo::TDBMemo(TComponent* owner)
    : TCustomMemo(owner), dataLink_(std::make_unique<TControlFieldDataLink>(this)) {
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    // As in TDBEdit, the window accepts typing only while the link is editing. The qualified call
    // is needed because the memo's own SetReadOnly sets the link instead.
    dataLink_->OnEditingChange = [this](TObject*) { TCustomEdit::SetReadOnly(!dataLink_->GetEditing()); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
    TCustomEdit::SetReadOnly(true);
}

TDBMemo::~TDBMemo() {
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnEditingChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
}

void TDBMemo::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

void TDBMemo::SetReadOnly(bool value) {
    dataLink_->SetReadOnly(value);
}

void TDBMemo::Notification(TComponent* component, TOperation operation) {
    TCustomMemo::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

void TDBMemo::DataChange() {
    showing_ = true;
    TField* field = dataLink_->GetField();
    // The memo shows the same string with or without the focus, so unlike TDBEdit it has no focus
    // flag and shows nothing again on entering or leaving.
    SetText(field ? field->GetAsString() : "");
    showing_ = false;
}

void TDBMemo::UpdateData() {
    if (TField* field = dataLink_->GetField()) field->SetAsString(GetText());
}

void TDBMemo::Change() {
    if (!showing_) dataLink_->Modified();
    TCustomMemo::Change();
}

void TDBMemo::KeyDown(WORD& key, TShiftState shift) {
    TCustomMemo::KeyDown(key, shift);
    if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) dataLink_->Edit();
}

// Characters are not checked against the field here, unlike in TDBEdit. Enter counts as an editing
// key, so a new line also needs the dataset in edit state.
void TDBMemo::KeyPress(char& key) {
    TCustomMemo::KeyPress(key);
    if (key == 0x1B) {
        dataLink_->Reset();
        key = 0;
        return;
    }
    if (key && IsEditingKey(key) && !dataLink_->Edit()) key = 0;
}

void TDBMemo::DoExit() {
    UpdateRecordOrStay(this, *dataLink_);
    TCustomMemo::DoExit();
}

void TDBMemo::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomMemo::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Labels

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), dataLink_(std::make_unique<TFieldDataLink>()) {
    SetAutoSize(false);
    // An ampersand in the data must appear as it is: with accelerator handling on, "R&D" would
    // lose its & and underline the D.
    SetShowAccelChar(false);
    // A label is not a window and cannot take the focus, so it uses the plain field link. It sets
    // no update handler because it only displays.
    dataLink_->SetControl(this);
    dataLink_->OnDataChange = [this](TObject*) {
        TField* field = dataLink_->GetField();
        SetCaption(field ? field->GetDisplayText() : "");
    };
}

TDBText::~TDBText() {
    dataLink_->OnDataChange = nullptr;
}

void TDBText::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

void TDBText::Notification(TComponent* component, TOperation operation) {
    TCustomLabel::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

void TDBText::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomLabel::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Check boxes

namespace {
// One of the ";"-separated values, ignoring case.
bool InValueList(const std::string& list, const std::string& value) {
    // Each pass cuts out one item, and a missing separator ends the item at the end of the list.
    // "Y;Yes" gives "Y" from 0 to 1, then "Yes" from 2 to 5, and start 6 ends the loop. Because
    // start may equal the size, an empty list or a trailing ";" yields an empty item, which
    // matches an empty value. Only the items are trimmed, not the value.
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (SameText(Trim(list.substr(start, end - start)), value)) return true;
        start = end + 1;
    }
    return false;
}
// The item written back to the field, where InValueList accepts any of them when reading. Without
// a ";" the whole list is the value.
std::string FirstValue(const std::string& list) {
    return Trim(list.substr(0, list.find(';')));
}
} // namespace

TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCustomCheckBox(owner), dataLink_(std::make_unique<TControlFieldDataLink>(this)) {
    SetState(cbUnchecked);
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBCheckBox::~TDBCheckBox() {
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
}

void TDBCheckBox::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

void TDBCheckBox::SetValueChecked(const std::string& value) {
    valueChecked_ = value;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& value) {
    valueUnchecked_ = value;
    DataChange();
}

void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
    TCustomCheckBox::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

void TDBCheckBox::DataChange() {
    // Gray is also the answer for a text found in neither list. The checked list is searched
    // first, so a text in both lists shows as checked.
    TCheckBoxState state = cbGrayed;
    if (TField* field = dataLink_ ? dataLink_->GetField() : nullptr) {
        if (field->IsNull())
            state = cbGrayed;
        else if (field->GetDataType() == ftBoolean)
            state = field->GetAsBoolean() ? cbChecked : cbUnchecked;
        else if (InValueList(valueChecked_, field->GetText()))
            state = cbChecked;
        else if (InValueList(valueUnchecked_, field->GetText()))
            state = cbUnchecked;
    } else {
        state = cbUnchecked;
    }
    ClickGuard guard(this);
    SetState(state);
}

void TDBCheckBox::UpdateData() {
    TField* field = dataLink_->GetField();
    if (!field) return;
    if (GetState() == cbGrayed) {
        // Mirrors DataChange, where a null field shows gray. For text fields the spelling may
        // change: with "Y;Yes" as the checked values, a record holding "Yes" that is switched off
        // and on again is written as "Y".
        field->Clear();
    } else if (field->GetDataType() == ftBoolean) {
        field->SetAsBoolean(GetState() == cbChecked);
    } else {
        field->SetText(FirstValue(GetState() == cbChecked ? valueChecked_ : valueUnchecked_));
    }
}

void TDBCheckBox::Toggle() {
    // A box that cannot edit stays as the field says.
    if (!dataLink_->Edit()) {
        DataChange();
        return;
    }
    // The toggle comes after Edit because going into edit state can show the field again, which
    // would undo a toggle already made. Modified comes last, once the new state is the one to be
    // written.
    TCustomCheckBox::Toggle();
    dataLink_->Modified();
}

void TDBCheckBox::DoExit() {
    UpdateRecordOrStay(this, *dataLink_);
    TCustomCheckBox::DoExit();
}

void TDBCheckBox::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomCheckBox::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Combo boxes and radio groups

TDBComboBox::TDBComboBox(TComponent* owner)
    : TCustomComboBox(owner), dataLink_(std::make_unique<TControlFieldDataLink>(this)) {
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBComboBox::~TDBComboBox() {
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
}

void TDBComboBox::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

void TDBComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

// A csSimple combo has its list on view all the time, so being dropped down says nothing there and
// the field is shown regardless.
void TDBComboBox::DataChange() {
    // An open list keeps what the user is choosing.
    if (GetStyle() != csSimple && GetDroppedDown()) return;
    showing_ = true;
    TField* field = dataLink_->GetField();
    ShowComboValue(field ? field->GetText() : "");
    showing_ = false;
}

void TDBComboBox::UpdateData() {
    if (TField* field = dataLink_->GetField()) field->SetText(ComboValue());
}

// Runs for the user's choice and for text set by the code. With "Red" in the field and "Blue"
// chosen, Edit may bring back "Red", then "Blue" is set again under showing_, so that this call
// does not start a second round, and the link is marked as modified. A refused choice returns
// before the inherited Change.
void TDBComboBox::Change() {
    if (!showing_) {
        // A choice the dataset refuses is taken back; going into edit state shows the field
        // again, so the choice is put back afterwards.
        const std::string chosen = GetText();
        if (!dataLink_->Edit()) {
            DataChange();
            return;
        }
        showing_ = true;
        SetText(chosen);
        showing_ = false;
        dataLink_->Modified();
    }
    TCustomComboBox::Change();
}

void TDBComboBox::DropDown() {
    // The answer is not needed here: if the dataset refuses, Change asks again and takes the
    // choice back.
    dataLink_->Edit();
    TCustomComboBox::DropDown();
}

void TDBComboBox::KeyPress(char& key) {
    TCustomComboBox::KeyPress(key);
    if (key == 0x1B) {
        dataLink_->Reset();
        key = 0;
        return;
    }
    if (key && IsEditingKey(key) && !dataLink_->Edit()) key = 0;
}

void TDBComboBox::DoExit() {
    UpdateRecordOrStay(this, *dataLink_);
    TCustomComboBox::DoExit();
}

void TDBComboBox::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomComboBox::Dispatch(message);
}

TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : TCustomRadioGroup(owner), dataLink_(std::make_unique<TControlFieldDataLink>(this)),
      values_(std::make_unique<TStringList>()) {
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
    // The values decide which item matches the field, so a changed list means choosing the item
    // anew.
    values_->OnChange = [this](TObject*) { DataChange(); };
}

TDBRadioGroup::~TDBRadioGroup() {
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
    values_->OnChange = nullptr;
}

void TDBRadioGroup::SetDataSource(TDataSource* value) {
    ChangeSource(this, *dataLink_, value);
}

TStrings* TDBRadioGroup::GetValues() const {
    return values_.get();
}

void TDBRadioGroup::SetValues(TStrings* value) {
    // Assign copies the strings, so the caller keeps its own list; the change then reaches
    // DataChange through OnChange.
    values_->Assign(value);
}

void TDBRadioGroup::Notification(TComponent* component, TOperation operation) {
    TCustomRadioGroup::Notification(component, operation);
    DropRemovedSource(*dataLink_, component, operation);
}

// Values may be shorter than Items; an item without a value stands for its own caption. With items
// Low, Mid, High and values 1, 2, index 2 gives "High". The index must not be negative, which
// GetValue checks before calling.
std::string TDBRadioGroup::ItemValue(int index) const {
    return index < values_->GetCount() ? values_->GetStrings(index) : GetItems()->GetStrings(index);
}

std::string TDBRadioGroup::GetValue() const {
    return GetItemIndex() >= 0 ? ItemValue(GetItemIndex()) : "";
}

void TDBRadioGroup::DataChange() {
    if (!dataLink_) return;
    TField* field = dataLink_->GetField();
    const std::string value = field ? field->GetText() : "";
    int index = -1;
    // The comparison is exact, including case, unlike that of the check box. The loop does not
    // stop at a match, so of several items with the same value the last is selected; with none the
    // index stays -1 and no item is.
    for (int i = 0; i < GetItems()->GetCount(); ++i)
        if (ItemValue(i) == value) index = i;
    showing_ = true;
    SetItemIndex(index);
    showing_ = false;
}

void TDBRadioGroup::UpdateData() {
    if (TField* field = dataLink_->GetField()) field->SetText(GetValue());
}

void TDBRadioGroup::Click() {
    if (!showing_) {
        // The index is read before Edit, which may show the field's item again, and is then put
        // back under showing_ so that setting it does not count as another click.
        const int chosen = GetItemIndex();
        if (!dataLink_->Edit()) {
            DataChange();
            return;
        }
        showing_ = true;
        SetItemIndex(chosen);
        showing_ = false;
        dataLink_->Modified();
    }
    TCustomRadioGroup::Click();
}

void TDBRadioGroup::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, *dataLink_)) TCustomRadioGroup::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Lookup controls

TLookupList::TLookupList(TWinControl* control, TView view)
    : control_(control), view_(std::move(view)), dataLink_(std::make_unique<TControlFieldDataLink>(control)),
      listLink_(std::make_unique<TListSourceLink>([this] { Refresh(); })) {
    // The two links have separate jobs: dataLink_ follows the field that stores the key, listLink_
    // the dataset whose rows are offered. Their sources are set independently.
    dataLink_->OnDataChange = [this](TObject*) { DataChange(); };
    dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TLookupList::~TLookupList() {
    // The control is going: its links let go without showing anything any more.
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
    // The view's functions reach into the control, which is already being destroyed, so they are
    // replaced before the list source is let go. A change reported by that step then finds no
    // items, and Refresh returns at once.
    view_ = TView{[] { return static_cast<TStrings*>(nullptr); }, [] { return -1; }, [](int) {}};
    listLink_->SetDataSource(nullptr);
}

TDataSource* TLookupList::GetListSource() const {
    return listLink_->GetDataSource();
}

void TLookupList::SetListSource(TDataSource* value) {
    {
        // The link reports the new source; the rows are read once, below.
        TRestore<bool> reading(reading_, true);
        ChangeSource(control_, *listLink_, value);
    }
    // This has to stand outside the inner scope: while reading_ is still true Refresh would return
    // without reading anything.
    Refresh();
}

void TLookupList::SetKeyField(const std::string& value) {
    keyField_ = value;
    Refresh();
}

void TLookupList::SetListField(const std::string& value) {
    listField_ = value;
    Refresh();
}

void TLookupList::SetListFieldIndex(int value) {
    // Only the lower bound can be fixed here. The upper one depends on how many names ListField
    // holds, so Refresh applies it.
    listFieldIndex_ = std::max(value, 0);
    Refresh();
}

// Brings the shown items in line with the lookup dataset. If dataset, change stamp and settings
// equal those of the last reading, only the selection is renewed; if the dataset is being edited,
// reading waits; otherwise the rows are read and the items rebuilt. A dataset that is closed or
// not fully configured gives an empty list.
void TLookupList::Refresh() {
    TStrings* items = view_.Items();
    // Reading the rows walks the dataset, which reports a change of its own when done.
    if (!items || reading_) return;
    TDataSet* dataSet = listLink_->GetDataSet();
    const bool readable = dataSet && dataSet->GetActive() && !keyField_.empty() && !listField_.empty();
    // The rows shown are still the dataset's: a large list is not read and shown again at each
    // binding or cursor move.
    if (readable && read_.DataSet == dataSet && read_.Stamp == dataSet->GetChangeStamp() &&
        read_.KeyField == keyField_ && read_.ListField == listField_ &&
        read_.ListFieldIndex == listFieldIndex_) {
        ShowKey();
        return;
    }
    // A record being edited or inserted is not posted by a walk: the rows are read once it is done.
    if (readable && dataSet->GetState() != dsBrowse) {
        // Forgetting the last reading makes the next Refresh read the rows, even if everything
        // else still matches. Until then the old rows stay on view.
        read_ = {};
        return;
    }
    TRestore<bool> reading(reading_, true);
    rows_.clear();
    keyRows_.clear();
    // Emptied before the walk and filled only after it, so a walk that throws is not mistaken for
    // a complete reading and the next call starts over.
    read_ = {};
    if (readable) {
        // Fields are looked up before the controls are disabled, so an unknown name can raise its
        // error with nothing to undo.
        TField* key = dataSet->FieldByName(keyField_);
        std::vector<std::string> names;
        // With "Code;Name" the names are Code and Name; index 1 picks Name, and index 5 is cut
        // back to 1. The loop runs at least once, so names is not empty and size() - 1 below
        // cannot wrap around.
        for (std::size_t start = 0; start <= listField_.size();) {
            const std::size_t end = std::min(listField_.find(';', start), listField_.size());
            names.push_back(Trim(listField_.substr(start, end - start)));
            start = end + 1;
        }
        TField* text = dataSet->FieldByName(
            names[std::min(static_cast<std::size_t>(listFieldIndex_), names.size() - 1)]);
        const TBookmarkStr place = dataSet->GetBookmarkStr();
        // Without this, controls bound to the same dataset would follow every step of the walk.
        // Each disable needs its enable, hence the one in the catch block as well as the one after
        // it.
        dataSet->DisableControls();
        try {
            for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
                rows_.push_back({key->GetAsVariant(), text->GetDisplayText()});
            if (!place.empty()) dataSet->SetBookmarkStr(place);
        } catch (...) {
            dataSet->EnableControls();
            throw;
        }
        dataSet->EnableControls();
        // The stamp is taken after the walk and after the controls are enabled again, so that a
        // change they cause themselves does not make these rows look out of date.
        read_ = {dataSet, dataSet->GetChangeStamp(), keyField_, listField_, listFieldIndex_};
    }
    // Clearing and filling the items can look like a choice to the control. The flag, tested by
    // its Change or Click, keeps the key from being replaced.
    showing_ = true;
    items->BeginUpdate();
    items->Clear();
    for (const TRow& row : rows_)
        items->Add(row.Text);
    items->EndUpdate();
    showing_ = false;
    ShowKey();
}

void TLookupList::ShowKey() {
    int index = -1;
    // A null key selects nothing, even if some row has a null key. A key that no row holds also
    // gives -1, but keyValue_ is kept, so a later Refresh can still find its row.
    if (!VarIsNull(keyValue_)) {
        // The map is built on first use after Refresh emptied it, which spares a scan for each
        // record shown. emplace leaves an existing entry alone: keys 7, 9, 7 give 7 at row 0 and 9
        // at row 1.
        if (keyRows_.empty())
            // The first row of a key, as a search from the top finds it.
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (!VarIsNull(rows_[i].Key)) keyRows_.emplace(rows_[i].Key, static_cast<int>(i));
        if (const auto found = keyRows_.find(keyValue_); found != keyRows_.end()) index = found->second;
    }
    showing_ = true;
    view_.SetIndex(index);
    showing_ = false;
}

void TLookupList::SetKeyValue(const Variant& value) {
    // Changes only what the control shows. The field is not edited and the link is not marked as
    // modified.
    keyValue_ = value;
    ShowKey();
}

void TLookupList::DataChange() {
    TField* field = dataLink_->GetField();
    // Without a field the key is left as it was, so an unbound control keeps the value given by
    // SetKeyValue or picked by the user.
    if (!field) return;
    keyValue_ = field->GetAsVariant();
    ShowKey();
}

void TLookupList::UpdateData() {
    if (TField* field = dataLink_->GetField()) field->SetAsVariant(keyValue_);
}

// Takes over the user's choice; false means the dataset refused and the old key is shown again, so
// callers stop there. The index is valid for rows_ because Refresh adds one item per row in the
// same order.
bool TLookupList::Choose() {
    // Going into edit state shows the field again, so the choice is read first.
    const int index = view_.GetIndex();
    if (dataLink_->GetField() && !dataLink_->Edit()) {
        ShowKey();
        return false;
    }
    // Set after Edit, since DataChange may just have put the field's old value into keyValue_. No
    // selection, index -1, becomes a null key.
    keyValue_ = index >= 0 && index < static_cast<int>(rows_.size())
                    ? rows_[static_cast<std::size_t>(index)].Key
                    : Variant::Null();
    ShowKey();
    if (dataLink_->GetField()) dataLink_->Modified();
    return true;
}

void TLookupList::BeginChoice() {
    if (dataLink_->GetField()) dataLink_->Edit();
}

void TLookupList::Removed(TComponent* component) {
    DropRemovedSource(*dataLink_, component, opRemove);
    // Goes through SetListSource rather than just clearing the link, so that the Refresh in it
    // also empties the items of the dataset that is no longer followed.
    if (component == listLink_->GetDataSource()) SetListSource(nullptr);
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner)
    : TCustomComboBox(owner), lookup_(this, {[this] { return GetItems(); }, [this] { return GetItemIndex(); },
                                             [this](int index) { SetItemIndex(index); }}) {
    // A drop-down list allows no free text, so the selected index alone says what was chosen,
    // which is all that Choose reads.
    SetStyle(csDropDownList);
}

void TDBLookupComboBox::SetDataSource(TDataSource* value) {
    ChangeSource(this, lookup_.GetDataLink(), value);
}

void TDBLookupComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    if (operation == opRemove) lookup_.Removed(component);
}

void TDBLookupComboBox::Change() {
    // While the lookup itself is setting the index, Choose must not run, as that would put the
    // dataset into edit state just for showing a record. After a refused choice the inherited
    // Change is skipped.
    if (!lookup_.Showing() && !lookup_.Choose()) return;
    TCustomComboBox::Change();
}

void TDBLookupComboBox::DropDown() {
    lookup_.BeginChoice();
    TCustomComboBox::DropDown();
}

void TDBLookupComboBox::DoExit() {
    UpdateRecordOrStay(this, lookup_.GetDataLink());
    TCustomComboBox::DoExit();
}

void TDBLookupComboBox::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, lookup_.GetDataLink())) TCustomComboBox::Dispatch(message);
}

TDBLookupListBox::TDBLookupListBox(TComponent* owner)
    : TCustomListBox(owner), lookup_(this, {[this] { return GetItems(); }, [this] { return GetItemIndex(); },
                                            [this](int index) { SetItemIndex(index); }}) {}

// Counts whole rows only and reports at least 1. With items 16 high, SetRowCount(5) sets the
// height to 84, and (84 - 4) / 16 gives 5 again; a height of 83 gives 4. The inner max prevents a
// division by zero.
int TDBLookupListBox::GetRowCount() const {
    return std::max((GetHeight() - 4) / std::max(GetItemHeight(), 1), 1);
}

void TDBLookupListBox::SetRowCount(int value) {
    SetHeight(std::max(value, 1) * GetItemHeight() + 4);
}

void TDBLookupListBox::SetDataSource(TDataSource* value) {
    ChangeSource(this, lookup_.GetDataLink(), value);
}

void TDBLookupListBox::Notification(TComponent* component, TOperation operation) {
    TCustomListBox::Notification(component, operation);
    if (operation == opRemove) lookup_.Removed(component);
}

void TDBLookupListBox::Click() {
    if (!lookup_.Showing()) {
        if (!lookup_.Choose()) return;
        // Raised only for a choice by the user that was accepted, when the new key is already in
        // place; a key set by code or by a change of record does not come through here.
        if (OnKeyValueChange) OnKeyValueChange(this);
    }
    TCustomListBox::Click();
}

void TDBLookupListBox::Dispatch(TMessage& message) {
    if (!AnswerDataLink(message, lookup_.GetDataLink())) TCustomListBox::Dispatch(message);
}

TPopupDataList::TPopupDataList(TComponent* owner) : TDBLookupListBox(owner) {
    SetTabStop(false);
}

void TPopupDataList::CreateParams(TCreateParams& params) {
    TDBLookupListBox::CreateParams(params);
    params.Style |= WS_POPUP | WS_BORDER;
    // WS_EX_NOACTIVATE lets the user click in the list without activating its window, so the form
    // stays the active one. WS_EX_TOOLWINDOW keeps the list off the taskbar and WS_EX_TOPMOST
    // above ordinary windows.
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}
