// The "EDIT" window class over Qt's line and plain-text edits. Positions count bytes of the UTF-8
// text; a multi-line window keeps CR LF between lines, as the system does.
#include "platform/stdctrls/EditWindow.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/StdCtrlsPrivate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCursor>
#include <algorithm>
#include <cctype>
#include <cstdint>

using namespace StdCtrlsSupport;

namespace {

// A single-line edit window. Where the program gave it a caret of its own (CreateCaret), that
// caret stands in for Qt's text cursor: at the cursor, at the top of its line, as the system's
// edit keeps it.
class TLineWidget : public QLineEdit {
public:
    TLineWidget(QWidget* parent, TWinControl* control);
    // The window owning the caret now, or nullptr.
    HWND CaretWindow() const {
        // The handle is compared only once it is allocated; before that the answer is nullptr and
        // the edit keeps Qt's own cursor.
        return control_->HandleAllocated() && CaretSupport::Owner() == control_->GetHandle()
                   ? control_->GetHandle()
                   : nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, so the caret lands on top of the text and a second painter
        // is opened only after Qt's own has finished.
        QLineEdit::paintEvent(event);
        const HWND window = CaretWindow();
        if (!window || !isEnabled()) return; // as Qt's cursor
        // Qt's cursor rectangle begins 5 pixels before the cursor.
        const QPoint at(cursorRect().left() + 5, cursorRect().top());
        // The caret is placed in client coordinates, while cursorRect counts from the widget's
        // corner. A widget at (2, 2) with a zero client offset and its cursor at (10, 3) places
        // the caret at (12, 5).
        const TPoint offset = control_->GetClientOffset();
        const QPoint client = at + pos() - QPoint(offset.X, offset.Y);
        CaretSupport::Place(window, Point(client.x(), client.y()));
        TRect caret;
        if (!CaretSupport::Shown(window, caret)) return;
        QPainter painter(this);
        // The shift turns client coordinates back into the widget's own, which the painter uses:
        // with the cursor at (10, 3) and the client point (12, 5) it is (-2, -2).
        CaretSupport::Paint(painter, caret, at.x() - client.x(), at.y() - client.y());
    }

private:
    TWinControl* control_;
};

// Qt draws no text cursor (it has no width) in an edit whose caret the program owns.
class TCaretStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style it wraps, so it gets a fresh instance made by name
    // instead of the application's own, which would otherwise change owner.
    TCaretStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
        // The application object becomes the owner, because setStyle on a widget does not take the
        // style over.
        setParent(QApplication::instance());
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // The edit is found through the option's style object, so a query without an option gets
        // the ordinary width. CaretWindow is asked on each query, so Qt's cursor comes back as
        // soon as the program's caret is gone.
        if (metric == PM_TextCursorWidth && option)
            if (auto* line = dynamic_cast<const TLineWidget*>(option->styleObject);
                line && line->CaretWindow())
                return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

TLineWidget::TLineWidget(QWidget* parent, TWinControl* control) : QLineEdit(parent), control_(control) {
    // One style for every edit, going with the application (which outlives the widgets).
    static QPointer<TCaretStyle> style;
    // The QPointer turns null when the application deletes the style, so a later edit makes a new
    // one instead of using a dangling pointer.
    if (!style) style = new TCaretStyle;
    setStyle(style);
}

} // namespace

// The native edit, of which CreateWidget sets one: line for a single-line window, plain for a
// multi-line one. Both are null while there is no widget. The parent widget owns the edits; a
// QPointer clears itself when Qt deletes its target, so testing it before each use is enough.
struct TEditWindow::Native {
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> plain;
};

TEditWindow::TEditWindow(TWinControl* control) : native_(std::make_unique<Native>()), control_(control) {}

// Defined here, where Native is complete, since the unique_ptr needs the whole type to delete it.
TEditWindow::~TEditWindow() = default;

// Bits are only added, so styles already in params stay. The properties are read as they are at
// the time of the call.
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

