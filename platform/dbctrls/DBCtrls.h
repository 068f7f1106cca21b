// Data-aware controls: each shows one field of its data source's current record through a field
// data link and edits it the class library's way: a key that would change the value first puts
// the dataset in edit state (refused when it cannot be edited), the control's value is written
// to the field when the record is posted or the control is left, and Esc takes the field's value
// back. Lookup controls show a field of another dataset (ListSource) by key.
#pragma once

#include "platform/db/DataSource.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A field link that also moves the focus to its control when the field asks for it.
class TControlFieldDataLink : public TFieldDataLink {
    TL_CLASS(TControlFieldDataLink, TFieldDataLink)
    explicit TControlFieldDataLink(TWinControl* control);

protected:
    void FocusControl(TField** field) override;

private:
    TWinControl* control_;
};

class TDBEdit : public TCustomEdit {
    TL_CLASS(TDBEdit, TCustomEdit)
    explicit TDBEdit(TComponent* owner);
    ~TDBEdit() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }
    // Read-only of the control (the field and dataset may refuse editing as well).
    bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
    void SetReadOnly(bool value);
    TFieldDataLink* GetDataLink() const { return dataLink_.get(); }

    void Dispatch(TMessage& message) override;

protected:
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    bool focused_ = false;
    bool showing_ = false; // the link is writing the field's text into the control
    std::unique_ptr<TControlFieldDataLink> dataLink_;
};

class TDBMemo : public TCustomMemo {
    TL_CLASS(TDBMemo, TCustomMemo)
    explicit TDBMemo(TComponent* owner);
    ~TDBMemo() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }
    bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
    void SetReadOnly(bool value);
    TFieldDataLink* GetDataLink() const { return dataLink_.get(); }

    void Dispatch(TMessage& message) override;

protected:
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void UpdateData();
    bool showing_ = false;
    std::unique_ptr<TControlFieldDataLink> dataLink_;
};

// A label showing the field's display text.
class TDBText : public TCustomLabel {
    TL_CLASS(TDBText, TCustomLabel)
    explicit TDBText(TComponent* owner);
    ~TDBText() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }

    void Dispatch(TMessage& message) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TFieldDataLink> dataLink_;
};

// Checked when the field's value is one of ValueChecked (";"-separated, ignoring case; a boolean
// field: True), unchecked for ValueUnchecked, grayed for null or anything else.
class TDBCheckBox : public TCustomCheckBox {
    TL_CLASS(TDBCheckBox, TCustomCheckBox)
    explicit TDBCheckBox(TComponent* owner);
    ~TDBCheckBox() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }
    bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
    void SetReadOnly(bool value) { dataLink_->SetReadOnly(value); }
    const std::string& GetValueChecked() const { return valueChecked_; }
    void SetValueChecked(const std::string& value);
    const std::string& GetValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const std::string& value);
    TFieldDataLink* GetDataLink() const { return dataLink_.get(); }

    void Dispatch(TMessage& message) override;

protected:
    void Toggle() override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void UpdateData();
    std::unique_ptr<TControlFieldDataLink> dataLink_;
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
};

class TDBComboBox : public TCustomComboBox {
    TL_CLASS(TDBComboBox, TCustomComboBox)
    explicit TDBComboBox(TComponent* owner);
    ~TDBComboBox() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }
    bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
    void SetReadOnly(bool value) { dataLink_->SetReadOnly(value); }
    TFieldDataLink* GetDataLink() const { return dataLink_.get(); }
    // The value written into the field, and showing the field's text; descendants that store
    // something else than the shown text (codes for items) override both.
    virtual std::string ComboValue() const { return GetText(); }
    virtual void ShowComboValue(const std::string& value) { SetText(value); }

    void Dispatch(TMessage& message) override;

protected:
    void Change() override;
    void DropDown() override;
    void KeyPress(char& key) override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void UpdateData();
    bool showing_ = false;
    std::unique_ptr<TControlFieldDataLink> dataLink_;
};

// Items stand for the values in Values (or, where Values has no entry, the item text).
class TDBRadioGroup : public TCustomRadioGroup {
    TL_CLASS(TDBRadioGroup, TCustomRadioGroup)
    explicit TDBRadioGroup(TComponent* owner);
    ~TDBRadioGroup() override;

    TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return dataLink_->GetFieldName(); }
    void SetDataField(const std::string& value) { dataLink_->SetFieldName(value); }
    TField* GetField() const { return dataLink_->GetField(); }
    bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
    void SetReadOnly(bool value) { dataLink_->SetReadOnly(value); }
    TStrings* GetValues() const;
    void SetValues(TStrings* value);
    // The value of the checked item ("" when none).
    std::string GetValue() const;

    void Dispatch(TMessage& message) override;

protected:
    void Click() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void UpdateData();
    std::string ItemValue(int index) const;
    bool showing_ = false;
    std::unique_ptr<TControlFieldDataLink> dataLink_;
    std::unique_ptr<TStringList> values_;
};

// What the lookup controls share: the rows of ListSource (ListField text by KeyField value), the
// chosen key, and the field link that writes the key into DataField. The control shows the rows
// as its items and the chosen row as its item index, through the view.
class TLookupList {
public:
    struct TView {
        std::function<TStrings*()> Items;
        std::function<int()> GetIndex;
        std::function<void(int)> SetIndex;
    };
    TLookupList(TWinControl* control, TView view);
    ~TLookupList();
    TLookupList(const TLookupList&) = delete;
    TLookupList& operator=(const TLookupList&) = delete;

