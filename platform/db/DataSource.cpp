// Data sources forward a dataset's events to their links; a link keeps its window of records
// (FirstRecord .. FirstRecord + BufferCount - 1 of the dataset's ring) so that a scroll reaches
// DataSetScrolled with the number of rows the window moved.
#include "platform/db/DataSource.h"

#include "platform/classes/ActionTarget.h"
#include "platform/classes/BasicAction.h"
#include "platform/classes/Properties.h"
#include "platform/db/DBConsts.h"

#include <algorithm>

// ---- TDataSource ---------------------------------------------------------------------------

namespace {

const TPublished<TDataSource> dataSourceProperties{
    {"DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet},
    {"Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled},
    {"AutoEdit", &TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit},
};

} // namespace

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // Links let go even when fixed: their data source is going away.
    while (!dataLinks_.empty())
        RemoveDataLink(dataLinks_.back());
    SetDataSet(nullptr);
}

// Climbs the master chain: from the dataset to the source it takes its master from, to that
// source's dataset, and so on, until it meets this source or the chain ends. A null dataset gives
// false, so SetDataSet(nullptr) passes the circularity check.
bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
    while (dataSet) {
        TDataSource* source = dataSet->GetDataSource();
        if (!source) break;
        if (source == this) return true;
        dataSet = source->GetDataSet();
    }
    return false;
}

void TDataSource::SetDataSet(TDataSet* value) {
    if (value == dataSet_) return;
    if (IsLinkedTo(value)) DatabaseError(SCircularDataLink, this);
    if (dataSet_) {
        // dataSet_ is cleared before the old dataset is told, so an UpdateState run during the
        // removal already yields dsInactive.
        TDataSet* old = dataSet_;
        dataSet_ = nullptr;
        old->RemoveDataSource(this);
        old->RemoveFreeNotification(this);
    }
    if (value) {
        dataSet_ = value;
        value->FreeNotification(this);
        value->AddDataSource(this);
    }
    UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // SetDataSet still calls into the departing dataset to unregister, so this has to run while
    // that object is usable.
    if (operation == opRemove && component == dataSet_) SetDataSet(nullptr);
}

void TDataSource::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    UpdateState();
}

void TDataSource::Edit() {
    // UpdateState gives dsInactive without a dataset or while disabled, so dsBrowse here implies
    // that dataSet_ is set.
    if (autoEdit_ && state_ == dsBrowse) dataSet_->Edit();
}

void TDataSource::UpdateState() {
    SetState(enabled_ && dataSet_ ? dataSet_->GetState() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
    if (state_ == value) return;
    const TDataSetState prior = state_;
    // Stored before the links are notified, because each link reads it back through GetState.
    // Going from dsInactive to dsBrowse fires OnStateChange and then OnDataChange; going from
    // dsBrowse to dsEdit fires OnStateChange alone.
    state_ = value;
    NotifyLinks(deUpdateState, 0);
    if (GetComponentState().Contains(csDestroying)) return;
    DoStateChange();
    if (prior == dsInactive) DoDataChange(nullptr);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
    // Visual controls first, then the rest (detail datasets), as a user expects to see the
    // master's record before details reload.
    const std::vector<TDataLink*> links = dataLinks_;
    // Walks a copy, so handlers may add or remove links without invalidating the iterators; a link
    // added meanwhile misses this event. Within each of the two passes the link added last comes
    // first.
    for (bool visual : {true, false})
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            if ((*it)->visualControl_ == visual &&
                std::find(dataLinks_.begin(), dataLinks_.end(), *it) != dataLinks_.end())
                (*it)->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
    // Handled ahead of the inactive check, since this event is what brings an inactive source back
    // to life.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive) return;
    NotifyLinks(event, info);
    switch (event) {
    case deFieldChange:
        DoDataChange(reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        DoDataChange(nullptr);
        break;
    case deUpdateRecord:
        DoUpdateData();
        break;
    default:
        break;
    }
}

void TDataSource::DoStateChange() {
    if (OnStateChange) OnStateChange(this);
}

void TDataSource::DoDataChange(TField* field) {
    if (OnDataChange) OnDataChange(this, field);
}

void TDataSource::DoUpdateData() {
    if (OnUpdateData) OnUpdateData(this);
}

void TDataSource::AddDataLink(TDataLink* link) {
    dataLinks_.push_back(link);
    link->dataSource_ = this;
    // The ring is sized before the link wakes up: UpdateState may activate the link, and
    // UpdateRange then reads the dataset's bufferCount_.
    if (dataSet_) dataSet_->UpdateBufferCount();
    link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    // With the pointer cleared first, the UpdateState below finds no source and turns off the
    // link's active and editing states.
    link->dataSource_ = nullptr;
    dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), link), dataLinks_.end());
    link->UpdateState();
    if (dataSet_) dataSet_->UpdateBufferCount();
}

// ---- TDataLink -----------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    if (dataSource_) dataSource_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* value) {
    if (value == dataSource_) return;
    if (dataSourceFixed_) DatabaseError(SDataSourceChange, dataSource_);
    if (dataSource_) dataSource_->RemoveDataLink(this);
    if (value) value->AddDataLink(this);
}

void TDataLink::UpdateState() {
    // Activity is settled before editing, so a field link has looked up its field by the time
    // EditingChanged asks whether it can be modified. The state is read again afterwards because
    // ActiveChanged may run handlers that alter it.
    SetActive(dataSource_ && dataSource_->GetState() != dsInactive);
    const TDataSetState state = dataSource_ ? dataSource_->GetState() : dsInactive;
    SetEditing((state == dsEdit || state == dsInsert || state == dsSetKey) && !readOnly_);
}

