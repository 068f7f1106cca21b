// The date and time spin edit: one date-time value shown as tokens cut from a date or time
// format, edited token by token by typing digits, by the arrow keys, by small spin arrows in
// front of each token, and (for a format with date tokens) in a pop-up month calendar.
#pragma once

#include "controls/Calendar3D.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <string>
#include <vector>

class TqmSpeedButton;

enum TDTFormat { dtfShortDate, dtfLongDate, dtfShortTime, dtfLongTime, dtfCustom };
const TEnumInfo& EnumInfoOf(TDTFormat);

// Token kinds: what part of the value a token shows.
enum : unsigned char {
    dtkLiteral = 1,
    dtkYear = 2,
    dtkMonth = 3,
    dtkDay = 4,
    dtkHour = 5,   // 24-hour clock
    dtkHour12 = 6, // 12-hour clock, in a format with an am/pm token
    dtkMinute = 7,
    dtkSecond = 8,
    dtkMilliSecond = 9,
    dtkDateSeparator = 10,
    dtkTimeSeparator = 11,
    dtkAmPm = 12
};

struct TDTToken {
    const char* Text;
    unsigned char Kind;
};

struct TDTTokenData {
    unsigned char Kind = dtkLiteral;
    std::string Text; // lower case
    TRect Rect;       // client pixels
};

bool IsSpinnableKind(unsigned char kind);

// The pop-up that holds the calendar: shown without taking the activation or the focus.
class TDTPopupWindow : public TCustomForm {
    TL_CLASS(TDTPopupWindow, TCustomForm)
    explicit TDTPopupWindow(TComponent* owner);
};

class TDateTimeSpin : public TCustomControl {
    TL_CLASS(TDateTimeSpin, TCustomControl)
    explicit TDateTimeSpin(TComponent* owner);
    ~TDateTimeSpin() override;

    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TDateTime GetDateTime() const { return dateTime_; }
    // NaN, infinity and dates outside years 1 to 9999 make the control empty.
    void SetDateTime(TDateTime value);
    const std::string& GetDTCustomFormat() const { return customFormat_; }
    void SetDTCustomFormat(const std::string& value);
    TDTFormat GetDTFormat() const { return format_; }
    void SetDTFormat(TDTFormat value);
    int GetFocusToken() const { return focusToken_; }
    void SetFocusToken(int value);
    bool GetIsNull() const { return isNull_; }
    void SetIsNull(bool value);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    TNotifyEvent OnChange;

    // Minutes never read as months in a time format: "mm" becomes "nn", ":m" becomes ":n".
    static std::string TimeFormatOf(const std::string& format);

    int GetTokenCount() const { return static_cast<int>(tokens_.size()); }
    const TDTTokenData& GetToken(int index) const { return tokens_[static_cast<std::size_t>(index)]; }
    // Whether the parts form a date and time (false shows pink).
    bool GetValid() const { return valid_; }
    unsigned short GetPart(unsigned char kind) const { return parts_[kind]; }
    bool HasAmPm() const { return hasAmPm_; }
    TqmSpeedButton* GetCalendarButton() const { return calendarButton_; }
    TDTPopupWindow* GetPopup() const { return popup_; }
    TCalendar3D* GetCalendar() const { return calendar_; }

    void ParseFormat(const std::string& format);
    void LayoutTokens();
    // The spinnable token nearest to a client point; -1 for none.
    int TokenAt(int x, int y) const;
    // +1 on the upper arrow of the token, -1 on the lower, 0 elsewhere.
    int SpinArrowAt(int token, int x, int y) const;
    void SpinToken(int token, int step);
    bool CanSpin(int token, int step) const;
    void TypeDigit(int digit);
    void NormalizeParts();
    void CommitParts();
    void SyncHours(unsigned char fromKind);
    void PriorToken();
    void NextToken();
    // Back to the value and empty state held when the control got the focus.
    void RevertValue();

    void ShowCalendar();
    void HideCalendar();
    void ToggleCalendar();

    void Dispatch(TMessage& message) override;

protected:
    // Called before each change the user makes; false refuses the change.
    virtual bool Changing();
    // Called after each change the user makes; fires OnChange.
    virtual void Change();

    void Paint() override;
    void Resize() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void EnabledChanged() override { Invalidate(); }
    void FontChanged() override;
    void Loaded() override;

private:
    std::string FormatText() const;
    std::string FormattedTokenText(const TDTTokenData& token) const;
    std::string TypedTokenText(const TDTTokenData& token) const;
    void PaintToken(TCanvas* canvas, int index);
    void DrawSpinArrow(TCanvas* canvas, int x, int y, int direction);
    void PaintBorder(TCanvas* canvas);
    void DecodeParts();
    void ReleasePopup();
    // A user's change: refused by Changing, or made and told by Change.
    template <class Apply> void UserChange(Apply apply);

    TFormBorderStyle borderStyle_ = bsSingle;
    TDateTime dateTime_ = 0;
    std::string customFormat_;
    TDTFormat format_ = dtfShortDate;
    int focusToken_ = -1;
    bool isNull_ = true;
    bool readOnly_ = false;
    std::vector<TDTTokenData> tokens_;
    std::vector<bool> typed_;
    unsigned short parts_[13] = {};
    bool valid_ = true;
    TDateTime enteredValue_ = 0;
    bool enteredNull_ = true;
    bool hasAmPm_ = false;
    bool layoutPending_ = false;
    TqmSpeedButton* calendarButton_ = nullptr;
    TDTPopupWindow* popup_ = nullptr;
    TCalendar3D* calendar_ = nullptr;
};
