// The supporting edit controls on one form, for the demo program and the screenshots: speed
// buttons in each look, the file and folder edits, date and time spin edits.
#pragma once

#include "controls/DateTimeSpin.h"
#include "controls/QMCtrls.h"
#include "controls/ToolEdit.h"
#include "platform/forms/Forms.h"

struct TEditDemo {
    TqmSpeedButton* Up = nullptr;
    TqmSpeedButton* Held = nullptr; // pressed by the screenshot while it is taken
    TqmSpeedButton* Exclusive = nullptr;
    TqmSpeedButton* Disabled = nullptr;
    TqmSpeedButton* FlatInactive = nullptr;
    TqmSpeedButton* FlatHot = nullptr;
    TqmSpeedButton* WithMenu = nullptr;
    TFilenameEdit* FileEdit = nullptr;
    TDirectoryEdit* FolderEdit = nullptr;
    TDateTimeSpin* Date = nullptr;
    TDateTimeSpin* Time = nullptr;  // a 12-hour time
    TDateTimeSpin* Empty = nullptr; // a date without a value
};

// Puts the controls on form (about 540 x 460 pixels).
TEditDemo FillEditDemo(TForm* form);