// Builds the native edit from the stored state. The text goes in before the signals are connected,
// so loading it neither reports a change nor sets modified_. The handlers capture this but are
// tied to the widget, so they end with it; this object has to live as long as the widget does.
QWidget* TEditWindow::CreateWidget(QWidget* host) {
    if (multiLine_) {
        auto* plain = new QPlainTextEdit(host);
        native_->plain = plain;
        plain->setPlainText(FromCrLf(text_));
        // textChanged comes for the user's edits and the program's alike. settingText_ tells them
        // apart for modified_, while OnChange runs for both.
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [this] {
            if (!settingText_) modified_ = true;
            if (OnChange) InputRouting::RunHandler(OnChange);
        });
        // As the system's edit, a bar with nothing to scroll shows disabled, without a thumb.
        for (QScrollBar* bar : {plain->verticalScrollBar(), plain->horizontalScrollBar()}) {
            const auto follow = [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); };
            QObject::connect(bar, &QScrollBar::rangeChanged, bar, follow);
            // rangeChanged reports only later changes, so the starting range is applied by hand: 0
            // to 0 disables the bar, 0 to 5 enables it.
            follow(bar->minimum(), bar->maximum());
        }
    } else {
        auto* line = new TLineWidget(host, control_);
        native_->line = line;
        line->setText(ToQ(text_));
        // Unlike textChanged, textEdited is not sent by setText, so no check of settingText_ is
        // needed here.
        QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString&) { modified_ = true; });
        QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString&) {
            if (OnChange) InputRouting::RunHandler(OnChange);
        });
    }
    Apply();
    ApplyFont();
    ApplyColor();
    return GetWidget();
}

// Saves the text before letting go of the widget, because GetText falls back on text_ afterwards
// and the next CreateWidget loads it again. The pointers are only cleared; the widget is not
// deleted here. Cursor, selection and undo history are not saved.
void TEditWindow::DestroyWidget() {
    if (GetWidget()) text_ = GetText();
    native_->line = nullptr;
    native_->plain = nullptr;
}

QWidget* TEditWindow::GetWidget() const {
    return native_->line ? static_cast<QWidget*>(native_->line.data()) : native_->plain.data();
}

