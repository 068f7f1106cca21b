// The date and time spin edit. The value is kept twice: as DateTime, and as its parts (year,
// month, ... am/pm), which typing and spinning change one at a time; parts that form no date
// show pink and leave DateTime at the last valid value until they do again.
#include "controls/DateTimeSpin.h"

#include "controls/Common.h"
#include "controls/QMCtrls.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

// Edits a date and time one part at a time. ParseFormat cuts the format into tokens, LayoutTokens
// gives each a rectangle and Paint draws them. Keys, arrow clicks and calendar picks go through
// UserChange, which asks Changing, applies the edit and then calls Change. Spinning and typing
// alter parts_; CommitParts checks them and, when they form a date, passes the value to
// SetDateTime, which fills the parts again through DecodeParts. DoEnter stores the value that
// RevertValue brings back.
const TEnumInfo& EnumInfoOf(TDTFormat) {
    static const TEnumInfo info("TDTFormat",
                                {"dtfShortDate", "dtfLongDate", "dtfShortTime", "dtfLongTime", "dtfCustom"});
    return info;
}

namespace {

constexpr int LeftMargin = 2;
constexpr int TopMargin = 2;
constexpr int InnerLeft = 2;
constexpr int InnerTop = 2;
// An arrow is five pixels wide at its base, which leaves one pixel before the text.
constexpr int SpinArrowWidth = 6;
constexpr TColor InvalidColor = 0xEEEEFF; // light pink (255, 238, 238)

// The order matters, because ParseFormat searches for the entries from first to last. A longer
// token must stand before the shorter ones it contains: with "mm" ahead of "mmm", a short month
// name would fall apart into "mm" and "m". The am/pm forms come first so that their "m" is not
// taken for a month.
const TDTToken tokenTable[] = {
    {"am/pm", dtkAmPm},      {"a/p", dtkAmPm},        {"ampm", dtkAmPm},     {"yyyy", dtkYear},
    {"yy", dtkYear},         {"mmmm", dtkMonth},      {"mmm", dtkMonth},     {"mm", dtkMonth},
    {"m", dtkMonth},         {"dddd", dtkDay},        {"ddd", dtkDay},       {"dd", dtkDay},
    {"d", dtkDay},           {"hh", dtkHour},         {"h", dtkHour},        {"hh ampm", dtkHour12},
    {"h ampm", dtkHour12},   {"nn", dtkMinute},       {"n", dtkMinute},      {"ss", dtkSecond},
    {"s", dtkSecond},        {"zzz", dtkMilliSecond}, {"z", dtkMilliSecond}, {"/", dtkDateSeparator},
    {":", dtkTimeSeparator},
};

const TPublished<TDateTimeSpin> spinProperties{
    {"BorderStyle", &TDateTimeSpin::GetBorderStyle, &TDateTimeSpin::SetBorderStyle},
    {"DateTime", &TDateTimeSpin::GetDateTime, &TDateTimeSpin::SetDateTime},
    {"DTCustomFormat", &TDateTimeSpin::GetDTCustomFormat, &TDateTimeSpin::SetDTCustomFormat},
    {"DTFormat", &TDateTimeSpin::GetDTFormat, &TDateTimeSpin::SetDTFormat},
    {"FocusToken", &TDateTimeSpin::GetFocusToken, &TDateTimeSpin::SetFocusToken},
    {"IsNull", &TDateTimeSpin::GetIsNull, &TDateTimeSpin::SetIsNull},
    {"ReadOnly", &TDateTimeSpin::GetReadOnly, &TDateTimeSpin::SetReadOnly},
};

// A locale date with a two-digit year could never hold a year the control accepts (1899 on):
// "yy" becomes "yyyy".
std::string WidenYear(const std::string& format) {
    std::string result;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '"') quoted = !quoted;
        // Quoted text is copied as it is, so a "y" inside a literal is not widened.
        if (quoted || (c != 'y' && c != 'Y')) {
            result += c;
            ++i;
            continue;
        }
        std::size_t run = i;
        while (run < format.size() && (format[run] == 'y' || format[run] == 'Y'))
            ++run;
        // A run of one or two becomes four, so "d.m.yy" gives "d.m.yyyy"; a longer run is kept.
        result += run - i <= 2 ? std::string("yyyy") : format.substr(i, run - i);
        i = run;
    }
    return result;
}

} // namespace

