// Data sources and data links: how data-aware controls and detail datasets follow a dataset.
// A data source forwards the dataset's events to its links; each link keeps a window of
// BufferCount records of the dataset's buffer ring and translates events into notifications.
#pragma once

#include "platform/classes/Component.h"
#include "platform/db/DataSet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDataLink;
class TDataSource;

using TDataChangeEvent = std::function<void(TObject* sender, TField* field)>;

class TDataSource : public TComponent {
    TL_CLASS(TDataSource, TComponent)
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* value);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool GetAutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool value) { autoEdit_ = value; }
    TDataSetState GetState() const { return state_; }
    // Puts the dataset in edit state when AutoEdit allows and it is browsing.
    void Edit();
    bool IsLinkedTo(TDataSet* dataSet) const;

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

protected:
    virtual void DoStateChange();
    virtual void DoDataChange(TField* field);
    virtual void DoUpdateData();
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void NotifyLinks(TDataEvent event, std::intptr_t info);
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    void SetState(TDataSetState value);
    void UpdateState();

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> dataLinks_;
    TDataSetState state_ = dsInactive;
    bool enabled_ = true;
    bool autoEdit_ = true;
};

class TDataLink : public TPersistent {
    TL_CLASS(TDataLink, TPersistent)
    TDataLink();
    ~TDataLink() override;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* GetDataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* value);
    TDataSet* GetDataSet() const { return dataSource_ ? dataSource_->GetDataSet() : nullptr; }
    bool GetActive() const { return active_; }
    // Index of the dataset's current record within this link's window.
    int GetActiveRecord() const;
    void SetActiveRecord(int value);
    int GetBufferCount() const { return bufferCount_; }
    void SetBufferCount(int value);
    // Records in this link's window (up to BufferCount).
    int GetRecordCount() const;
    virtual bool GetEditing() const { return editing_; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    // Fixed by a replicating grid: the data source can no longer be changed.
    bool GetDataSourceFixed() const { return dataSourceFixed_; }
    void SetDataSourceFixed(bool value) { dataSourceFixed_ = value; }
    bool GetVisualControl() const { return visualControl_; }
    void SetVisualControl(bool value) { visualControl_ = value; }
    // Puts the dataset in edit state through the data source; true when editing afterwards.
    bool Edit();
    // Asks the link to write its control's pending value into the field.
    void UpdateRecord();
    // A targeted action offered by the link's control: when the action handles the data source
    // as its target, it runs (or updates) on it and the answer is true.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField** field) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void SetActive(bool value);
    void SetEditing(bool value);
    void UpdateRange();
    void UpdateState();

    TDataSource* dataSource_ = nullptr;
    int firstRecord_ = 0;
    int bufferCount_ = 1;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    bool visualControl_ = false;
    bool dataSourceFixed_ = false;
};

// The link of a detail dataset to its master's data source.
class TDetailDataLink : public TDataLink {
    TL_CLASS(TDetailDataLink, TDataLink)
    // The dataset that follows the master; descendants answer it.
    virtual TDataSet* GetDetailDataSet() { return nullptr; }
};

// The link of a control that shows and edits one field of the current record.
class TFieldDataLink : public TDataLink {
    TL_CLASS(TFieldDataLink, TDataLink)
    TFieldDataLink() = default;

    TField* GetField() const { return field_; }
    const std::string& GetFieldName() const { return fieldName_; }
    void SetFieldName(const std::string& value);
    TComponent* GetControl() const { return control_; }
    void SetControl(TComponent* value) { control_ = value; }
    bool GetCanModify() const;
    bool GetEditing() const override { return fieldEditing_; }
    // The control changed its value and has not written it yet.
    bool GetModified() const { return modified_; }
    void Modified() { modified_ = true; }
    // Re-reads the field into the control, dropping a pending change.
    void Reset();
    bool Edit();

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* value);

    TField* field_ = nullptr;
    std::string fieldName_;
    TComponent* control_ = nullptr;
    bool modified_ = false;
    bool fieldEditing_ = false;
};
