// The date and time spin edit bound to a date, time or date-time field: it shows the field and
// writes every change the user makes into it at once.
#pragma once

#include "controls/DateTimeSpin.h"

#include <memory>

class TDataSource;
class TField;
class TFieldDataLink;

class TDBDateTimeSpin : public TDateTimeSpin {
    TL_CLASS(TDBDateTimeSpin, TDateTimeSpin)
    explicit TDBDateTimeSpin(TComponent* owner);
    ~TDBDateTimeSpin() override;

    TDataSource* GetDataSource() const;
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const;
    void SetDataField(const std::string& value);
    // The link's read-only flag; the spin edit's own flag follows the link's editing state.
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    TField* GetField() const;
    TFieldDataLink* GetDataLink() const { return dataLink_.get(); }

    void Dispatch(TMessage& message) override;

protected:
    // A change the dataset refuses (read-only, no edit state) is not made.
    bool Changing() override;
    void Change() override;
    void DoExit() override;
    void Notification(TComponent* component, TOperation operation) override;
    void FieldChanged();
    void EditingChanged();
    void WriteField();

private:
    std::unique_ptr<TFieldDataLink> dataLink_;
};