// Carries the stored properties over to the native edit. The setters call it after each change and
// CreateWidget calls it once; without a widget it does nothing, and the values wait in their
// fields.
void TEditWindow::Apply() {
    if (QLineEdit* line = native_->line) {
        // Qt sets the text anew (losing the selection) on some of these: only changes are applied.
        const int maxLength = maxLength_ > 0 ? maxLength_ : 32767;
        // A maxLength_ of 0 means no limit of its own and becomes 32767, which is also Qt's
        // default, so a fresh edit without a limit is left untouched.
        if (line->maxLength() != maxLength) line->setMaxLength(maxLength);
        if (line->isReadOnly() != readOnly_) line->setReadOnly(readOnly_);
        // Any character other than zero switches to Qt's masked display. The character itself
        // stays in passwordChar_, from which EM_GETPASSWORDCHAR answers.
        const auto echo = passwordChar_ ? QLineEdit::Password : QLineEdit::Normal;
        if (line->echoMode() != echo) line->setEchoMode(echo);
        if (line->hasFrame() != border_) line->setFrame(border_);
        if (line->textMargins() != QMargins(leftMargin_, 0, rightMargin_, 0))
            line->setTextMargins(leftMargin_, 0, rightMargin_, 0);
    }
    if (QPlainTextEdit* plain = native_->plain) {
        plain->setReadOnly(readOnly_);
        plain->setFrameShape(border_ ? QFrame::StyledPanel : QFrame::NoFrame);
        // scrollBars_ is a bit set: 1 is horizontal, 2 vertical and 3 both.
        const bool horizontal = scrollBars_ & 1, vertical = scrollBars_ & 2;
        // A horizontal scroll bar turns word wrapping off, as on the system.
        plain->setLineWrapMode(wordWrap_ && !horizontal ? QPlainTextEdit::WidgetWidth
                                                        : QPlainTextEdit::NoWrap);
        // A bar is either always there or never, not shown on demand; the rangeChanged handler
        // from CreateWidget greys it when there is nothing to scroll.
        plain->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        plain->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

// The native edit is the source of the text while it exists; text_ answers only without one.
// Multi-line text comes from Qt with a bare LF between lines and leaves here with CR LF.
std::string TEditWindow::GetText() const {
    if (native_->line) return native_->line->text().toStdString();
    if (native_->plain) return ToCrLf(native_->plain->toPlainText());
    return text_;
}

// Replaces the whole text as the program's own change: case conversion comes first, then the cut
// to maxLength_ for a single-line window, so "abcde" with ecUpperCase and a limit of 3 becomes
// "ABC". Afterwards the text counts as unmodified.
void TEditWindow::SetText(const std::string& value) {
    std::string text = WithCharCase(value);
    if (!multiLine_ && maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_) text.resize(maxLength_);
    // Raised around the native calls because their signals run inside them; without it the
    // multi-line textChanged handler would take this for a user's edit.
    settingText_ = true;
    text_ = text;
    if (native_->line) {
        native_->line->setText(ToQ(text));
        // As the system's edit control, a new text leaves the caret before its first character.
        native_->line->setCursorPosition(0);
    }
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
    // The cast to unsigned char is required: toupper and tolower are undefined for negative
    // values, which a plain char above 127 may have.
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
    // The present text goes through SetText, which converts it, clears modified_ and moves the
    // caret to the front. Going back to ecNormal leaves the text as it is, since its earlier case
    // is not kept.
    if (value != ecNormal) SetText(GetText());
}

void TEditWindow::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    Apply();
}

void TEditWindow::SetScrollBars(int value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    Apply();
}

void TEditWindow::SetBorder(bool value) {
    if (value == border_) return;
    border_ = value;
    Apply();
}

// The start of the selection, or the caret where nothing is selected, in bytes. Without a widget
// it is 0; asking does not create one, unlike the setters, which call HandleNeeded.
int TEditWindow::GetSelStart() const {
    if (QLineEdit* line = native_->line) {
        // Qt answers -1 as the selection start when nothing is selected, so the cursor position is
        // used then.
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return IndexToByte(line->text(), start);
    }
    // The text before the selection is converted and measured, so each line break adds a byte:
    // position 4 in "ab\ncd" follows "ab\nc", which is "ab\r\nc", and gives 5.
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
    // Measured on the converted selection too: "b\nc" counts as 4 bytes, because its line break is
    // CR LF outside.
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
    // The reverse of the measuring in GetSelStart: the first bytes of the CR LF text are converted
    // back and counted. In "ab\r\ncd", 4 bytes are "ab\r\n", which is "ab\n", so the position is
    // 3. Clamping turns a negative value into 0 and one past the end into the end, as QTextCursor
    // refuses positions outside the document.
    const std::string crlf = ToCrLf(plain);
    bytes = std::clamp(bytes, 0, static_cast<int>(crlf.size()));
    return static_cast<int>(FromCrLf(crlf.substr(0, static_cast<std::size_t>(bytes))).size());
}
} // namespace

