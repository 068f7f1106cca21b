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

const TPublished<TCustomEdit> editProperties{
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

struct TCustomEdit::Native {
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> plain;
};

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner), native_(std::make_unique<Native>()) {
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.WinClassName = "EDIT";
    params.Style |= ES_AUTOHSCROLL;
    if (multiLine_) params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (readOnly_) params.Style |= ES_READONLY;
    if (passwordChar_) params.Style |= ES_PASSWORD;
    if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
    if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

QWidget* TCustomEdit::CreateNativeWidget(QWidget* host) {
    const std::string text = TWinControl::GetTextValue();
    if (multiLine_) {
        auto* plain = new QPlainTextEdit(host);
        native_->plain = plain;
        plain->setPlainText(FromCrLf(text));
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [this] {
            if (!settingText_) modified_ = true;
            Change();
        });
    } else {
        auto* line = new QLineEdit(host);
        native_->line = line;
        line->setText(ToQ(text));
        QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString&) { modified_ = true; });
        QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString&) { Change(); });
    }
    ApplyToNative();
    FontChanged();
    ColorChanged();
    return multiLine_ ? static_cast<QWidget*>(native_->plain.data()) : native_->line.data();
}

void TCustomEdit::DestroyWnd() {
    const bool modified = modified_;
    if (native_->line || native_->plain) TWinControl::SetTextValue(GetTextValue());
    TWinControl::DestroyWnd();
    modified_ = modified;
}

