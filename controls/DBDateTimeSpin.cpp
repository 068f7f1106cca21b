// The data-aware spin edit. A change is made only once the field's dataset is in edit state, and
// it is written into the field at once, so the record holds what the control shows.
#include "controls/DBDateTimeSpin.h"

#include "platform/classes/Properties.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"

namespace {

// Ties the spin edit to a dataset field through a data link that the control owns. When the record
// moves or changes, the link's event runs FieldChanged, which loads the control. A user's edit
// goes the other way: Changing asks the link for edit state, then Change marks the link modified
// and has it update the record, which comes back through OnUpdateData to WriteField.
const TPublished<TDBDateTimeSpin> dbSpinProperties{
    {"DataField", &TDBDateTimeSpin::GetDataField, &TDBDateTimeSpin::SetDataField},
    {"DataSource", &TDBDateTimeSpin::GetDataSource, &TDBDateTimeSpin::SetDataSource},
    {"ReadOnly", &TDBDateTimeSpin::GetReadOnly, &TDBDateTimeSpin::SetReadOnly},
};

} // namespace

TDBDateTimeSpin::TDBDateTimeSpin(TComponent* owner)
    : TDateTimeSpin(owner), dataLink_(std::make_unique<TFieldDataLink>()) {
    dataLink_->SetControl(this);
    dataLink_->OnDataChange = [this](TObject*) { FieldChanged(); };
    dataLink_->OnEditingChange = [this](TObject*) { EditingChanged(); };
    dataLink_->OnUpdateData = [this](TObject*) { WriteField(); };
}

TDBDateTimeSpin::~TDBDateTimeSpin() {
    // The handlers capture this, so they are detached before the link and the base control are
    // torn down.
    dataLink_->OnDataChange = nullptr;
    dataLink_->OnEditingChange = nullptr;
    dataLink_->OnUpdateData = nullptr;
}

TDataSource* TDBDateTimeSpin::GetDataSource() const {
    return dataLink_->GetDataSource();
}

void TDBDateTimeSpin::SetDataSource(TDataSource* value) {
    if (value == dataLink_->GetDataSource()) return;
    if (TDataSource* old = dataLink_->GetDataSource()) old->RemoveFreeNotification(this);
    dataLink_->SetDataSource(value);
    if (value) value->FreeNotification(this);
}

const std::string& TDBDateTimeSpin::GetDataField() const {
    return dataLink_->GetFieldName();
}

void TDBDateTimeSpin::SetDataField(const std::string& value) {
    dataLink_->SetFieldName(value);
}

bool TDBDateTimeSpin::GetReadOnly() const {
    return dataLink_->GetReadOnly();
}

void TDBDateTimeSpin::SetReadOnly(bool value) {
    dataLink_->SetReadOnly(value);
}

TField* TDBDateTimeSpin::GetField() const {
    return dataLink_->GetField();
}

void TDBDateTimeSpin::Notification(TComponent* component, TOperation operation) {
    TDateTimeSpin::Notification(component, operation);
    // Going through SetDataSource leaves the link without a pointer to the source being freed.
    if (operation == opRemove && dataLink_ && component == dataLink_->GetDataSource()) SetDataSource(nullptr);
}

void TDBDateTimeSpin::FieldChanged() {
    TField* field = dataLink_->GetField();
    // SetDateTime and SetIsNull do not call Change, so showing a record never writes it back.
    if (field && !field->IsNull() && IsValidDateTime(field->GetAsDateTime()))
        SetDateTime(field->GetAsDateTime());
    else
        SetIsNull(true);
}

void TDBDateTimeSpin::EditingChanged() {
    // The qualified call reaches the base control's flag; the SetReadOnly of this class would
    // alter the link's.
    TDateTimeSpin::SetReadOnly(!dataLink_->GetEditing());
}

void TDBDateTimeSpin::WriteField() {
    TField* field = dataLink_->GetField();
    if (!field) return;
    if (GetIsNull())
        field->Clear();
    else
        field->SetAsDateTime(GetDateTime());
}

bool TDBDateTimeSpin::Changing() {
    // The base is asked first, so a change it refuses does not put the dataset into edit state.
    return TDateTimeSpin::Changing() && dataLink_->Edit();
}

void TDBDateTimeSpin::Change() {
    TDateTimeSpin::Change();
    dataLink_->Modified();
    dataLink_->UpdateRecord();
}

void TDBDateTimeSpin::DoExit() {
    // Half-typed parts go back to the value held on entry, and so does the field.
    const bool reverting = !GetValid();
    TDateTimeSpin::DoExit();
    // The base exit restores the value without calling Change, so the field is written here. The
    // validity was read beforehand because the restore makes the parts valid again.
    if (reverting && dataLink_->GetEditing()) {
        dataLink_->Modified();
        dataLink_->UpdateRecord();
    }
}

void TDBDateTimeSpin::Dispatch(TMessage& message) {
    if (message.Msg == CM_GETDATALINK) {
        message.Result = reinterpret_cast<LRESULT>(dataLink_.get());
        return;
    }
    TDateTimeSpin::Dispatch(message);
}