// Moves the caret and drops any selection, so a caller that wants both has to set the start before
// the length. HandleNeeded comes first because the position lives only in the native edit.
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
        // Both ends are converted separately, since a length in bytes is not one in characters. In
        // "aéb", start 1 and length 2 cover bytes 1 to 3, which are indexes 1 to 2, so one
        // character is selected. A negative length counts as 0.
        const int from = ByteToIndex(line->text(), start);
        const int to = ByteToIndex(line->text(), start + std::max(value, 0));
        line->setSelection(from, to - from);
    }
    if (QPlainTextEdit* plain = native_->plain) {
        QTextCursor cursor = plain->textCursor();
        // The first setPosition moves anchor and caret to the start; the second, with KeepAnchor,
        // moves only the caret, which spans the selection.
        cursor.setPosition(PlainIndex(plain->toPlainText(), start));
        cursor.setPosition(PlainIndex(plain->toPlainText(), start + std::max(value, 0)),
                           QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

std::string TEditWindow::GetSelText() const {
    if (QLineEdit* line = native_->line) return line->selectedText().toStdString();
    // QTextCursor separates lines in selectedText with the paragraph separator U+2029 instead of
    // LF, so that is replaced before ToCrLf can find the line breaks.
    if (QPlainTextEdit* plain = native_->plain)
        return ToCrLf(plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    return "";
}

// Replaces the selection, or inserts at the caret when there is none. An empty value therefore
// deletes the selection, which WM_CLEAR relies on.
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

// The text colour belongs to the palette, not to the QFont that ApplyFont sets, so a new font
// colour takes effect only through here.
void TEditWindow::ApplyColor() {
    if (QWidget* widget = GetWidget()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, QtSupport::ToQColor(control_->GetColor()));
        // This sets the role for all colour groups, so the disabled colour has to be set after it
        // or it would be overwritten.
        palette.setColor(QPalette::Text, QtSupport::ToQColor(control_->GetFont()->GetColor()));
        // Disabled, the text is grey, unless grey is the background it would vanish into.
        const bool greyBackground = ColorToRGB(control_->GetColor()) == ColorToRGB(clGrayText);
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         QtSupport::ToQColor(greyBackground ? control_->GetFont()->GetColor() : clGrayText));
        widget->setPalette(palette);
    }
}

// Maps the system's edit messages to the methods above. True means the message is done and Result,
// where the message has one, is filled in; false leaves it to the caller.
bool TEditWindow::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_KILLFOCUS:
        // As the system's edit, the caret goes with the focus.
        if (control_->HandleAllocated() && CaretSupport::Owner() == control_->GetHandle()) DestroyCaret();
        // False, although the caret has been dealt with, so that the normal handling of losing the
        // focus still follows.
        return false;
    case WM_GETDLGCODE:
        message.Result =
            DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (multiLine_ ? UINT(DLGC_WANTALLKEYS) : 0u);
        return true;
    case EM_GETSEL: {
        const int start = GetSelStart();
        const int end = start + GetSelLength();
        // Both pointers are optional. Result packs the same positions into 16 bits each, start in
        // the low word: 2 and 5 give 0x00050002. Positions above 65535 are whole only through the
        // pointers.
        if (message.WParam) *reinterpret_cast<DWORD*>(message.WParam) = static_cast<DWORD>(start);
        if (message.LParam) *reinterpret_cast<DWORD*>(message.LParam) = static_cast<DWORD>(end);
        message.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
        return true;
    }
    case EM_SETSEL: {
        // (0, -1) selects everything; (-1, any) removes the selection.
        const int length = static_cast<int>(GetText().size());
        // Going through the signed type of pointer width brings a -1 sent as an unsigned WParam
        // back as -1, which the next test depends on.
        int start = static_cast<int>(static_cast<std::intptr_t>(message.WParam));
        int end = static_cast<int>(message.LParam);
        if (start == -1) {
            // Setting the caret to the selection's own start is what collapses it.
            SetSelStart(GetSelStart());
            return true;
        }
        // Has to come before the clamping, which would turn a negative end into 0 instead of the
        // end of the text.
        if (end < 0) end = length;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        // The caret goes to end, also when it lies before start.
        if (QLineEdit* line = native_->line; line && end < start) {
            const int from = ByteToIndex(line->text(), start);
            // The length is negative here, which makes Qt put the cursor at the lower end. In
            // "hello", (4, 1) gives setSelection(4, -3): "ell" is selected with the caret at 1.
            line->setSelection(from, ByteToIndex(line->text(), end) - from);
            return true;
        }
        // Start before length, as SetSelLength measures from the current start: (1, 4) becomes
        // start 1 and length 3.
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
        // Through unsigned char, so that a character above 127 does not arrive as a negative
        // number.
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
        // The flags in WParam choose which margins change; the left one travels in the low word of
        // LParam, the right one in the high word. A margin without its flag keeps its value.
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
            // Client coordinates; the widget may cover less than the client area.
            const QWidget* widget = GetWidget();
            // The margins are the gaps between the rectangle and the widget's edges, never below
            // 0. For a widget at x 2 with width 100, a rectangle from 5 to 90 gives 3 on the left
            // and 102 - 90 = 12 on the right. Without a widget, the client area stands in for it.
            leftMargin_ = std::max(rect.Left - (widget ? widget->x() : 0), 0);
            rightMargin_ = std::max(
                (widget ? widget->x() + widget->width() : control_->GetClientWidth()) - rect.Right, 0);
            Apply();
            if (QLineEdit* line = native_->line) {
                // Only the vertical part of the alignment is replaced; left, centred or right
                // stays as it was.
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
        // A std::string cannot be made from a null pointer, so a missing text becomes an empty one
        // and deletes the selection.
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
