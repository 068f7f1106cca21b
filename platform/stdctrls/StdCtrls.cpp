// The standard controls over Qt's native widgets. Each control keeps its own state (text, items,
// item index, check state) so it works before its window exists and the native widget only shows
// it; what the user does in the native widget comes back through its signals, while the input
// itself has already passed the control's window procedure. Owner-drawn items are painted by the
// control's OnDrawItem on a canvas over an image, which the item view then shows.
#include "platform/stdctrls/StdCtrls.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"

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

namespace {

const TPublished<TCustomLabel> labelProperties{
    {"Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment},
    {"Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout},
    {"WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap},
    {"AutoSize", &TCustomLabel::GetAutoSize, &TCustomLabel::SetAutoSize},
    {"Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent},
    {"ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar},
    {"FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl},
};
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
const TPublished<TButton> buttonProperties{
    {"Default", &TButton::GetDefault, &TButton::SetDefault},
    {"Cancel", &TButton::GetCancel, &TButton::SetCancel},
    {"ModalResult", &TButton::GetModalResult, &TButton::SetModalResult},
};
const TPublished<TCustomCheckBox> checkBoxProperties{
    {"State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState},
    {"Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked},
    {"AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed},
};
const TPublished<TRadioButton> radioButtonProperties{
    {"Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked},
};
const TPublished<TCustomComboBox> comboBoxProperties{
    {"Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems},
    {"ItemIndex", &TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex},
    {"Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle},
    {"DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount},
    {"Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted},
    {"ItemHeight", &TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight},
    {"MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength},
};
const TPublished<TCustomListBox> listBoxProperties{
    {"Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems},
    {"ItemIndex", &TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex},
    {"MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect},
    {"ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect},
    {"Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted},
    {"Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle},
    {"ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight},
    {"IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight},
};
const TPublished<TScrollBar> scrollBarProperties{
    {"Kind", &TScrollBar::GetKind, &TScrollBar::SetKind},
    {"Min", &TScrollBar::GetMin, &TScrollBar::SetMin},
    {"Max", &TScrollBar::GetMax, &TScrollBar::SetMax},
    {"Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition},
    {"PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize},
    {"SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange},
    {"LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange},
};

QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}

// Byte offsets of the UTF-8 text against Qt's UTF-16 positions.
int ByteToIndex(const QString& text, int bytes) {
    return static_cast<int>(QString::fromUtf8(text.toUtf8().left(std::max(bytes, 0))).size());
}
int IndexToByte(const QString& text, int index) {
    return static_cast<int>(text.left(std::max(index, 0)).toUtf8().size());
}

// The text of a window as the system keeps multi-line text: CR LF between lines.
std::string ToCrLf(const QString& text) {
    std::string result;
    for (char c : text.toStdString()) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
QString FromCrLf(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            result += text[i];
        }
    }
    return ToQ(result);
}

// Measures text with a font outside painting.
TRect MeasureText(TFont* font, const std::string& text, TRect rect, UINT flags) {
    static TBitmap* scratch = [] {
        auto* bitmap = new TBitmap;
        bitmap->SetSize(1, 1);
        return bitmap;
    }();
    TCanvas* canvas = scratch->GetCanvas();
    canvas->SetFont(font);
    DrawText(canvas->GetHandle(), text.empty() ? std::string(" ") : text, rect, flags | DT_CALCRECT);
    return rect;
}

int FontLineHeight(TFont* font) {
    return MeasureText(font, "Wg", Rect(0, 0, 1000, 1000), DT_SINGLELINE | DT_NOPREFIX).Height();
}

// Paints an owner-drawn item: the control's canvas over an image of the item, then the image.
void PaintOwnerDrawn(QPainter* painter, const QRect& area, TCanvas* canvas, TFont* font,
                     const std::function<void()>& draw) {
    QImage image(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QtSupport::AttachCanvas(*canvas, image);
    canvas->SetFont(font);
    try {
        draw();
    } catch (...) {
        QtSupport::DetachCanvas(*canvas);
        throw;
    }
    QtSupport::DetachCanvas(*canvas);
    painter->drawImage(area.topLeft(), image);
}

class TItemDelegate : public QStyledItemDelegate {
public:
    using Paint = std::function<void(QPainter*, const QStyleOptionViewItem&, int)>;
    using Height = std::function<int(int)>;
    TItemDelegate(QObject* parent, Paint paint, Height height)
        : QStyledItemDelegate(parent), paint_(std::move(paint)), height_(std::move(height)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (paint_)
            paint_(painter, option, index.row());
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_(index.row()));
        return size;
    }
    Paint paint_;
    Height height_;
};

TOwnerDrawState StateOf(const QStyleOptionViewItem& option) {
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected) state += odSelected;
    if (option.state & QStyle::State_HasFocus) state += odFocused;
    if (!(option.state & QStyle::State_Enabled)) state += odDisabled;
    return state;
}

void DrawDefaultItem(TCanvas* canvas, const TRect& rect, const std::string& text, TOwnerDrawState state) {
    canvas->GetBrush()->SetColor(state.Contains(odSelected) ? clHighlight : clWindow);
    canvas->GetFont()->SetColor(state.Contains(odSelected) ? clHighlightText : clWindowText);
    canvas->FillRect(rect);
    canvas->TextOut(rect.Left + 2, rect.Top, text);
}

} // namespace

const TEnumInfo& EnumInfoOf(TTextLayout) {
    static const TEnumInfo info("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    return info;
}
const TEnumInfo& EnumInfoOf(TEditCharCase) {
    static const TEnumInfo info("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    return info;
}
const TEnumInfo& EnumInfoOf(TScrollStyle) {
    static const TEnumInfo info("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    return info;
}
const TEnumInfo& EnumInfoOf(TCheckBoxState) {
    static const TEnumInfo info("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    return info;
}
const TEnumInfo& EnumInfoOf(TComboBoxStyle) {
    static const TEnumInfo info("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList",
                                                   "csOwnerDrawFixed", "csOwnerDrawVariable"});
    return info;
}
const TEnumInfo& EnumInfoOf(TListBoxStyle) {
    static const TEnumInfo info("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
    return info;
}
const TEnumInfo& EnumInfoOf(TScrollBarKind) {
    static const TEnumInfo info("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    return info;
}
const TEnumInfo& EnumInfoOf(TStaticBorderStyle) {
    static const TEnumInfo info("TStaticBorderStyle", {"sbsNone", "sbsSingle", "sbsSunken"});
    return info;
}

// ---------------------------------------------------------------------------------------------
// Labels

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(GetControlStyle() + csReplicatable);
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

UINT TCustomLabel::DrawTextFlags() const {
    UINT flags = DT_EXPANDTABS;
    if (wordWrap_) flags |= DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    if (alignment_ == taCenter) flags |= DT_CENTER;
    if (alignment_ == taRightJustify) flags |= DT_RIGHT;
    return flags;
}

void TCustomLabel::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    if (!transparent_) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->FillRect(rect);
    }
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->SetFont(GetFont());
    if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
    const std::string text = GetCaption();
    if (layout_ != tlTop) {
        const TRect needed = MeasureText(GetFont(), text, Rect(0, 0, rect.Width(), 0), DrawTextFlags());
        const int offset = rect.Height() - needed.Height();
        rect.Top += layout_ == tlCenter ? offset / 2 : offset;
    }
    DrawText(canvas->GetHandle(), text, rect, DrawTextFlags());
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || GetComponentState().Contains(csLoading)) return;
    const int width = wordWrap_ ? GetWidth() : 10000;
    const TRect needed = MeasureText(GetFont(), GetCaption(), Rect(0, 0, width, 0), DrawTextFlags());
    int left = GetLeft();
    const int newWidth = wordWrap_ ? GetWidth() : needed.Width();
    // A right-aligned label keeps its right edge, a centred one its centre.
    if (alignment_ == taRightJustify) left += GetWidth() - newWidth;
    if (alignment_ == taCenter) left += (GetWidth() - newWidth) / 2;
    SetBounds(left, GetTop(), newWidth, needed.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
    if (value == focusControl_) return;
    focusControl_ = value;
    if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

bool TCustomLabel::Accelerate(char key) {
    if (!showAccelChar_ || !focusControl_ || !focusControl_->CanFocus()) return false;
    const char hotkey = GetHotkey(GetCaption());
    if (!hotkey || hotkey != std::toupper(static_cast<unsigned char>(key))) return false;
    focusControl_->SetFocus();
    return true;
}

void TCustomLabel::Dispatch(TMessage& message) {
    if (message.Msg == CM_DIALOGCHAR && GetEnabled() && Accelerate(static_cast<char>(message.WParam))) {
        message.Result = 1;
        return;
    }
    TGraphicControl::Dispatch(message);
}

void TCustomLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

TStaticText::TStaticText(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

void TStaticText::SetBorderStyle(TStaticBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    AdjustBounds();
    Invalidate();
}

void TStaticText::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TStaticText::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TStaticText::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TStaticText::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TStaticText::FontChanged() {
    TCustomControl::FontChanged();
    AdjustBounds();
}

void TStaticText::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TStaticText::AdjustBounds() {
    if (!autoSize_ || GetComponentState().Contains(csLoading)) return;
    const UINT flags = DT_SINGLELINE | DT_EXPANDTABS | (showAccelChar_ ? 0u : UINT(DT_NOPREFIX));
    const TRect needed = MeasureText(GetFont(), GetCaption(), Rect(0, 0, 10000, 0), flags);
    const int inset = BorderInset();
    SetBounds(GetLeft(), GetTop(), needed.Width() + 2 * inset, needed.Height() + 2 * inset);
}

void TStaticText::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    if (borderStyle_ == sbsSingle) {
        canvas->GetBrush()->SetColor(clWindowFrame);
        canvas->FrameRect(rect);
        InflateRect(rect, -1, -1);
    } else if (borderStyle_ == sbsSunken) {
        DrawEdge(canvas->GetHandle(), rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->SetFont(GetFont());
    UINT flags = DT_EXPANDTABS | DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    if (alignment_ == taCenter) flags |= DT_CENTER;
    if (alignment_ == taRightJustify) flags |= DT_RIGHT;
    DrawText(canvas->GetHandle(), GetCaption(), rect, flags);
}

// ---------------------------------------------------------------------------------------------
// The "EDIT" window class

struct TEditWindow::Native {
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> plain;
};

TEditWindow::TEditWindow(TWinControl* control) : native_(std::make_unique<Native>()), control_(control) {}

TEditWindow::~TEditWindow() = default;

void TEditWindow::AddStyles(TCreateParams& params) const {
    params.WinClassName = "EDIT";
    params.Style |= ES_AUTOHSCROLL;
    if (multiLine_) params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (readOnly_) params.Style |= ES_READONLY;
    if (passwordChar_) params.Style |= ES_PASSWORD;
    if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
    if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
    if (border_) params.ExStyle |= WS_EX_CLIENTEDGE;
}

QWidget* TEditWindow::CreateWidget(QWidget* host) {
    if (multiLine_) {
        auto* plain = new QPlainTextEdit(host);
        native_->plain = plain;
        plain->setPlainText(FromCrLf(text_));
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [this] {
            if (!settingText_) modified_ = true;
            if (OnChange) OnChange();
        });
    } else {
        auto* line = new QLineEdit(host);
        native_->line = line;
        line->setText(ToQ(text_));
        QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString&) { modified_ = true; });
        QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString&) {
            if (OnChange) OnChange();
        });
    }
    Apply();
    ApplyFont();
    ApplyColor();
    return GetWidget();
}

void TEditWindow::DestroyWidget() {
    if (GetWidget()) text_ = GetText();
    native_->line = nullptr;
    native_->plain = nullptr;
}

QWidget* TEditWindow::GetWidget() const {
    return native_->line ? static_cast<QWidget*>(native_->line.data()) : native_->plain.data();
}

void TEditWindow::Apply() {
    if (QLineEdit* line = native_->line) {
        // Qt sets the text anew (losing the selection) on some of these: only changes are applied.
        const int maxLength = maxLength_ > 0 ? maxLength_ : 32767;
        if (line->maxLength() != maxLength) line->setMaxLength(maxLength);
        if (line->isReadOnly() != readOnly_) line->setReadOnly(readOnly_);
        const auto echo = passwordChar_ ? QLineEdit::Password : QLineEdit::Normal;
        if (line->echoMode() != echo) line->setEchoMode(echo);
        if (line->hasFrame() != border_) line->setFrame(border_);
        if (line->textMargins() != QMargins(leftMargin_, 0, rightMargin_, 0))
            line->setTextMargins(leftMargin_, 0, rightMargin_, 0);
    }
    if (QPlainTextEdit* plain = native_->plain) {
        plain->setReadOnly(readOnly_);
        plain->setFrameShape(border_ ? QFrame::StyledPanel : QFrame::NoFrame);
    }
}

std::string TEditWindow::GetText() const {
    if (native_->line) return native_->line->text().toStdString();
    if (native_->plain) return ToCrLf(native_->plain->toPlainText());
    return text_;
}

void TEditWindow::SetText(const std::string& value) {
    std::string text = WithCharCase(value);
    if (!multiLine_ && maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    settingText_ = true;
    text_ = text;
    if (native_->line) native_->line->setText(ToQ(text));
    if (native_->plain) native_->plain->setPlainText(FromCrLf(text));
    settingText_ = false;
    modified_ = false;
    // Without a widget there is no native signal: the change is reported here.
    if (!GetWidget() && OnChange) OnChange();
}

std::string TEditWindow::WithCharCase(const std::string& text) const {
    if (charCase_ == ecUpperCase) return AnsiUpperCase(text);
    if (charCase_ == ecLowerCase) return AnsiLowerCase(text);
    return text;
}

char TEditWindow::ConvertCase(char key) const {
    if (charCase_ == ecUpperCase) return static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (charCase_ == ecLowerCase) return static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    return key;
}

void TEditWindow::SetMaxLength(int value) {
    if (value == maxLength_) return;
    maxLength_ = value;
    Apply();
}

void TEditWindow::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    Apply();
}

void TEditWindow::SetPasswordChar(char value) {
    if (value == passwordChar_) return;
    passwordChar_ = value;
    Apply();
}

void TEditWindow::SetCharCase(TEditCharCase value) {
    if (value == charCase_) return;
    charCase_ = value;
    if (value != ecNormal) SetText(GetText());
}

void TEditWindow::SetBorder(bool value) {
    if (value == border_) return;
    border_ = value;
    Apply();
}

int TEditWindow::GetSelStart() const {
    if (QLineEdit* line = native_->line) {
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return IndexToByte(line->text(), start);
    }
    if (QPlainTextEdit* plain = native_->plain)
        return static_cast<int>(
            ToCrLf(plain->toPlainText().left(plain->textCursor().selectionStart())).size());
    return 0;
}

int TEditWindow::GetSelLength() const {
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

void TEditWindow::SetSelStart(int value) {
    control_->HandleNeeded();
    if (QLineEdit* line = native_->line) line->setCursorPosition(ByteToIndex(line->text(), value));
    if (QPlainTextEdit* plain = native_->plain) {
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(PlainIndex(plain->toPlainText(), value));
        plain->setTextCursor(cursor);
    }
}

void TEditWindow::SetSelLength(int value) {
    control_->HandleNeeded();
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

std::string TEditWindow::GetSelText() const {
    if (QLineEdit* line = native_->line) return line->selectedText().toStdString();
    if (QPlainTextEdit* plain = native_->plain)
        return ToCrLf(plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    return "";
}

void TEditWindow::SetSelText(const std::string& value) {
    control_->HandleNeeded();
    if (QLineEdit* line = native_->line) line->insert(ToQ(value));
    if (QPlainTextEdit* plain = native_->plain) plain->insertPlainText(FromCrLf(value));
}

bool TEditWindow::GetCanUndo() const {
    if (QLineEdit* line = native_->line) return line->isUndoAvailable();
    if (QPlainTextEdit* plain = native_->plain) return plain->document()->isUndoAvailable();
    return false;
}

void TEditWindow::SelectAll() {
    control_->HandleNeeded();
    if (QLineEdit* line = native_->line) line->selectAll();
    if (QPlainTextEdit* plain = native_->plain) plain->selectAll();
}

void TEditWindow::ApplyFont() {
    const QFont font = QtSupport::ToQFont(*control_->GetFont());
    if (QWidget* widget = GetWidget()) widget->setFont(font);
}

void TEditWindow::ApplyColor() {
    if (QWidget* widget = GetWidget()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, QtSupport::ToQColor(control_->GetColor()));
        palette.setColor(QPalette::Text, QtSupport::ToQColor(control_->GetFont()->GetColor()));
        widget->setPalette(palette);
    }
}

bool TEditWindow::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result =
            DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (multiLine_ ? UINT(DLGC_WANTALLKEYS) : 0u);
        return true;
    case EM_GETSEL: {
        const int start = GetSelStart();
        const int end = start + GetSelLength();
        if (message.WParam) *reinterpret_cast<DWORD*>(message.WParam) = static_cast<DWORD>(start);
        if (message.LParam) *reinterpret_cast<DWORD*>(message.LParam) = static_cast<DWORD>(end);
        message.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
        return true;
    }
    case EM_SETSEL: {
        // (0, -1) selects everything; (-1, any) removes the selection.
        const int length = static_cast<int>(GetText().size());
        int start = static_cast<int>(static_cast<std::intptr_t>(message.WParam));
        int end = static_cast<int>(message.LParam);
        if (start == -1) {
            SetSelStart(GetSelStart());
            return true;
        }
        if (end < 0) end = length;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        SetSelStart(std::min(start, end));
        SetSelLength(std::abs(end - start));
        return true;
    }
    case EM_LIMITTEXT:
        SetMaxLength(static_cast<int>(message.WParam));
        return true;
    case EM_GETMODIFY:
        message.Result = modified_ ? 1 : 0;
        return true;
    case EM_SETMODIFY:
        modified_ = message.WParam != 0;
        return true;
    case EM_SETPASSWORDCHAR:
        SetPasswordChar(static_cast<char>(message.WParam));
        return true;
    case EM_GETPASSWORDCHAR:
        message.Result = static_cast<unsigned char>(passwordChar_);
        return true;
    case EM_SETREADONLY:
        SetReadOnly(message.WParam != 0);
        message.Result = 1;
        return true;
    case EM_SCROLLCARET:
        if (native_->plain) native_->plain->ensureCursorVisible();
        return true;
    case EM_SETMARGINS:
        if (message.WParam & EC_LEFTMARGIN) leftMargin_ = message.LParamLo();
        if (message.WParam & EC_RIGHTMARGIN) rightMargin_ = message.LParamHi();
        Apply();
        return true;
    case EM_GETMARGINS:
        message.Result =
            static_cast<LRESULT>(MAKELONG(static_cast<WORD>(leftMargin_), static_cast<WORD>(rightMargin_)));
        return true;
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // The formatting rectangle becomes the margins around the text, which starts at the
        // rectangle's top instead of being centred; the top is a contents margin, which Apply
        // leaves alone.
        if (message.LParam) {
            const TRect& rect = *reinterpret_cast<const TRect*>(message.LParam);
            leftMargin_ = rect.Left;
            rightMargin_ = std::max(control_->GetClientWidth() - rect.Right, 0);
            Apply();
            if (QLineEdit* line = native_->line) {
                line->setAlignment((line->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
                line->setContentsMargins(0, std::max(rect.Top, 0), 0, 0);
            }
        }
        return true;
    }
    case EM_GETLINECOUNT:
        message.Result = native_->plain ? native_->plain->document()->blockCount() : 1;
        return true;
    case EM_REPLACESEL:
        SetSelText(message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
        return true;
    case EM_CANUNDO:
        message.Result = GetCanUndo() ? 1 : 0;
        return true;
    case EM_UNDO:
    case WM_UNDO:
        control_->HandleNeeded();
        if (native_->line) native_->line->undo();
        if (native_->plain) native_->plain->undo();
        message.Result = 1;
        return true;
    case EM_EMPTYUNDOBUFFER:
        if (native_->plain) native_->plain->document()->clearUndoRedoStacks();
        return true;
    case WM_CUT:
        control_->HandleNeeded();
        if (native_->line) native_->line->cut();
        if (native_->plain) native_->plain->cut();
        return true;
    case WM_COPY:
        control_->HandleNeeded();
        if (native_->line) native_->line->copy();
        if (native_->plain) native_->plain->copy();
        return true;
    case WM_PASTE:
        control_->HandleNeeded();
        if (native_->line) native_->line->paste();
        if (native_->plain) native_->plain->paste();
        return true;
    case WM_CLEAR:
        SetSelText("");
        return true;
    default:
        return false;
    }
}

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
    if (autoSelect_ && !IsMultiLine() && edit_->GetWidget()) edit_->SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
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
    auto* plain = qobject_cast<QPlainTextEdit*>(EditWindow().GetWidget());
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

// ---------------------------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* owner)
    : TWinControl(owner), action_(this, [this](TControlActionLink& link) {
          link.CheckedSink = [this](bool checked) {
              ClickGuard guard(this);
              ActionChecked(checked);
          };
      }) {
    // The native button reports clicks (mouse or keyboard) itself.
    SetControlStyle(GetControlStyle() - csClickEvents - csDoubleClicks);
    SetTabStop(true);
}

TButtonControl::~TButtonControl() = default;

void TButtonControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove) action_.Removed(component);
}

void TButtonControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_BUTTON; // takes no characters: a letter may be another's accelerator
        return;
    }
    if (message.Msg == CM_DIALOGCHAR) {
        const char hotkey = GetHotkey(GetCaption());
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(message.WParam)));
        if (hotkey && hotkey == key && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
    }
    TWinControl::Dispatch(message);
}

void TButtonControl::Click() {
    if (action_.Execute()) return;
    TWinControl::Click();
}

std::string TButtonControl::GetTextValue() const {
    return TWinControl::GetTextValue();
}

void TButtonControl::SetTextValue(const std::string& value) {
    TWinControl::SetTextValue(value);
    if (auto* button = qobject_cast<QAbstractButton*>(GetNativeWidget())) button->setText(ToQ(value));
}

void TButtonControl::FontChanged() {
    if (QWidget* native = GetNativeWidget()) native->setFont(QtSupport::ToQFont(*GetFont()));
    TWinControl::FontChanged();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateNativeWidget(QWidget* host) {
    auto* button = new QPushButton(ToQ(GetTextValue()), host);
    button->setFont(QtSupport::ToQFont(*GetFont()));
    button->setDefault(default_);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        if (!ClicksDisabled()) Click();
    });
    return button;
}

void TButton::SetDefault(bool value) {
    if (value == default_) return;
    default_ = value;
    if (auto* button = qobject_cast<QPushButton*>(GetNativeWidget())) button->setDefault(value);
}

void TButton::Click() {
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_BUTTON | (default_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    }
    TButtonControl::Dispatch(message);
}

bool TButton::DialogKey(WORD key, TShiftState shift) {
    if (!IsShowing() || !GetEnabled()) return false;
    if (key == VK_RETURN) {
        // A focused button takes Enter for itself; otherwise the default button.
        TWinControl* focused = FindControl(GetFocus());
        const bool otherButtonFocused = dynamic_cast<TButton*>(focused) && focused != this;
        if (Focused() || (default_ && !otherButtonFocused)) {
            Click();
            return true;
        }
    }
    if (key == VK_ESCAPE && cancel_) {
        Click();
        return true;
    }
    return false;
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

QWidget* TCustomCheckBox::CreateNativeWidget(QWidget* host) {
    auto* box = new QCheckBox(ToQ(GetTextValue()), host);
    box->setFont(QtSupport::ToQFont(*GetFont()));
    box->setTristate(true);
    box->setLayoutDirection(alignment_ == taLeftSide ? Qt::RightToLeft : Qt::LeftToRight);
    QObject::connect(box, &QCheckBox::clicked, box, [this](bool) { Toggle(); });
    QObject::connect(box, &QCheckBox::stateChanged, box, [this](int) { ShowState(); });
    ShowState();
    return box;
}

void TCustomCheckBox::ShowState() {
    auto* box = qobject_cast<QCheckBox*>(GetNativeWidget());
    if (!box) return;
    const Qt::CheckState wanted = state_ == cbChecked  ? Qt::Checked
                                  : state_ == cbGrayed ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    if (box->checkState() == wanted) return;
    QSignalBlocker blocker(box);
    box->setCheckState(wanted);
}

void TCustomCheckBox::Toggle() {
    switch (state_) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
    ShowState();
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    ShowState();
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
    allowGrayed_ = value;
    if (!value && state_ == cbGrayed) SetState(cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
    if (value == alignment_) return;
    alignment_ = value;
    if (QWidget* native = GetNativeWidget())
        native->setLayoutDirection(value == taLeftSide ? Qt::RightToLeft : Qt::LeftToRight);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

QWidget* TRadioButton::CreateNativeWidget(QWidget* host) {
    auto* radio = new QRadioButton(ToQ(GetTextValue()), host);
    radio->setFont(QtSupport::ToQFont(*GetFont()));
    // Each button has its own host widget: exclusivity is kept here, among the siblings.
    radio->setAutoExclusive(false);
    radio->setChecked(checked_);
    QObject::connect(radio, &QRadioButton::clicked, radio, [this](bool) {
        SetChecked(true);
        ShowState();
    });
    return radio;
}

void TRadioButton::ShowState() {
    if (auto* radio = qobject_cast<QRadioButton*>(GetNativeWidget());
        radio && radio->isChecked() != checked_) {
        QSignalBlocker blocker(radio);
        radio->setChecked(checked_);
    }
}

void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    ShowState();
    if (!value) return;
    if (TWinControl* parent = GetParent())
        for (int i = 0; i < parent->GetControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->GetControls(i));
                sibling && sibling != this)
                sibling->SetChecked(false);
    if (!ClicksDisabled()) Click();
}

// ---------------------------------------------------------------------------------------------
// Group boxes

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetBounds(0, 0, 185, 105);
    SetParentColor(true);
}

int TCustomGroupBox::CaptionHeight() const {
    return FontLineHeight(GetFont());
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    rect.Top += CaptionHeight();
    InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(client);
    const int half = CaptionHeight() / 2;
    TRect frame = Rect(client.Left, client.Top + half, client.Right, client.Bottom);
    DrawEdge(canvas->GetHandle(), frame, EDGE_ETCHED, BF_RECT);
    const std::string caption = GetCaption();
    if (caption.empty()) return;
    canvas->SetFont(GetFont());
    TRect text = MeasureText(GetFont(), caption, Rect(0, 0, 10000, 0), DT_SINGLELINE);
    OffsetRect(text, 8, 0);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(Rect(text.Left - 2, text.Top, text.Right + 2, text.Bottom));
    canvas->GetBrush()->SetStyle(bsClear);
    DrawText(canvas->GetHandle(), caption, text, DT_SINGLELINE);
}

void TCustomGroupBox::TextChanged() {
    Invalidate();
}

void TCustomGroupBox::FontChanged() {
    Realign();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Combo boxes

namespace {
// Reports the drop-down opening and closing. With paintChosen (owner-drawn styles) the closed box
// shows its chosen item as the list draws it, instead of the item's text.
class TQtComboBox : public QComboBox {
public:
    using PaintChosen = std::function<void(QPainter* painter, const QRect& area, int row, bool focused)>;
    TQtComboBox(QWidget* parent, std::function<void()> dropDown, std::function<void()> closeUp,
                PaintChosen paintChosen)
        : QComboBox(parent), dropDown_(std::move(dropDown)), closeUp_(std::move(closeUp)),
          paintChosen_(std::move(paintChosen)) {}
    void showPopup() override {
        dropDown_();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        closeUp_();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!paintChosen_) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        if (currentIndex() >= 0)
            paintChosen_(
                &painter,
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this),
                currentIndex(), hasFocus());
    }

private:
    std::function<void()> dropDown_, closeUp_;
    PaintChosen paintChosen_;
};
} // namespace

struct TCustomComboBox::Native {
    QPointer<QComboBox> combo;
    std::string editText; // the edit part without a window
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), native_(std::make_unique<Native>()), items_(std::make_unique<TStringList>()),
      canvas_(std::make_unique<TCanvas>()) {
    SetBounds(0, 0, 145, 25);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
    items_->OnChange = nullptr;
}

TStrings* TCustomComboBox::GetItems() const {
    return items_.get();
}

void TCustomComboBox::SetItems(TStrings* value) {
    items_->Assign(value);
}

void TCustomComboBox::ItemsChanged() {
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    Rebuild();
}

void TCustomComboBox::Rebuild() {
    QComboBox* combo = native_->combo;
    if (!combo) return;
    QSignalBlocker blocker(combo);
    const QString edit = combo->currentText();
    combo->clear();
    for (int i = 0; i < items_->GetCount(); ++i)
        combo->addItem(ToQ(items_->GetStrings(i)));
    combo->setEditable(style_ == csDropDown || style_ == csSimple);
    combo->setMaxVisibleItems(dropDownCount_);
    combo->setCurrentIndex(itemIndex_);
    if (combo->isEditable()) {
        combo->lineEdit()->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        combo->setEditText(itemIndex_ >= 0 ? ToQ(items_->GetStrings(itemIndex_)) : edit);
    }
}

QWidget* TCustomComboBox::CreateNativeWidget(QWidget* host) {
    const bool ownerDraw = style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
    const auto paintItem = [this](QPainter* painter, const QRect& area, int row, TOwnerDrawState state) {
        PaintOwnerDrawn(painter, area, canvas_.get(), GetFont(),
                        [&] { DrawItem(row, Rect(0, 0, area.width(), area.height()), state); });
    };
    // The focused box shows its item selected, as the list does.
    const auto paintChosen = [paintItem](QPainter* painter, const QRect& area, int row, bool focused) {
        TOwnerDrawState state{odComboBoxEdit};
        if (focused) state += TOwnerDrawState{odSelected, odFocused};
        paintItem(painter, area, row, state);
    };
    auto* combo = new TQtComboBox(
        host, [this] { DropDown(); }, [this] { CloseUp(); },
        ownerDraw ? TQtComboBox::PaintChosen(paintChosen) : TQtComboBox::PaintChosen());
    native_->combo = combo;
    combo->setFont(QtSupport::ToQFont(*GetFont()));
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new TItemDelegate(
        combo,
        ownerDraw ? TItemDelegate::Paint(
                        [paintItem](QPainter* painter, const QStyleOptionViewItem& option, int row) {
                            paintItem(painter, option.rect, row, StateOf(option));
                        })
                  : TItemDelegate::Paint(),
        [this](int row) {
            int height = itemHeight_;
            if (style_ == csOwnerDrawVariable) MeasureItem(row, height);
            return height;
        }));
    Rebuild();
    if (combo->isEditable() && itemIndex_ < 0) combo->setEditText(ToQ(native_->editText));
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
        itemIndex_ = index;
        if (native_->combo && native_->combo->isEditable())
            native_->combo->setEditText(ToQ(items_->GetStrings(index)));
        Click();
        Change();
    });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [this](const QString& text) {
        if (updating_) return;
        // Typing leaves the list's choice unless the text is an item.
        const int exact = items_->IndexOf(text.toStdString());
        itemIndex_ = exact >= 0 && items_->GetStrings(exact) == text.toStdString() ? exact : -1;
        Change();
    });
    return combo;
}

void TCustomComboBox::DestroyWnd() {
    if (QComboBox* combo = native_->combo; combo && combo->isEditable())
        native_->editText = combo->currentText().toStdString();
    TWinControl::DestroyWnd();
}

int TCustomComboBox::GetItemIndex() const {
    return itemIndex_;
}

void TCustomComboBox::SetItemIndex(int value) {
    if (value < -1 || value >= items_->GetCount()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    ++updating_;
    if (QComboBox* combo = native_->combo) {
        QSignalBlocker blocker(combo);
        combo->setCurrentIndex(value);
        if (combo->isEditable()) combo->setEditText(value >= 0 ? ToQ(items_->GetStrings(value)) : QString());
    } else {
        native_->editText = value >= 0 ? items_->GetStrings(value) : "";
    }
    --updating_;
}

std::string TCustomComboBox::GetTextValue() const {
    if (style_ == csDropDownList || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)
        return itemIndex_ >= 0 ? items_->GetStrings(itemIndex_) : "";
    if (QComboBox* combo = native_->combo) return combo->currentText().toStdString();
    return native_->editText;
}

void TCustomComboBox::SetTextValue(const std::string& value) {
    const int index = items_->IndexOf(value);
    const bool listOnly =
        style_ == csDropDownList || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable;
    if (listOnly) {
        SetItemIndex(index);
        return;
    }
    itemIndex_ = index >= 0 && items_->GetStrings(index) == value ? index : -1;
    ++updating_;
    native_->editText = value;
    if (QComboBox* combo = native_->combo) {
        QSignalBlocker blocker(combo);
        combo->setCurrentIndex(itemIndex_);
        combo->setEditText(ToQ(value));
    }
    --updating_;
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int value) {
    dropDownCount_ = value;
    if (native_->combo) native_->combo->setMaxVisibleItems(value);
}

void TCustomComboBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomComboBox::SetItemHeight(int value) {
    if (value == itemHeight_ || value <= 0) return;
    itemHeight_ = value;
}

void TCustomComboBox::SetMaxLength(int value) {
    maxLength_ = value;
    Rebuild();
}

bool TCustomComboBox::GetDroppedDown() const {
    return native_->combo && native_->combo->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    HandleNeeded();
    if (!native_->combo || value == GetDroppedDown()) return;
    if (value)
        native_->combo->showPopup();
    else
        native_->combo->hidePopup();
}

void TCustomComboBox::Clear() {
    items_->Clear();
    SetTextValue("");
}

void TCustomComboBox::SelectAll() {
    if (native_->combo && native_->combo->lineEdit()) native_->combo->lineEdit()->selectAll();
}

void TCustomComboBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Enter and Esc close an open list instead of reaching the form.
        if (GetDroppedDown()) message.Result |= DLGC_WANTALLKEYS;
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        DrawDefaultItem(canvas_.get(), rect, items_->GetStrings(index), state);
}

void TCustomComboBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::FontChanged() {
    if (native_->combo) native_->combo->setFont(QtSupport::ToQFont(*GetFont()));
    TWinControl::FontChanged();
}

// ---------------------------------------------------------------------------------------------
// List boxes

namespace {
// The list gets the focus without choosing an item (the item view would make the first current).
class TQtListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override { QWidget::focusInEvent(event); }
};
} // namespace

struct TCustomListBox::Native {
    QPointer<QListWidget> list;
};

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), native_(std::make_unique<Native>()), items_(std::make_unique<TStringList>()),
      canvas_(std::make_unique<TCanvas>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents);
    itemHeight_ = FontLineHeight(GetFont());
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
    items_->OnChange = nullptr;
}

TStrings* TCustomListBox::GetItems() const {
    return items_.get();
}

void TCustomListBox::SetItems(TStrings* value) {
    items_->Assign(value);
}

void TCustomListBox::ItemsChanged() {
    selected_.assign(static_cast<std::size_t>(items_->GetCount()), false);
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    if (itemIndex_ >= 0) selected_[static_cast<std::size_t>(itemIndex_)] = true;
    Rebuild();
}

void TCustomListBox::Rebuild() {
    QListWidget* list = native_->list;
    if (!list) return;
    ++updating_;
    {
        QSignalBlocker blocker(list);
        list->clear();
        for (int i = 0; i < items_->GetCount(); ++i)
            list->addItem(ToQ(items_->GetStrings(i)));
        list->setSelectionMode(!multiSelect_     ? QAbstractItemView::SingleSelection
                               : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::MultiSelection);
        for (int i = 0; i < items_->GetCount(); ++i)
            list->item(i)->setSelected(selected_[static_cast<std::size_t>(i)]);
        if (itemIndex_ >= 0) list->setCurrentRow(itemIndex_, QItemSelectionModel::NoUpdate);
    }
    --updating_;
}

int TCustomListBox::RowHeight(int index) const {
    int height = itemHeight_;
    if (style_ == lbOwnerDrawVariable) const_cast<TCustomListBox*>(this)->MeasureItem(index, height);
    return height;
}

QWidget* TCustomListBox::CreateNativeWidget(QWidget* host) {
    auto* list = new TQtListWidget(host);
    native_->list = list;
    list->setFont(QtSupport::ToQFont(*GetFont()));
    list->setUniformItemSizes(style_ != lbOwnerDrawVariable);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setItemDelegate(new TItemDelegate(
        list,
        [this](QPainter* painter, const QStyleOptionViewItem& option, int row) {
            const QRect& area = option.rect;
            PaintOwnerDrawn(painter, area, canvas_.get(), GetFont(),
                            [&] { DrawItem(row, Rect(0, 0, area.width(), area.height()), StateOf(option)); });
        },
        [this](int row) { return RowHeight(row); }));
    Rebuild();
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
        if (updating_ || !native_->list) return;
        for (int i = 0; i < native_->list->count(); ++i)
            selected_[static_cast<std::size_t>(i)] = native_->list->item(i)->isSelected();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        if (updating_) return;
        itemIndex_ = row;
        Click();
    });
    return list;
}

int TCustomListBox::GetItemIndex() const {
    return itemIndex_;
}

void TCustomListBox::SetItemIndex(int value) {
    if (value < -1 || value >= items_->GetCount()) value = -1;
    if (value == itemIndex_) return;
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (value >= 0) selected_[static_cast<std::size_t>(value)] = true;
    }
    itemIndex_ = value;
    if (QListWidget* list = native_->list) {
        ++updating_;
        if (value < 0) {
            list->clearSelection();
            list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        } else {
            list->setCurrentRow(value, multiSelect_ ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(value));
        }
        --updating_;
    }
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    multiSelect_ = value;
    Rebuild();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    if (value == extendedSelect_) return;
    extendedSelect_ = value;
    Rebuild();
}

bool TCustomListBox::GetSelected(int index) const {
    if (index < 0 || index >= items_->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return selected_[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= items_->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!multiSelect_) {
        SetItemIndex(value ? index : (itemIndex_ == index ? -1 : itemIndex_));
        return;
    }
    selected_[static_cast<std::size_t>(index)] = value;
    if (QListWidget* list = native_->list) {
        ++updating_;
        list->item(index)->setSelected(value);
        --updating_;
    }
}

int TCustomListBox::GetSelCount() const {
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetSorted(bool value) {
    if (value == sorted_) return;
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetItemHeight(int value) {
    if (value == itemHeight_ || value <= 0) return;
    itemHeight_ = value;
    if (integralHeight_) SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    if (native_->list) native_->list->doItemsLayout();
}

void TCustomListBox::SetIntegralHeight(bool value) {
    if (value == integralHeight_) return;
    integralHeight_ = value;
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TCustomListBox::SetBounds(int left, int top, int width, int height) {
    // The frame of the native list takes two pixels on each side.
    if (integralHeight_ && style_ != lbOwnerDrawVariable && itemHeight_ > 0)
        height = std::max((height - 4) / itemHeight_, 1) * itemHeight_ + 4;
    TWinControl::SetBounds(left, top, width, height);
}

int TCustomListBox::GetTopIndex() const {
    if (QListWidget* list = native_->list) {
        const int row = list->indexAt(QPoint(2, 2)).row();
        return row < 0 ? 0 : row;
    }
    return topIndex_;
}

void TCustomListBox::SetTopIndex(int value) {
    topIndex_ = std::clamp(value, 0, std::max(items_->GetCount() - 1, 0));
    if (QListWidget* list = native_->list; list && topIndex_ < list->count())
        list->scrollToItem(list->item(topIndex_), QAbstractItemView::PositionAtTop);
}

TRect TCustomListBox::ItemRect(int index) const {
    if (QListWidget* list = native_->list) {
        if (index >= 0 && index < list->count()) {
            const QRect rect = list->visualItemRect(list->item(index));
            const QPoint origin = list->viewport()->mapTo(list, rect.topLeft());
            return Bounds(origin.x(), origin.y(), rect.width(), rect.height());
        }
    }
    // Without a window (or past the end): rows of the item height from the top.
    int top = 2;
    for (int i = GetTopIndex(); i < index; ++i)
        top += RowHeight(i);
    return Bounds(2, top, GetClientWidth() - 4, RowHeight(index));
}

int TCustomListBox::ItemAtPos(const TPoint& point, bool existing) const {
    const int count = items_->GetCount();
    if (QListWidget* list = native_->list) {
        const QPoint local = list->viewport()->mapFrom(list, QPoint(point.X, point.Y));
        if (list->viewport()->rect().contains(local)) {
            const int row = list->indexAt(local).row();
            if (row >= 0) return row;
        }
        return existing ? -1 : count;
    }
    for (int i = GetTopIndex(); i < count; ++i)
        if (PtInRect(ItemRect(i), point)) return i;
    return existing ? -1 : count;
}

void TCustomListBox::Clear() {
    items_->Clear();
}

void TCustomListBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (style_ != lbStandard && OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        DrawDefaultItem(canvas_.get(), rect, items_->GetStrings(index), state);
}

void TCustomListBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::FontChanged() {
    if (native_->list) native_->list->setFont(QtSupport::ToQFont(*GetFont()));
    if (style_ == lbStandard) itemHeight_ = FontLineHeight(GetFont());
    TWinControl::FontChanged();
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

struct TScrollBar::Native {
    QPointer<QScrollBar> bar;
};

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner), native_(std::make_unique<Native>()) {
    SetBounds(0, 0, 121, 17);
    SetTabStop(true);
    SetControlStyle(GetControlStyle() - csClickEvents - csDoubleClicks);
}

TScrollBar::~TScrollBar() = default;

QWidget* TScrollBar::CreateNativeWidget(QWidget* host) {
    auto* bar = new QScrollBar(kind_ == sbHorizontal ? Qt::Horizontal : Qt::Vertical, host);
    native_->bar = bar;
    ShowParams();
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) { UserAction(action); });
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
        int position = position_;
        Scroll(scPosition, position);
        SetPosition(position);
        int end = position_;
        Scroll(scEndScroll, end);
    });
    return bar;
}

void TScrollBar::ShowParams() {
    QScrollBar* bar = native_->bar;
    if (!bar) return;
    QSignalBlocker blocker(bar);
    bar->setRange(min_, std::max(min_, max_ - std::max(pageSize_ - 1, 0)));
    bar->setPageStep(std::max(pageSize_, largeChange_));
    bar->setSingleStep(smallChange_);
    bar->setValue(position_);
}

void TScrollBar::UserAction(int action) {
    QScrollBar* bar = native_->bar;
    if (!bar) return;
    TScrollCode code = scEndScroll;
    int position = position_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        position += smallChange_;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        position -= smallChange_;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        position += largeChange_;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        position -= largeChange_;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        position = min_;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        position = max_;
        break;
    case QAbstractSlider::SliderMove:
        code = scTrack;
        position = bar->sliderPosition();
        break;
    default:
        return;
    }
    position = std::clamp(position, min_, max_);
    Scroll(code, position);
    SetPosition(position);
    bar->setSliderPosition(position_);
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (value == kind_) return;
    kind_ = value;
    if (!GetComponentState().Contains(csLoading)) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (HandleAllocated()) RecreateWnd();
}

void TScrollBar::SetPageSize(int value) {
    if (value == pageSize_) return;
    if (value < 0 || value > max_ - min_ + 1) throw EInvalidOperation("Scroll bar property out of range");
    pageSize_ = value;
    ShowParams();
}

void TScrollBar::SetParams(int position, int min, int max) {
    if (max < min) throw EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    const bool changed = position != position_;
    min_ = min;
    max_ = max;
    position_ = position;
    ShowParams();
    if (changed) Change();
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode scrollCode, int& scrollPos) {
    if (OnScroll) OnScroll(this, scrollCode, scrollPos);
}