// Needs a data source with a dataset. With a window of 5 rows, a ring of 20 and active record 12,
// a window starting at 0 moves to 8, which puts the active record in its last row.
void TDataLink::UpdateRange() {
    // Keeps the dataset's active record inside the window, moving the window as little as possible.
    TDataSet* dataSet = GetDataSet();
    const int active = dataSet->activeRecord_;
    const int lowest = std::max(0, active - bufferCount_ + 1);
    const int highest = std::min(std::max(0, dataSet->bufferCount_ - bufferCount_), active);
    if (firstRecord_ < lowest) firstRecord_ = lowest;
    if (firstRecord_ > highest) firstRecord_ = highest;
    // Steps back one row whenever the active record is not in the last row. With 5 rows, a start
    // of 8 and active record 3, the start is cut to 3 and then becomes 2, leaving one row above
    // the active one.
    if (firstRecord_ != 0 && active - firstRecord_ < bufferCount_ - 1) --firstRecord_;
}

void TDataLink::SetActive(bool value) {
    if (active_ == value) return;
    active_ = value;
    if (value)
        UpdateRange();
    else
        firstRecord_ = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
    if (editing_ == value) return;
    editing_ = value;
    EditingChanged();
}

void TDataLink::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    UpdateState();
}

int TDataLink::GetActiveRecord() const {
    if (dataSourceFixed_ || !dataSource_ || dataSource_->GetState() == dsSetKey) return 0;
    return GetDataSet()->activeRecord_ - firstRecord_;
}

// Writes the dataset's ring index directly, with no cursor move and no event. ActiveBuffer then
// yields that row's record, so a caller visiting rows has to put the old index back.
void TDataLink::SetActiveRecord(int value) {
    if (dataSource_ && dataSource_->GetState() != dsSetKey)
        GetDataSet()->activeRecord_ = value + firstRecord_;
}

void TDataLink::SetBufferCount(int value) {
    if (bufferCount_ == value) return;
    bufferCount_ = value;
    if (!active_) return;
    UpdateRange();
    GetDataSet()->UpdateBufferCount();
    // Fitted a second time because the ring size and active index used by the first call may have
    // changed in UpdateBufferCount.
    UpdateRange();
}

int TDataLink::GetRecordCount() const {
    if (!dataSource_ || !GetDataSet()) return 0;
    if (dataSource_->GetState() == dsSetKey) return 1;
    return std::min(GetDataSet()->recordCount_, bufferCount_);
}

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    // Tells whether the link is editing now, not whether this call started it.
    return GetEditing();
}

void TDataLink::UpdateRecord() {
    // While set, DataEvent ignores field and record changes, so writing a control's value does not
    // reload that control. It is cleared on an exception too, or the link would stay deaf to later
    // changes.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

bool TDataLink::ExecuteAction(TBasicAction* action) {
    return ExecuteActionOn(action, dataSource_);
}

bool TDataLink::UpdateAction(TBasicAction* action) {
    return UpdateActionOn(action, dataSource_);
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        int count = 0;
        if (dataSource_->GetState() != dsSetKey) {
            const int active = GetDataSet()->activeRecord_;
            // info is the number of rows by which the ring's records shifted. With a start of 8, 5
            // rows and info -1, the window becomes 7 to 11; active record 12 lies one past it, so
            // count is 1 and the start returns to 8. With active record 11, count is 0 and the
            // start stays at 7.
            const int first = firstRecord_ + static_cast<int>(info);
            const int last = first + bufferCount_ - 1;
            if (active > last)
                count = active - last;
            else if (active < first)
                count = active - first;
            firstRecord_ = first + count;
        }
        if (event == deDataSetChange)
            DataSetChanged();
        else if (event == deDataSetScroll)
            DataSetScrolled(count);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField**>(info));
        break;
    default:
        break;
    }
}

// ---- TFieldDataLink ------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const std::string& value) {
    if (fieldName_ == value) return;
    fieldName_ = value;
    UpdateField();
}

void TFieldDataLink::SetField(TField* value) {
    if (field_ == value) return;
    field_ = value;
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField() {
    if (GetActive() && !fieldName_.empty()) {
        // Cleared first so that SetField sees a change and reloads even when the lookup returns
        // the same field. If the lookup raises, no former field is left behind.
        field_ = nullptr;
        SetField(GetDataSet()->FieldByName(fieldName_));
    } else {
        SetField(nullptr);
    }
}

bool TFieldDataLink::GetCanModify() const {
    return !GetReadOnly() && field_ && field_->GetCanModify();
}

bool TFieldDataLink::Edit() {
    if (GetCanModify()) TDataLink::Edit();
    return fieldEditing_;
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
    // Depends on field_ as well as on the link's state, which is why SetField calls this too.
    const bool value = TDataLink::GetEditing() && GetCanModify();
    if (fieldEditing_ == value) return;
    fieldEditing_ = value;
    modified_ = false;
    if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A null field stands for the whole record and always passes.
    if (field && field != field_) return;
    if (OnDataChange) OnDataChange(this);
    // Cleared after the handler, so a modified mark set while the control loads its value does not
    // survive.
    modified_ = false;
}

void TFieldDataLink::LayoutChanged() {
    UpdateField();
}

void TFieldDataLink::UpdateData() {
    if (!modified_) return;
    if (field_ && OnUpdateData) OnUpdateData(this);
    // Reached only when the handler returns normally; if it throws, the edit stays marked as
    // pending.
    modified_ = false;
}