bool IsSpinnableKind(unsigned char kind) {
    // Relies on the date and time kinds being declared in one run from dtkYear to dtkMilliSecond.
    // Focus movement, mouse hits and typing use this test to pass over literals and separators.
    return (kind >= dtkYear && kind <= dtkMilliSecond) || kind == dtkAmPm;
}

TDTPopupWindow::TDTPopupWindow(TComponent* owner) : TCustomForm(owner) {
    // The size is provisional: ShowCalendar fits the window to the calendar it holds.
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 80, 40);
}

TDateTimeSpin::TDateTimeSpin(TComponent* owner) : TCustomControl(owner) {
    SetColor(clWhite);
    SetTabStop(true);
    // The parts start from the value, so that typing into an empty control starts from today.
    dateTime_ = Now();
    DecodeParts();
    // The button has to exist before ParseFormat runs, since that shows or hides it.
    calendarButton_ = new TqmSpeedButton(this);
    TBitmap glyph;
    LoadBitmapResource(glyph, "CALENDAR3D");
    calendarButton_->SetGlyph(&glyph);
    calendarButton_->SetParent(this);
    calendarButton_->OnClick = [this](TObject*) { ToggleCalendar(); };
    ParseFormat(FormatText());
    SetBounds(0, 0, 121, 21);
}

TDateTimeSpin::~TDateTimeSpin() = default;

std::string TDateTimeSpin::TimeFormatOf(const std::string& format) {
    // The token table reads "m" as month, so the minutes of a time format are rewritten: "h:mm:ss"
    // becomes "h:nn:ss" and "h:m" becomes "h:n". The "m" of "am/pm" follows neither pattern and
    // stays.
    std::string result = LowerCase(format);
    for (std::size_t at = result.find("mm"); at != std::string::npos; at = result.find("mm", at + 2))
        result.replace(at, 2, "nn");
    for (std::size_t at = result.find(":m"); at != std::string::npos; at = result.find(":m", at + 2))
        result.replace(at, 2, ":n");
    return result;
}

std::string TDateTimeSpin::FormatText() const {
    switch (format_) {
    case dtfShortDate:
        return WidenYear(FormatSettings.ShortDateFormat);
    case dtfLongDate:
        return WidenYear(FormatSettings.LongDateFormat);
    case dtfShortTime:
        return TimeFormatOf(FormatSettings.ShortTimeFormat);
    case dtfLongTime:
        return TimeFormatOf(FormatSettings.LongTimeFormat);
    default:
        // A custom format is used as written: its minutes must be "n", because "m" means month
        // here.
        return customFormat_;
    }
}

void TDateTimeSpin::ParseFormat(const std::string& format) {
    // Pieces of kind 0 are not classified yet.
    std::vector<TDTTokenData> pieces;
    auto piece = [&pieces](const std::string& text, unsigned char kind) {
        // Text that is empty, as before a quote at the very start, makes no piece, so no token is
        // without text.
        if (text.empty()) return;
        TDTTokenData data;
        data.Kind = kind;
        data.Text = text;
        pieces.push_back(data);
    };
    const std::string text = LowerCase(format);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('"', at);
        if (open == std::string::npos) {
            piece(text.substr(at), 0);
            break;
        }
        piece(text.substr(at, open - at), 0);
        // An unclosed quote makes the rest literal.
        const std::size_t close = text.find('"', open + 1);
        // Marked as literal at once, so the search below does not look for tokens inside quoted
        // text.
        piece(text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1),
              dtkLiteral);
        at = close == std::string::npos ? text.size() : close + 1;
    }
    // Each table entry splits the pieces that are still unclassified. For "h:nn am/pm" the first
    // entry leaves "h:nn " and "am/pm", then "h" leaves ":nn ", then "nn" leaves ":" and a blank.
    // The ":" is claimed by the last entry and the blank ends as a literal.
    for (const TDTToken& entry : tokenTable) {
        const std::string token = entry.Text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].Kind != 0) continue;
            const std::size_t found = pieces[i].Text.find(token);
            if (found == std::string::npos) continue;
            const std::string before = pieces[i].Text.substr(0, found);
            const std::string after = pieces[i].Text.substr(found + token.size());
            TDTTokenData split;
            split.Kind = entry.Kind;
            split.Text = token;
            if (before.empty()) {
                pieces[i] = split;
            } else {
                pieces[i].Text = before;
                // The index moves onto the new token, so the next turn of the loop looks at the
                // rest and finds a second occurrence.
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(++i), split);
            }
            if (!after.empty()) {
                TDTTokenData rest;
                rest.Kind = 0;
                rest.Text = after;
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i + 1), rest);
            }
        }
    }
    hasAmPm_ = false;
    bool hasDate = false;
    for (TDTTokenData& data : pieces) {
        if (data.Kind == 0) data.Kind = dtkLiteral;
        hasAmPm_ = hasAmPm_ || data.Kind == dtkAmPm;
        hasDate = hasDate || data.Kind == dtkYear || data.Kind == dtkMonth || data.Kind == dtkDay;
    }
    // This needs a second pass because the am/pm token may stand after the hour. The added " ampm"
    // makes FormatDateTime write the hour on the 12-hour clock; FormattedTokenText cuts the mark
    // off again.
    if (hasAmPm_)
        for (TDTTokenData& data : pieces)
            if (data.Kind == dtkHour) {
                data.Kind = dtkHour12;
                data.Text += " ampm";
            }
    tokens_ = std::move(pieces);
    // typed_ runs parallel to tokens_ and is indexed by the same token number, so both must change
    // size together.
    typed_.assign(tokens_.size(), false);
    if (focusToken_ >= GetTokenCount()) focusToken_ = -1;
    calendarButton_->SetVisible(hasDate);
    // The 12-hour value depends on hasAmPm_, which may just have changed.
    SyncHours(dtkHour);
}

