// The roster editor's preferences: the chart's snap interval, the two lines a slot shows and the length of
// a new slot.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TComboBox;
class TDateTimeSpin;
class TDRoster;
class TFormStorage;
class TLabel;
class TRoster;

// What the preferences accept: a whole number of minutes to snap to, and a default slot length of at least
// a minute; the values taken instead of stored ones outside these.
inline constexpr int MinSnapMinutes = 1;
inline constexpr int MaxSnapMinutes = 1440;
inline constexpr int DefaultSnapMinutes = 5;
inline constexpr TDateTime DefaultSlotLengthDays = 1.0 / 3;

class TMRosterEditPreferences : public TForm {
    TL_CLASS(TMRosterEditPreferences, TForm)
    explicit TMRosterEditPreferences(TComponent* owner);

    // Shows the chart's settings.
    void LoadFromChart(const TRoster* chart);
    // Writes the dialog's settings into the chart and repaints its slots; the data module's new slot rows
    // follow the default slot length.
    void ApplyToChart(TRoster* chart, TDRoster* dRoster) const;

    TLabel* lblMinutesSnapTo = nullptr;
    TComboBox* cmbMinutesSnapTo = nullptr;
    TLabel* lblMinutes = nullptr;
    TLabel* lblDisplay = nullptr;
    TLabel* lblDisplay1 = nullptr;
    TComboBox* cmbDisplay1 = nullptr;
    TLabel* lblDisplay2 = nullptr;
    TComboBox* cmbDisplay2 = nullptr;
    TLabel* lblDefaultSlotLength = nullptr;
    TDateTimeSpin* dtsDefaultSlotLength = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

private:
    // Refuses a snap text that is not a whole number from 1 to 1440 and a length under a minute; the
    // dialog then stays open.
    void btnOkClick();
    int SnapMinutes() const;
    TDateTime SlotLength() const;
};

// The roster editor's Preferences: the dialog owned by owner, loaded from the chart; OK applies it. The
// dialog is freed on every path. True on OK.
bool EditRosterPreferences(TComponent* owner, TDRoster* dRoster, TRoster* chart);
// Settings restored from the registry that the dialog would refuse fall back to the defaults: snap 5
// minutes, default slot length 8:00, lines of text the chart does not know to begin/end times and the
// alternate resource.
void KeepRosterPreferencesInRange(TRoster* chart);