    TControlFieldDataLink& GetDataLink() const { return *dataLink_; }
    TDataSource* GetListSource() const;
    void SetListSource(TDataSource* value);
    const std::string& GetKeyField() const { return keyField_; }
    void SetKeyField(const std::string& value);
    // One field, or several separated by ";" of which ListFieldIndex is the one shown.
    const std::string& GetListField() const { return listField_; }
    void SetListField(const std::string& value);
    int GetListFieldIndex() const { return listFieldIndex_; }
    void SetListFieldIndex(int value);
    Variant GetKeyValue() const { return keyValue_; }
    void SetKeyValue(const Variant& value);
    // Reads the rows again (the list dataset keeps its current record); none while it is closed.
    void Refresh();
    // True while the list itself changes the control (no user's choice).
    bool Showing() const { return showing_; }
    // The user chose the view's row: its key is taken and the field's dataset goes into edit
    // state; false when the field cannot be edited (the chosen row goes back).
    bool Choose();
    // A list about to drop down: the field's dataset goes into edit state.
    void BeginChoice();
    // From the control's Notification: a source that goes is let go.
    void Removed(TComponent* component);

private:
    void DataChange();
    void UpdateData();
    void ShowKey();
    TWinControl* control_;
    TView view_;
    std::unique_ptr<TControlFieldDataLink> dataLink_;
    std::unique_ptr<TDataLink> listLink_;
    struct TRow {
        Variant Key;
        std::string Text;
    };
    std::vector<TRow> rows_;
    // The row of each key, made when a key is first shown after a read.
    std::map<Variant, int> keyRows_;
    // Where and when rows_ were read.
    struct TRead {
        TDataSet* DataSet = nullptr;
        std::uint64_t Stamp = 0;
        std::string KeyField;
        std::string ListField;
        int ListFieldIndex = 0;
    };
    TRead read_;
    std::string keyField_;
    std::string listField_;
    int listFieldIndex_ = 0;
    Variant keyValue_;
    bool showing_ = false;
    bool reading_ = false;
};

// A combo box (drop-down list) over the rows of ListSource; choosing a row writes its KeyField
// value into DataField of DataSource.
class TDBLookupComboBox : public TCustomComboBox {
    TL_CLASS(TDBLookupComboBox, TCustomComboBox)
    explicit TDBLookupComboBox(TComponent* owner);

    TDataSource* GetDataSource() const { return lookup_.GetDataLink().GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return lookup_.GetDataLink().GetFieldName(); }
    void SetDataField(const std::string& value) { lookup_.GetDataLink().SetFieldName(value); }
    TDataSource* GetListSource() const { return lookup_.GetListSource(); }
    void SetListSource(TDataSource* value) { lookup_.SetListSource(value); }
    const std::string& GetKeyField() const { return lookup_.GetKeyField(); }
    void SetKeyField(const std::string& value) { lookup_.SetKeyField(value); }
    const std::string& GetListField() const { return lookup_.GetListField(); }
    void SetListField(const std::string& value) { lookup_.SetListField(value); }
    bool GetReadOnly() const { return lookup_.GetDataLink().GetReadOnly(); }
    void SetReadOnly(bool value) { lookup_.GetDataLink().SetReadOnly(value); }
    // The key of the shown row (Null when none).
    Variant GetKeyValue() const { return lookup_.GetKeyValue(); }
    void SetKeyValue(const Variant& value) { lookup_.SetKeyValue(value); }
    // Reads the list again.
    void RefreshList() { lookup_.Refresh(); }

    void Dispatch(TMessage& message) override;

protected:
    void Change() override;
    void DropDown() override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TLookupList lookup_;
};

// A list box over the rows of ListSource; without DataSource it only chooses KeyValue.
class TDBLookupListBox : public TCustomListBox {
    TL_CLASS(TDBLookupListBox, TCustomListBox)
    explicit TDBLookupListBox(TComponent* owner);

    TDataSource* GetDataSource() const { return lookup_.GetDataLink().GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return lookup_.GetDataLink().GetFieldName(); }
    void SetDataField(const std::string& value) { lookup_.GetDataLink().SetFieldName(value); }
    TDataSource* GetListSource() const { return lookup_.GetListSource(); }
    void SetListSource(TDataSource* value) { lookup_.SetListSource(value); }
    const std::string& GetKeyField() const { return lookup_.GetKeyField(); }
    void SetKeyField(const std::string& value) { lookup_.SetKeyField(value); }
    const std::string& GetListField() const { return lookup_.GetListField(); }
    void SetListField(const std::string& value) { lookup_.SetListField(value); }
    int GetListFieldIndex() const { return lookup_.GetListFieldIndex(); }
    void SetListFieldIndex(int value) { lookup_.SetListFieldIndex(value); }
    Variant GetKeyValue() const { return lookup_.GetKeyValue(); }
    void SetKeyValue(const Variant& value) { lookup_.SetKeyValue(value); }
    void RefreshList() { lookup_.Refresh(); }
    // The rows the list shows at once: its height follows.
    int GetRowCount() const;
    void SetRowCount(int value);

    TNotifyEvent OnKeyValueChange;
    void Dispatch(TMessage& message) override;

protected:
    void Click() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TLookupList lookup_;
};

// The lookup list that drops down under an editor: a lookup list box in a non-activating popup.
class TPopupDataList : public TDBLookupListBox {
    TL_CLASS(TPopupDataList, TDBLookupListBox)
    explicit TPopupDataList(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
};