std::string TDateTimeSpin::FormattedTokenText(const TDTTokenData& token) const {
    if (token.Kind == dtkLiteral) return token.Text;
    const std::string text = FormatDateTime(token.Text, dateTime_);
    // At 15:00 the token "h ampm" gives a text that starts with "3 ", which is trimmed to "3"; at
    // 10:00 the two characters are "10".
    if (token.Kind == dtkHour12) return Trim(text.substr(0, 2));
    return text;
}

std::string TDateTimeSpin::TypedTokenText(const TDTTokenData& token) const {
    const std::string& t = token.Text;
    // Works from the raw part, not from dateTime_, so half-typed input can be shown. An empty
    // result means the kind has no typed form, as with weekday names, separators and the am/pm
    // mark; LayoutTokens then measures the formatted text instead.
    const int part = parts_[token.Kind];
    auto digits = [part](bool two) { return Format(two ? "%.2d" : "%d", {part}); };
    switch (token.Kind) {
    case dtkYear:
        // After typing 2 and 0 a four-digit year reads "0020".
        return t == "yyyy" ? Format("%.4d", {part % 10000}) : Format("%.2d", {part % 100});
    case dtkMonth:
        if (t == "mmm" || t == "mmmm") {
            // A month outside 1 to 12, such as a typed 0, has no name, and the index below would
            // leave the table.
            if (part < 1 || part > 12) return "";
            return t == "mmm" ? FormatSettings.ShortMonthNames[static_cast<std::size_t>(part - 1)]
                              : FormatSettings.LongMonthNames[static_cast<std::size_t>(part - 1)];
        }
        return digits(t == "mm");
    case dtkDay:
        if (t == "ddd" || t == "dddd") return "";
        return digits(t == "dd");
    case dtkHour:
    case dtkHour12:
        return digits(t == "hh" || t == "hh ampm");
    case dtkMinute:
        return digits(t == "nn");
    case dtkSecond:
        return digits(t == "ss");
    case dtkMilliSecond:
        return t == "zzz" ? Format("%.3d", {part}) : digits(false);
    case dtkLiteral:
        return t;
    default:
        return "";
    }
}

void TDateTimeSpin::LayoutTokens() {
    if (!GetParent()) {
        // Without a parent the layout is only noted as due; Paint catches up on it.
        layoutPending_ = true;
        return;
    }
    layoutPending_ = false;
    int height = 0;
    TextWidthIn(GetFont(), "M", &height);
    int x = LeftMargin + InnerLeft;
    const int top = TopMargin + InnerTop;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        TDTTokenData& token = tokens_[i];
        const std::string typed = TypedTokenText(token);
        const std::string text = !valid_ && !typed.empty() ? typed : FormattedTokenText(token);
        token.Rect.Left = x + 1;
        token.Rect.Top = top;
        token.Rect.Bottom = top + height;
        // The width is the text, one pixel and, for a part that spins, the arrows. The first token
        // starts at 5; with a text 14 pixels wide it ends at 5 + 14 + 1 + 6 = 26, and the next
        // starts at 27.
        token.Rect.Right = token.Rect.Left + TextWidthIn(GetFont(), text) + 1 +
                           (IsSpinnableKind(token.Kind) ? SpinArrowWidth : 0);
        x = token.Rect.Right;
    }
}

