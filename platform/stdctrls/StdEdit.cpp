// Edits and memos over Qt's line and plain-text edits: text, selection, and the memo's lines.
#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/StdCtrlsPrivate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <algorithm>
#include <cctype>

using namespace StdCtrlsSupport;

namespace {

// Single-line and multi-line edits whose text lives in the TEditWindow held by edit_, not in the
// control. Text, styles, fonts, colours and default message handling are passed on to it, and its
// change callback comes back through Change to OnChange. The memo adds wrap, scroll bar and
// alignment settings, kept in fields and pushed to the Qt widget by ApplyToNative, and shows its
// text as a string list that stores nothing itself.
const TPublished<TCustomEdit> editProperties{
    {"Text", &TCustomEdit::GetText, &TCustomEdit::SetText},
    {"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength},
    {"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly},
    {"PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar},
    {"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase},
    {"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect},
    {"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle},
};
const TPublished<TCustomMemo> memoProperties{
    {"Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines},
    {"WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap},
    {"ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars},
    {"WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns},
    {"WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Edits

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner), edit_(std::make_unique<TEditWindow>(this)) {
    edit_->OnChange = [this] { Change(); };
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    edit_->AddStyles(params);
}

// ApplyToNative has to follow CreateWidget: the memo's version looks the widget up through the
// edit window and returns if there is none. Settings changed before the window existed reach the
// widget here.
QWidget* TCustomEdit::CreateNativeWidget(QWidget* host) {
    QWidget* widget = edit_->CreateWidget(host);
    ApplyToNative();
    return widget;
}

void TCustomEdit::DestroyWnd() {
    edit_->DestroyWidget();
    TWinControl::DestroyWnd();
}

std::string TCustomEdit::GetTextValue() const {
    return edit_->GetText();
}

void TCustomEdit::SetTextValue(const std::string& value) {
    edit_->SetText(value);
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::Clear() {
    SetText("");
}

void TCustomEdit::ClearSelection() {
    SetSelText("");
}

// The clipboard and undo calls travel as messages, so they take the same path as the system's own
// WM_COPY and the like, down to DefaultHandler if nothing handles them earlier.
void TCustomEdit::CopyToClipboard() {
    Perform(WM_COPY);
}

void TCustomEdit::CutToClipboard() {
    Perform(WM_CUT);
}

void TCustomEdit::PasteFromClipboard() {
    Perform(WM_PASTE);
}

void TCustomEdit::Undo() {
    Perform(WM_UNDO);
}

void TCustomEdit::DoEnter() {
    // Selecting comes before the inherited DoEnter, so a selection made by an enter handler is not
    // overwritten.
    if (autoSelect_ && !IsMultiLine() && edit_->GetWidget()) edit_->SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    // Converted after the inherited KeyPress, so a character that a handler substitutes gets the
    // edit's case too.
    key = edit_->ConvertCase(key);
}

void TCustomEdit::FontChanged() {
    edit_->ApplyFont();
    TWinControl::FontChanged();
}

void TCustomEdit::ColorChanged() {
    edit_->ApplyColor();
    TWinControl::ColorChanged();
}

void TCustomEdit::DefaultHandler(TMessage& message) {
    if (!edit_->DefaultHandler(message)) TWinControl::DefaultHandler(message);
}

// The memo's lines as a view of its text: each read splits the whole text and each change writes
// the whole text back. Code that goes through many lines does better to take the text once than to
// ask for each index.
class TCustomMemo::TMemoStrings : public TStrings {
    TL_CLASS(TMemoStrings, TStrings)
    explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
    int GetCount() const override { return static_cast<int>(Lines().size()); }
    std::string GetStrings(int index) const override {
        const auto lines = Lines();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            Error("List index out of bounds (%d)", index);
        return lines[static_cast<std::size_t>(index)];
    }
    void Insert(int index, const std::string& text) override {
        auto lines = Lines();
        // An index equal to the line count is allowed here, unlike in Delete, and appends.
        if (index < 0 || index > static_cast<int>(lines.size()))
            Error("List index out of bounds (%d)", index);
        lines.insert(lines.begin() + index, text);
        Store(lines);
    }
    void Delete(int index) override {
        auto lines = Lines();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            Error("List index out of bounds (%d)", index);
        lines.erase(lines.begin() + index);
        Store(lines);
    }
    void Clear() override { memo_->SetText(""); }
    // Text that is not empty gets a closing line break, which SetText takes off again, so "a\r\nb"
    // goes out as "a\r\nb\r\n" and comes back unchanged.
    std::string GetText() const override {
        return memo_->GetText() + (memo_->GetText().empty() ? "" : "\r\n");
    }
    void SetText(std::string_view text) override {
        // Just one break is dropped: "a\r\n\r\n" becomes "a\r\n". The pair is tested first, since
        // testing for "\n" first would leave a stray "\r".
        std::string value(text);
        // A last line break adds no empty line.
        if (value.ends_with("\r\n"))
            value.resize(value.size() - 2);
        else if (value.ends_with("\n") || value.ends_with("\r"))
            value.pop_back();
        memo_->SetText(value);
    }

private:
    std::vector<std::string> Lines() const {
        const QString text = FromCrLf(memo_->GetText());
        std::vector<std::string> lines;
        // Splitting an empty string would give one empty line, whereas an empty memo has none.
        // Elsewhere empty lines count: "a\r\n\r\nb" gives "a", "" and "b".
        if (text.isEmpty()) return lines;
        for (const QString& line : text.split('\n'))
            lines.push_back(line.toStdString());
        return lines;
    }
    void Store(const std::vector<std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\r\n" : "") + lines[i];
        memo_->SetText(text);
    }
    TCustomMemo* memo_;
};

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
    SetMultiLine(true);
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::GetLines() const {
    return lines_.get();
}

void TCustomMemo::SetLines(TStrings* value) {
    lines_->Assign(value);
}

void TCustomMemo::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    ApplyToNative();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    ApplyToNative();
}

void TCustomMemo::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    ApplyToNative();
}

// Does nothing until the widget exists. The setters can therefore call it at any time, and
// wordWrap_ keeps its value while a horizontal bar overrides it.
void TCustomMemo::ApplyToNative() {
    auto* plain = qobject_cast<QPlainTextEdit*>(EditWindow().GetWidget());
    if (!plain) return;
    // A horizontal scroll bar turns word wrapping off, as on the system.
    const bool wrap = wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    plain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    plain->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    plain->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Read after the wrap mode is set and written back whole, so only the alignment changes and
    // the document's other text options stay.
    QTextOption option = plain->document()->defaultTextOption();
    option.setAlignment(alignment_ == taCenter         ? Qt::AlignHCenter
                        : alignment_ == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft);
    plain->document()->setDefaultTextOption(option);
}

void TCustomMemo::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // The inherited answer comes first and is then corrected. The Tab bit is set or cleared to
        // match wantTabs_; without wantReturns_ the all-keys bit goes, so that the dialog can have
        // Enter.
        TCustomEdit::Dispatch(message);
        if (wantTabs_)
            message.Result |= DLGC_WANTTAB;
        else
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
        if (!wantReturns_) message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        return;
    }
    TCustomEdit::Dispatch(message);
}

void TCustomMemo::KeyPress(char& key) {
    TCustomEdit::KeyPress(key);
    // A key of 0 is dropped. This runs after the inherited KeyPress, so handlers still see the
    // Enter or Tab that the memo refuses.
    if ((key == '\r' && !wantReturns_) || (key == '\t' && !wantTabs_)) key = 0;
}
