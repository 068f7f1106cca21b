// Data-aware combo boxes: TCustomDBComboBox shows its field's text through ComboValue and
// ShowComboValue, TqmDBComboBox can store a code from Values while showing the Items entry at the
// same position ("2" shows "Daily", choosing "Hourly" stores "1").
#pragma once

#include "platform/dbctrls/DBCtrls.h"

#include <memory>

class TCustomDBComboBox : public TDBComboBox {
    TL_CLASS(TCustomDBComboBox, TDBComboBox)
    explicit TCustomDBComboBox(TComponent* owner);

protected:
    // While the dataset refuses editing, the arrow keys cannot move the selection either.
    void KeyDown(WORD& key, TShiftState shift) override;
    // A printable character the field does not take is refused with a beep.
    void KeyPress(char& key) override;
    void DoExit() override;
};

class TqmDBComboBox : public TCustomDBComboBox {
    TL_CLASS(TqmDBComboBox, TCustomDBComboBox)
    explicit TqmDBComboBox(TComponent* owner);
    ~TqmDBComboBox() override;

    TStrings* GetValues() const { return values_.get(); }
    void SetValues(TStrings* value);
    void SetItems(TStrings* value);
    bool GetEnableValues() const { return enableValues_; }
    void SetEnableValues(bool value);
    // While EnableValues, drop-down and simple become a drop-down list.
    void SetStyle(TComboBoxStyle value);

    std::string ComboValue() const override;
    void ShowComboValue(const std::string& value) override;

private:
    void FieldChanged();
    std::unique_ptr<TStringList> values_;
    bool enableValues_ = false;
};