void TDateTimeSpin::DecodeParts() {
    unsigned short year, month, day, hour, minute, second, millisecond;
    DecodeDate(dateTime_, year, month, day);
    DecodeTime(dateTime_, hour, minute, second, millisecond);
    parts_[dtkYear] = year;
    parts_[dtkMonth] = month;
    parts_[dtkDay] = day;
    parts_[dtkHour] = hour;
    parts_[dtkMinute] = minute;
    parts_[dtkSecond] = second;
    parts_[dtkMilliSecond] = millisecond;
    // The decoded hour is on the 24-hour clock; the 12-hour value and the am/pm half are derived
    // from it.
    SyncHours(dtkHour);
}

void TDateTimeSpin::SetDateTime(TDateTime value) {
    if (!IsValidDateTime(value)) {
        SetIsNull(true);
        return;
    }
    // An equal value returns before the parts are refilled. RevertValue gets past this test by
    // setting isNull_ first.
    if (value == dateTime_ && !isNull_) return;
    dateTime_ = value;
    isNull_ = false;
    DecodeParts();
    valid_ = true;
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::SetIsNull(bool value) {
    if (value == isNull_) return;
    // dateTime_ and the parts are kept behind the null state, so taking it back shows the former
    // value again.
    isNull_ = value;
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::SetDTFormat(TDTFormat value) {
    if (value == format_) return;
    format_ = value;
    ParseFormat(FormatText());
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::SetDTCustomFormat(const std::string& value) {
    if (value == customFormat_) return;
    customFormat_ = value;
    // The text is stored in any case, but the tokens follow it only while the custom format is
    // chosen.
    if (format_ != dtfCustom) return;
    ParseFormat(FormatText());
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TDateTimeSpin::SetFocusToken(int value) {
    if (value == focusToken_) return;
    focusToken_ = value;
    // With the flags cleared, the first digit typed into the newly focused part replaces its value
    // instead of being added to it.
    typed_.assign(tokens_.size(), false);
    if (!GetComponentState().Contains(csLoading)) Invalidate();
}

void TDateTimeSpin::FontChanged() {
    TCustomControl::FontChanged();
    // The rectangles come from measured text, so a new font makes the old ones wrong.
    LayoutTokens();
}

void TDateTimeSpin::Loaded() {
    TCustomControl::Loaded();
    LayoutTokens();
}

// ---------------------------------------------------------------------------------------------
// Parts

void TDateTimeSpin::SyncHours(unsigned char fromKind) {
    unsigned short& hour = parts_[dtkHour];
    unsigned short& hour12 = parts_[dtkHour12];
    unsigned short& pm = parts_[dtkAmPm];
    // fromKind names the value that was changed, and the others follow it. Hour 15 gives pm 1 and,
    // with an am/pm token, 3 on the 12-hour clock. Back from the 12-hour clock, 3 with pm 1 gives
    // 15, 12 with pm 1 stays 12, and 12 with pm 0 gives 0. A change of the am/pm half is passed as
    // dtkHour12 after the half has been set.
    if (fromKind == dtkHour) {
        pm = hour / 12;
        hour12 = hour <= 12 ? hour : hasAmPm_ && pm == 1 ? static_cast<unsigned short>(hour - 12) : hour;
    } else if (fromKind == dtkHour12) {
        if (pm == 0)
            hour = hour12 == 12 ? 0 : hour12;
        else
            hour = hour12 == 12 ? 12 : static_cast<unsigned short>(hour12 + (hasAmPm_ ? 12 : 0));
    }
}

void TDateTimeSpin::NormalizeParts() {
    unsigned short* p = parts_;
    if (p[dtkYear] > 3000) p[dtkYear] %= 1000;
    // A part that typing has pushed over its limit keeps its last digit, as if typing had begun
    // again: 1 then 5 in the month makes 15, which becomes 5.
    if (p[dtkMonth] > 12) p[dtkMonth] %= 10;
    if (p[dtkDay] > 31) p[dtkDay] %= 10;
    if (p[dtkMinute] > 59) p[dtkMinute] %= 10;
    if (p[dtkSecond] > 59) p[dtkSecond] %= 10;
    // The hour is brought below 24 before SyncHours divides it by 12, so the half comes out as 0
    // or 1.
    if (p[dtkHour] > 23) {
        p[dtkHour] %= 10;
        SyncHours(dtkHour);
    }
    if (p[dtkHour12] > 12) {
        p[dtkHour12] %= 10;
        if (p[dtkAmPm] == 0) SyncHours(dtkHour12);
    }
    if (p[dtkMilliSecond] > 999) p[dtkMilliSecond] %= 100;
}

void TDateTimeSpin::CommitParts() {
    const int year = parts_[dtkYear], month = parts_[dtkMonth], day = parts_[dtkDay];
    // The month's length is asked for only after year and month have passed their own tests.
    // Typing 2024 passes through 2, 20 and 202, which are no accepted years, so the control stays
    // invalid until the fourth digit. Day 31 is likewise refused once the month is 2.
    const bool valid = year >= 1899 && year <= 3000 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInAMonth(year, month) && parts_[dtkHour] <= 23 && parts_[dtkMinute] <= 59 &&
                       parts_[dtkSecond] <= 59 && parts_[dtkMilliSecond] <= 999;
    if (valid != valid_) {
        // Set here and not left to SetDateTime, which returns early when the parts are back at the
        // stored value.
        valid_ = valid;
        Invalidate();
    }
    if (valid)
        SetDateTime(EncodeDate(year, month, day) + EncodeTime(parts_[dtkHour], parts_[dtkMinute],
                                                              parts_[dtkSecond], parts_[dtkMilliSecond]));
}

bool TDateTimeSpin::CanSpin(int token, int step) const {
    if (token < 0 || token >= GetTokenCount()) return false;
    const unsigned char kind = tokens_[static_cast<std::size_t>(token)].Kind;
    int part = parts_[kind];
    // On the 12-hour clock 12 counts as 0, so the hours run 12, 1, 2 up to 11. A step up from 11
    // gives 12 and a step down from 12 gives -1, and both are refused.
    if (kind == dtkHour12 && part == 12) part = 0;
    const int result = part + step;
    switch (kind) {
    case dtkYear:
        // Spinning stops at 2049, though CommitParts takes typed years up to 3000.
        return result >= 1899 && result <= 2049;
    case dtkMonth:
        return result >= 1 && result <= 12;
    case dtkDay: {
        unsigned short year, month, day;
        // The limit comes from the month of the last valid value, not from the parts being edited.
        DecodeDate(dateTime_, year, month, day);
        return result >= 1 && result <= DaysInAMonth(year, month);
    }
    case dtkHour:
        return result >= 0 && result <= 23;
    case dtkHour12:
        return result >= 0 && result <= 11;
    case dtkMinute:
    case dtkSecond:
        return result >= 0 && result <= 59;
    case dtkMilliSecond:
        return result >= 0 && result <= 999;
    case dtkAmPm:
        return result >= 0 && result <= 1;
    default:
        return true;
    }
}

void TDateTimeSpin::SpinToken(int token, int step) {
    // A step past a limit is dropped: parts neither wrap round nor carry, so minute 59 does not
    // move the hour.
    if (token < 0 || token >= GetTokenCount() || step == 0 || !CanSpin(token, step)) return;
    const unsigned char kind = tokens_[static_cast<std::size_t>(token)].Kind;
    if (kind == dtkAmPm) {
        parts_[dtkAmPm] = step < 0 ? 0 : 1;
        SyncHours(dtkHour12);
    } else {
        int part = parts_[kind];
        if (kind == dtkHour12 && part == 12) part = 0;
        part += step;
        // Zero is written back as 12: one step down from 1 pm gives 0, stored as 12, and SyncHours
        // turns that into hour 12.
        if (kind == dtkHour12 && part == 0) part = 12;
        parts_[kind] = static_cast<unsigned short>(part);
    }
    // CommitParts reads only the 24-hour value, so a spun 12-hour part must be carried over first.
    if (kind == dtkHour || kind == dtkHour12) SyncHours(kind);
    CommitParts();
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::TypeDigit(int digit) {
    if (focusToken_ < 0 || focusToken_ >= GetTokenCount()) return;
    const unsigned char kind = tokens_[static_cast<std::size_t>(focusToken_)].Kind;
    if (!IsSpinnableKind(kind) || kind == dtkAmPm) return;
    int part = parts_[kind];
    // The first digit after a focus change replaces the part; later ones shift it left. In the
    // month, 1 then 2 gives 12. A year keeps its last three digits, so 2024 followed by 5 gives 24
    // * 10 + 5 = 245.
    if (!typed_[static_cast<std::size_t>(focusToken_)]) {
        part = digit;
        typed_[static_cast<std::size_t>(focusToken_)] = true;
    } else if (kind == dtkYear) {
        part = part % 1000 * 10 + digit;
    } else if (kind == dtkMilliSecond) {
        part = part % 100 * 10 + digit;
    } else {
        part = part % 10 * 10 + digit;
    }
    parts_[kind] = static_cast<unsigned short>(part);
    // The overflow is cut before the hours are synchronised, so that the 24-hour value is worked
    // out from a legal 12-hour one: a typed 3 with pm gives 15.
    NormalizeParts();
    if (kind == dtkHour12) SyncHours(dtkHour12);
    CommitParts();
    LayoutTokens();
    Invalidate();
}

void TDateTimeSpin::PriorToken() {
    // When no earlier part can be spun, the focus stays where it is.
    for (int i = std::min(focusToken_, GetTokenCount()) - 1; i >= 0; --i)
        if (IsSpinnableKind(tokens_[static_cast<std::size_t>(i)].Kind)) {
            SetFocusToken(i);
            return;
        }
}

void TDateTimeSpin::NextToken() {
    for (int i = focusToken_ + 1; i < GetTokenCount(); ++i)
        if (IsSpinnableKind(tokens_[static_cast<std::size_t>(i)].Kind)) {
            SetFocusToken(i);
            return;
        }
}

void TDateTimeSpin::RevertValue() {
    // Forced: the value comes back even when it is the one stored.
    isNull_ = true;
    SetDateTime(enteredValue_);
    // SetDateTime has just cleared the null state, so the one held on entry is put back after it.
    SetIsNull(enteredNull_);
}

// ---------------------------------------------------------------------------------------------
// Input

bool TDateTimeSpin::Changing() {
    // The base control refuses nothing. An override that returns false stops the edit before any
    // part is touched.
    return true;
}

void TDateTimeSpin::Change() {
    if (OnChange) OnChange(this);
}

template <class Apply> void TDateTimeSpin::UserChange(Apply apply) {
    // Change follows every permitted edit, even one that left the value alone, such as a spin at
    // its limit. Calls to SetDateTime from code do not come this way and raise no OnChange.
    if (!Changing()) return;
    apply();
    Change();
}

void TDateTimeSpin::KeyDown(WORD& key, TShiftState shift) {
    switch (key) {
    case VK_LEFT:
    case VK_BACK:
        PriorToken();
        key = 0;
        break;
    case VK_RIGHT:
        NextToken();
        key = 0;
        break;
    case VK_UP:
    case VK_DOWN: {
        const int step = key == VK_UP ? 1 : -1;
        UserChange([this, step] { SpinToken(focusToken_, step); });
        key = 0;
        break;
    }
    case VK_INSERT:
        UserChange([this] { SetDateTime(Now()); });
        key = 0;
        break;
    case VK_DELETE:
        // A toggle: a second press brings the former value back, since SetIsNull keeps it.
        UserChange([this] { SetIsNull(!isNull_); });
        key = 0;
        break;
    case VK_ESCAPE:
        UserChange([this] { RevertValue(); }); // the key goes on to the form
        break;
    default:
        break;
    }
    // Keys handled above were set to 0 and do not reach the base.
    if (key != 0) TCustomControl::KeyDown(key, shift);
}

void TDateTimeSpin::KeyPress(char& key) {
    if (key == '*') {
        UserChange([this] { SetDateTime(Now()); });
        key = 0;
    } else if (key == '-' || key == '.' || key == '/' || key == ':' || key == '\\') {
        // A typed separator ends the part, so 12/05/2024 can be entered straight through.
        NextToken();
        key = 0;
    } else if (key >= '0' && key <= '9') {
        const int digit = key - '0';
        UserChange([this, digit] { TypeDigit(digit); });
        key = 0;
    } else if (key == 'a' || key == 'A' || key == 'p' || key == 'P') {
        // Only a format with an am/pm token has a half of the day to choose.
        const unsigned short pm = key == 'p' || key == 'P' ? 1 : 0;
        if (hasAmPm_ && parts_[dtkAmPm] != pm)
            UserChange([this, pm] {
                // The half is set first because SyncHours reads it: with 3 on the 12-hour clock,
                // going from am to pm moves the hour from 3 to 15.
                parts_[dtkAmPm] = pm;
                SyncHours(dtkHour12);
                NormalizeParts();
                CommitParts();
                LayoutTokens();
                Invalidate();
            });
        // The letter is consumed even when the format has no am/pm token or the half is already
        // the chosen one.
        key = 0;
    }
    if (key != 0) TCustomControl::KeyPress(key);
}

int TDateTimeSpin::TokenAt(int x, int y) const {
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < GetTokenCount(); ++i) {
        const TDTTokenData& token = tokens_[static_cast<std::size_t>(i)];
        if (!IsSpinnableKind(token.Kind)) continue;
        const TRect& r = token.Rect;
        const long dx =
            x >= r.Left && x <= r.Right ? 0 : std::min(std::abs(x - r.Left), std::abs(x - r.Right));
        const long dy =
            y >= r.Top && y <= r.Bottom ? 0 : std::min(std::abs(y - r.Top), std::abs(y - r.Bottom));
        // Comparing squared distances needs no root. A click beside the parts thus picks the
        // nearest one, and -1 comes back only when no part can be spun.
        const long distance = dx * dx + dy * dy;
        if (distance == 0 || best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int TDateTimeSpin::SpinArrowAt(int token, int x, int y) const {
    if (token < 0 || token >= GetTokenCount()) return 0;
    const TRect& r = tokens_[static_cast<std::size_t>(token)].Rect;
    if (x < r.Left || x > r.Left + SpinArrowWidth) return 0;
    // The upper half steps up and the lower half down, with the middle row counted as up: between
    // 4 and 18 the middle is 11, so 11 gives 1 and 12 gives -1.
    const int middle = (r.Top + r.Bottom) / 2;
    if (y >= r.Top && y <= middle) return 1;
    if (y >= middle && y <= r.Bottom) return -1;
    return 0;
}

void TDateTimeSpin::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    HideCalendar();
    // Focus comes before the token is chosen, because DoEnter may select the first token and also
    // stores the value to go back to.
    if (CanFocus()) SetFocus();
    SetFocusToken(TokenAt(x, y));
    if (const int arrow = SpinArrowAt(focusToken_, x, y); arrow != 0)
        UserChange([this, arrow] { SpinToken(focusToken_, arrow); });
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDateTimeSpin::DoEnter() {
    if (focusToken_ < 0 || focusToken_ >= GetTokenCount()) SetFocusToken(tokens_.empty() ? -1 : 0);
    // Escape, or leaving with invalid parts, returns to this pair.
    enteredValue_ = dateTime_;
    enteredNull_ = isNull_;
    TCustomControl::DoEnter();
}

void TDateTimeSpin::DoExit() {
    ReleasePopup();
    // The way back does not call Change, so a derived control that stores the value must write it
    // itself after this exit.
    if (!valid_) RevertValue();
    SetFocusToken(-1);
    TCustomControl::DoExit();
}

void TDateTimeSpin::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Without this the dialog's keyboard handling would take the arrow keys for moving between
        // controls.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case CM_CANCELMODE: {
        // Another control's press puts the calendar away; the spin's own parts do not.
        auto* sender = reinterpret_cast<TControl*>(message.LParam);
        bool own = sender == this || sender == calendarButton_;
        // A press on anything inside the calendar meets popup_ on the way up through the parents.
        // A null sender counts as outside.
        for (TControl* control = sender; control && !own; control = control->GetParent())
            own = control == popup_;
        if (!own) HideCalendar();
        break;
    }
    default:
        break;
    }
    TCustomControl::Dispatch(message);
}

void TDateTimeSpin::Resize() {
    const int height = GetClientHeight() - 2 * TopMargin;
    // The button is a square at the right edge: a client area of 121 by 21 gives a side of 17 and
    // a left edge of 102.
    calendarButton_->SetBounds(GetClientWidth() - height - LeftMargin, TopMargin, height, height);
    TCustomControl::Resize();
}

// ---------------------------------------------------------------------------------------------
// Calendar

void TDateTimeSpin::ShowCalendar() {
    // The window is built on first use and kept for later openings until ReleasePopup lets it go.
    if (!popup_) {
        popup_ = new TDTPopupWindow(this);
        calendar_ = new TCalendar3D(popup_);
        calendar_->SetBounds(0, 0, 220, 170);
        calendar_->SetParent(popup_);
        popup_->SetClientWidth(calendar_->GetWidth());
        popup_->SetClientHeight(calendar_->GetHeight());
        calendar_->OnCancel = [this](TObject*) { HideCalendar(); };
        calendar_->OnClear = [this](TObject*) {
            UserChange([this] { SetIsNull(true); });
            HideCalendar();
        };
        calendar_->OnDateChanged = [this](TObject*) {
            // A picked day replaces only the date: 45000.75 with day 45010 picked becomes
            // 45010.75, still 18:00.
            const TDateTime time = std::fabs(dateTime_ - std::trunc(dateTime_));
            const TDateTime date = std::trunc(calendar_->GetDateTime());
            UserChange([this, date, time] { SetDateTime(date + time); });
            HideCalendar();
        };
    }
    const TPoint corner = ClientToScreen(Point(0, GetHeight()));
    const int width = popup_->GetWidth(), height = popup_->GetHeight();
    // Keeps the window on the screen sideways: with a screen 1920 wide and a window of 220, a
    // corner at 1800 moves to 1700.
    const int x = std::max(0, std::min(corner.X, GetSystemMetrics(SM_CXSCREEN) - width));
    int y = corner.Y;
    // With no room below, the window goes above the control. On a screen 1080 high, a bottom edge
    // at 1000 leaves too little for 170, so a control 21 high gives 1000 - 21 - 170 = 809.
    if (GetSystemMetrics(SM_CYSCREEN) - height < y) y = y - GetHeight() - height;
    calendar_->SetDateTime(dateTime_);
    calendar_->SetIsNull(isNull_);
    popup_->ShowPopup(x, y);
}

void TDateTimeSpin::HideCalendar() {
    if (popup_ && popup_->GetVisible()) popup_->Hide();
}

void TDateTimeSpin::ToggleCalendar() {
    if (CanFocus()) SetFocus();
    if (popup_ && popup_->GetVisible())
        HideCalendar();
    else
        ShowCalendar();
}

void TDateTimeSpin::ReleasePopup() {
    if (!popup_) return;
    // The focus may leave inside one of the calendar's own handlers: free it after them.
    popup_->Hide();
    popup_->Release();
    // Cleared at once, so a calendar handler that still calls HideCalendar finds nothing to hide,
    // and the next ShowCalendar builds a new window.
    popup_ = nullptr;
    calendar_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TDateTimeSpin::DrawSpinArrow(TCanvas* canvas, int x, int y, int direction) {
    // The rows are 5, 3 and 1 pixels wide, drawn upwards from the base for direction -1 and
    // downwards for 1.
    for (int row = 0; row < 3; ++row)
        for (int column = x + row; column <= x + 4 - row; ++column)
            canvas->SetPixels(column, y + row * direction, clSilver);
}

void TDateTimeSpin::PaintToken(TCanvas* canvas, int index) {
    const TDTTokenData& token = tokens_[static_cast<std::size_t>(index)];
    const TRect& r = token.Rect;
    int textLeft = r.Left;
    if (IsSpinnableKind(token.Kind)) {
        // Between 4 and 18 this gives 10: the upper arrow fills rows 10 to 8, the lower one 12 to
        // 14, and row 11 between them is the middle used by SpinArrowAt.
        const int y = (r.Top + r.Bottom - 2) / 2;
        DrawSpinArrow(canvas, r.Left, y, -1);
        DrawSpinArrow(canvas, r.Left, y + 2, 1);
        textLeft += SpinArrowWidth;
    }
    const TRect textRect = Rect(textLeft, r.Top, r.Right, r.Bottom);
    if (index == focusToken_) {
        canvas->GetBrush()->SetColor(valid_ ? clHighlight : clRed);
        canvas->FillRect(textRect);
        canvas->GetFont()->SetColor(valid_ ? clHighlightText : clWhite);
    } else {
        canvas->GetFont()->SetColor(!valid_ ? clMaroon : GetEnabled() ? clWindowText : clGrayText);
    }
    // A null value still shows its arrows and the focus block, just no text.
    if (isNull_) return;
    const std::string text = valid_ ? FormattedTokenText(token) : TypedTokenText(token);
    // The clear brush keeps the text from painting its own background over the highlight.
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->TextOut(textLeft, r.Top, text);
}

void TDateTimeSpin::PaintBorder(TCanvas* canvas) {
    TRect rect = GetClientRect();
    FrameEdge(canvas, rect, clGray, clWhite);
    FrameEdge(canvas, rect, clBlack, clSilver);
}

void TDateTimeSpin::Paint() {
    if (layoutPending_) LayoutTokens();
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetColor(valid_ ? GetColor() : InvalidColor);
    canvas->FillRect(GetClientRect());
    for (int i = 0; i < GetTokenCount(); ++i)
        PaintToken(canvas, i);
    // Drawn last, so that tokens reaching the edge do not cover the border.
    if (borderStyle_ == bsSingle) PaintBorder(canvas);
}