void TCustomEdit::ApplyToNative() {
    if (QLineEdit* line = native_->line) {
        // Qt sets the text anew (losing the selection) on some of these: only changes are applied.
        const int maxLength = maxLength_ > 0 ? maxLength_ : 32767;
        if (line->maxLength() != maxLength) line->setMaxLength(maxLength);
        if (line->isReadOnly() != readOnly_) line->setReadOnly(readOnly_);
        const auto echo = passwordChar_ ? QLineEdit::Password : QLineEdit::Normal;
        if (line->echoMode() != echo) line->setEchoMode(echo);
        if (line->hasFrame() != (borderStyle_ == bsSingle)) line->setFrame(borderStyle_ == bsSingle);
        if (line->textMargins() != QMargins(leftMargin_, 0, rightMargin_, 0))
            line->setTextMargins(leftMargin_, 0, rightMargin_, 0);
    }
    if (QPlainTextEdit* plain = native_->plain) {
        plain->setReadOnly(readOnly_);
        plain->setFrameShape(borderStyle_ == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    }
}

std::string TCustomEdit::GetTextValue() const {
    if (native_->line) return native_->line->text().toStdString();
    if (native_->plain) return ToCrLf(native_->plain->toPlainText());
    return TWinControl::GetTextValue();
}

void TCustomEdit::SetTextValue(const std::string& value) {
    std::string text = ApplyCharCase(value);
    if (!multiLine_ && maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    settingText_ = true;
    TWinControl::SetTextValue(text);
    if (native_->line) native_->line->setText(ToQ(text));
    if (native_->plain) native_->plain->setPlainText(FromCrLf(text));
    settingText_ = false;
    modified_ = false;
    // Without a window there is no native signal: the change is reported here.
    if (!native_->line && !native_->plain) Change();
}

std::string TCustomEdit::ApplyCharCase(const std::string& text) const {
    if (charCase_ == ecUpperCase) return AnsiUpperCase(text);
    if (charCase_ == ecLowerCase) return AnsiLowerCase(text);
    return text;
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::SetMaxLength(int value) {
    if (value == maxLength_) return;
    maxLength_ = value;
    ApplyToNative();
}

void TCustomEdit::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    ApplyToNative();
}

void TCustomEdit::SetPasswordChar(char value) {
    if (value == passwordChar_) return;
    passwordChar_ = value;
    ApplyToNative();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (value == charCase_) return;
    charCase_ = value;
    if (value != ecNormal) SetTextValue(GetTextValue());
}

void TCustomEdit::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    ApplyToNative();
}

bool TCustomEdit::GetModified() const {
    return modified_;
}

void TCustomEdit::SetModified(bool value) {
    modified_ = value;
}

int TCustomEdit::GetSelStart() const {
    if (QLineEdit* line = native_->line) {
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return IndexToByte(line->text(), start);
    }
    if (QPlainTextEdit* plain = native_->plain)
        return static_cast<int>(
            ToCrLf(plain->toPlainText().left(plain->textCursor().selectionStart())).size());
    return 0;
}

int TCustomEdit::GetSelLength() const {
    if (QLineEdit* line = native_->line) {
        if (!line->hasSelectedText()) return 0;
        return static_cast<int>(line->selectedText().toUtf8().size());
    }
    if (QPlainTextEdit* plain = native_->plain) {
        const QTextCursor cursor = plain->textCursor();
        return static_cast<int>(
            ToCrLf(plain->toPlainText().mid(cursor.selectionStart(),
                                            cursor.selectionEnd() - cursor.selectionStart()))
                .size());
    }
    return 0;
}

namespace {
// A byte position of the CR LF text as a position of the native plain text.
int PlainIndex(const QString& plain, int bytes) {
    const std::string crlf = ToCrLf(plain);
    bytes = std::clamp(bytes, 0, static_cast<int>(crlf.size()));
    return static_cast<int>(FromCrLf(crlf.substr(0, static_cast<std::size_t>(bytes))).size());
}
} // namespace

void TCustomEdit::SetSelStart(int value) {
    HandleNeeded();
    if (QLineEdit* line = native_->line) line->setCursorPosition(ByteToIndex(line->text(), value));
    if (QPlainTextEdit* plain = native_->plain) {
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(PlainIndex(plain->toPlainText(), value));
        plain->setTextCursor(cursor);
    }
}

void TCustomEdit::SetSelLength(int value) {
    HandleNeeded();
    const int start = GetSelStart();
    if (QLineEdit* line = native_->line) {
        const int from = ByteToIndex(line->text(), start);
        const int to = ByteToIndex(line->text(), start + std::max(value, 0));
        line->setSelection(from, to - from);
    }
    if (QPlainTextEdit* plain = native_->plain) {
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(PlainIndex(plain->toPlainText(), start));
        cursor.setPosition(PlainIndex(plain->toPlainText(), start + std::max(value, 0)),
                           QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

std::string TCustomEdit::GetSelText() const {
    if (QLineEdit* line = native_->line) return line->selectedText().toStdString();
    if (QPlainTextEdit* plain = native_->plain)
        return ToCrLf(plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    return "";
}

void TCustomEdit::SetSelText(const std::string& value) {
    HandleNeeded();
    if (QLineEdit* line = native_->line) line->insert(ToQ(value));
    if (QPlainTextEdit* plain = native_->plain) plain->insertPlainText(FromCrLf(value));
}

bool TCustomEdit::GetCanUndo() const {
    if (QLineEdit* line = native_->line) return line->isUndoAvailable();
    if (QPlainTextEdit* plain = native_->plain) return plain->document()->isUndoAvailable();
    return false;
}

void TCustomEdit::Clear() {
    SetText("");
}

void TCustomEdit::ClearSelection() {
    SetSelText("");
}

void TCustomEdit::SelectAll() {
    HandleNeeded();
    if (QLineEdit* line = native_->line) line->selectAll();
    if (QPlainTextEdit* plain = native_->plain) plain->selectAll();
}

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
    if (autoSelect_ && !multiLine_ && native_->line) native_->line->selectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    if (charCase_ == ecUpperCase) key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (charCase_ == ecLowerCase) key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
}

void TCustomEdit::FontChanged() {
    const QFont font = QtSupport::ToQFont(*GetFont());
    if (native_->line) native_->line->setFont(font);
    if (native_->plain) native_->plain->setFont(font);
    TWinControl::FontChanged();
}

void TCustomEdit::ColorChanged() {
    QWidget* widget = native_->line ? static_cast<QWidget*>(native_->line.data()) : native_->plain.data();
    if (widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, QtSupport::ToQColor(GetColor()));
        palette.setColor(QPalette::Text, QtSupport::ToQColor(GetFont()->GetColor()));
        widget->setPalette(palette);
    }
    TWinControl::ColorChanged();
}

void TCustomEdit::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result =
            DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (multiLine_ ? UINT(DLGC_WANTALLKEYS) : 0u);
        return;
    case EM_GETSEL: {
        const int start = GetSelStart();
        const int end = start + GetSelLength();
        if (message.WParam) *reinterpret_cast<DWORD*>(message.WParam) = static_cast<DWORD>(start);
        if (message.LParam) *reinterpret_cast<DWORD*>(message.LParam) = static_cast<DWORD>(end);
        message.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
        return;
    }
    case EM_SETSEL: {
        // (0, -1) selects everything; (-1, any) removes the selection.
        const int length = static_cast<int>(GetTextValue().size());
        int start = static_cast<int>(static_cast<std::intptr_t>(message.WParam));
        int end = static_cast<int>(message.LParam);
        if (start == -1) {
            SetSelStart(GetSelStart());
            return;
        }
        if (end < 0) end = length;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        SetSelStart(std::min(start, end));
        SetSelLength(std::abs(end - start));
        return;
    }
    case EM_LIMITTEXT:
        SetMaxLength(static_cast<int>(message.WParam));
        return;
    case EM_GETMODIFY:
        message.Result = modified_ ? 1 : 0;
        return;
    case EM_SETMODIFY:
        modified_ = message.WParam != 0;
        return;
    case EM_SETPASSWORDCHAR:
        SetPasswordChar(static_cast<char>(message.WParam));
        return;
    case EM_GETPASSWORDCHAR:
        message.Result = static_cast<unsigned char>(passwordChar_);
        return;
    case EM_SETREADONLY:
        SetReadOnly(message.WParam != 0);
        message.Result = 1;
        return;
    case EM_SCROLLCARET:
        if (native_->plain) native_->plain->ensureCursorVisible();
        return;
    case EM_SETMARGINS:
        if (message.WParam & EC_LEFTMARGIN) leftMargin_ = message.LParamLo();
        if (message.WParam & EC_RIGHTMARGIN) rightMargin_ = message.LParamHi();
        ApplyToNative();
        return;
    case EM_GETMARGINS:
        message.Result =
            static_cast<LRESULT>(MAKELONG(static_cast<WORD>(leftMargin_), static_cast<WORD>(rightMargin_)));
        return;
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // The formatting rectangle becomes the margins around the text, which starts at the
        // rectangle's top instead of being centred; the top is a contents margin, which
        // ApplyToNative leaves alone.
        if (message.LParam) {
            const TRect& rect = *reinterpret_cast<const TRect*>(message.LParam);
            leftMargin_ = rect.Left;
            rightMargin_ = std::max(GetClientWidth() - rect.Right, 0);
            ApplyToNative();
            if (QLineEdit* line = native_->line) {
                line->setAlignment((line->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
                line->setContentsMargins(0, std::max(rect.Top, 0), 0, 0);
            }
        }
        return;
    }
    case EM_GETLINECOUNT:
        message.Result = native_->plain ? native_->plain->document()->blockCount() : 1;
        return;
    case EM_REPLACESEL:
        SetSelText(message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
        return;
    case EM_CANUNDO:
        message.Result = GetCanUndo() ? 1 : 0;
        return;
    case EM_UNDO:
    case WM_UNDO:
        HandleNeeded();
        if (native_->line) native_->line->undo();
        if (native_->plain) native_->plain->undo();
        message.Result = 1;
        return;
    case EM_EMPTYUNDOBUFFER:
        if (native_->plain) native_->plain->document()->clearUndoRedoStacks();
        return;
    case WM_CUT:
        HandleNeeded();
        if (native_->line) native_->line->cut();
        if (native_->plain) native_->plain->cut();
        return;
    case WM_COPY:
        HandleNeeded();
        if (native_->line) native_->line->copy();
        if (native_->plain) native_->plain->copy();
        return;
    case WM_PASTE:
        HandleNeeded();
        if (native_->line) native_->line->paste();
        if (native_->plain) native_->plain->paste();
        return;
    case WM_CLEAR:
        ClearSelection();
        return;
    default:
        break;
    }
    TWinControl::DefaultHandler(message);
}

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
    std::string GetText() const override {
        return memo_->GetText() + (memo_->GetText().empty() ? "" : "\r\n");
    }
    void SetText(std::string_view text) override {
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

void TCustomMemo::ApplyToNative() {
    TCustomEdit::ApplyToNative();
    QPlainTextEdit* plain = native_->plain;
    if (!plain) return;
    // A horizontal scroll bar turns word wrapping off, as on the system.
    const bool wrap = wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    plain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    plain->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    plain->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QTextOption option = plain->document()->defaultTextOption();
    option.setAlignment(alignment_ == taCenter         ? Qt::AlignHCenter
                        : alignment_ == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft);
    plain->document()->setDefaultTextOption(option);
}

void TCustomMemo::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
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
    if ((key == '\r' && !wantReturns_) || (key == '\t' && !wantTabs_)) key = 0;
}
