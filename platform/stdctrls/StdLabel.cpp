// Labels: text drawn on the parent, with accelerator characters, word wrap and auto size.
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

// Two kinds of caption: a label painted without a window of its own, and a static text that is a
// windowed control with an optional border. In both, changes to text or font lead to AdjustBounds,
// which measures the caption and resizes the control if auto size is on, and Paint draws with
// flags that match the accelerator setting. A label can also name a focus control; Dispatch then
// turns the label's accelerator character into a focus change, and labels that share a character
// take turns.
const TPublished<TCustomLabel> labelProperties{
    {"Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment},
    {"Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout},
    {"WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap},
    {"AutoSize", &TCustomLabel::GetAutoSize, &TCustomLabel::SetAutoSize},
    {"Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent},
    {"ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar},
    {"FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Labels

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(GetControlStyle() + csReplicatable);
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

// Measuring and painting both use these flags; if they differed, an auto-sized label could cut off
// or misplace its text.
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
    // A clear brush lets the text go down without a background box, which a transparent label
    // needs.
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->SetFont(GetFont());
    if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
    const std::string text = GetCaption();
    // The text is measured at the label's width and moved down by the spare height. In a label 40
    // high with text 16 high the spare height is 24, so centred text starts at 12 and bottom text
    // at 24.
    if (layout_ != tlTop) {
        const TRect needed = MeasureText(GetFont(), text, Rect(0, 0, rect.Width(), 0), DrawTextFlags());
        const int offset = rect.Height() - needed.Height();
        rect.Top += layout_ == tlCenter ? offset / 2 : offset;
    }
    DrawText(canvas->GetHandle(), text, rect, DrawTextFlags());
}

void TCustomLabel::AdjustBounds() {
    // While the form is loading, the properties arrive one by one, and resizing after each would
    // work from half-read settings.
    if (!autoSize_ || GetComponentState().Contains(csLoading)) return;
    // Wrapped text keeps the label's width and only the height follows. Unwrapped text is measured
    // against a width large enough not to limit it.
    const int width = wordWrap_ ? GetWidth() : 10000;
    const TRect needed = MeasureText(GetFont(), GetCaption(), Rect(0, 0, width, 0), DrawTextFlags());
    int left = GetLeft();
    const int newWidth = wordWrap_ ? GetWidth() : needed.Width();
    // A right-aligned label keeps its right edge, a centred one its centre.
    if (alignment_ == taRightJustify) left += GetWidth() - newWidth;
    // For a label at 100 that shrinks from 65 to 45 wide, a right-aligned one moves to 120 and
    // still ends at 165, while a centred one moves to 110.
    if (alignment_ == taCenter) left += (GetWidth() - newWidth) / 2;
    SetBounds(left, GetTop(), newWidth, needed.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    // Alignment moves the text inside the label but does not change the size it needs, so there is
    // nothing to adjust.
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
    // Asks the control to report its destruction, which Notification uses to clear the pointer.
    // Without this, focusControl_ could outlive the control.
    if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

namespace {

// True if the label shows accelerators, its control can take the focus now, and the caption's
// hotkey equals the upper-cased key.
bool TakesAccelerator(const TCustomLabel* label, char key) {
    TWinControl* control = label->GetFocusControl();
    if (!label->GetShowAccelChar() || !control || !control->CanFocus()) return false;
    const char hotkey = GetHotkey(label->GetCaption());
    return hotkey && hotkey == std::toupper(static_cast<unsigned char>(key));
}

// The labels under parent in the order the form offers them a character.
void CollectLabels(TWinControl* parent, std::vector<TCustomLabel*>& labels) {
    // Depth first in control order: the labels inside a window come before those of its later
    // siblings.
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* child = parent->GetControls(i);
        if (auto* label = dynamic_cast<TCustomLabel*>(child)) labels.push_back(label);
        if (auto* window = dynamic_cast<TWinControl*>(child)) CollectLabels(window, labels);
    }
}

} // namespace

// Each label asked works out the same turn order and accepts only if the turn is its own, so no
// shared record of the last one is needed.
bool TCustomLabel::Accelerate(char key) {
    if (!TakesAccelerator(this, key)) return false;
    // Labels of one form sharing a key take turns: the key goes to the one after the label whose
    // control has the focus.
    TWinControl* root = GetParent();
    // Climbs to the outermost parent, so that labels in different panels of one form share the
    // same turns.
    while (root && root->GetParent())
        root = root->GetParent();
    std::vector<TCustomLabel*> labels;
    if (root) CollectLabels(root, labels);
    // Leaves only labels that could accept the key. That also guarantees a focus control for each
    // one, which the search below dereferences.
    std::erase_if(
        labels, [key](TCustomLabel* label) { return !label->GetEnabled() || !TakesAccelerator(label, key); });
    const auto focused = std::find_if(labels.begin(), labels.end(), [](TCustomLabel* label) {
        return label->GetFocusControl()->Focused();
    });
    // With labels A, B and C on one key and the focus on B's control, C is next; from C it wraps
    // to A. If none of their controls has the focus, A is first.
    auto next = focused == labels.end() ? labels.begin() : focused + 1;
    if (next == labels.end()) next = labels.begin();
    if (*next != this) return false;
    focusControl_->SetFocus();
    return true;
}

void TCustomLabel::Dispatch(TMessage& message) {
    if (message.Msg == CM_DIALOGCHAR && GetEnabled() && Accelerate(static_cast<char>(message.WParam))) {
        // A result of 1 reports the character as used, and the message goes no further.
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
    // AdjustBounds returns early during loading, so the size is worked out here, after the
    // inherited call has ended the loading state.
    TCustomControl::Loaded();
    AdjustBounds();
}

void TStaticText::AdjustBounds() {
    if (!autoSize_ || GetComponentState().Contains(csLoading)) return;
    const UINT flags = DT_SINGLELINE | DT_EXPANDTABS | (showAccelChar_ ? 0u : UINT(DT_NOPREFIX));
    const TRect needed = MeasureText(GetFont(), GetCaption(), Rect(0, 0, 10000, 0), flags);
    const int inset = BorderInset();
    // The border lies outside the text, so its inset counts twice in each direction: with an inset
    // of 1, text of 40 by 13 gives a control of 42 by 15.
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
        // BF_ADJUST shrinks rect to the inside of the edge, as InflateRect does for the single
        // border, so the text keeps clear of either.
        DrawEdge(canvas->GetHandle(), rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->SetFont(GetFont());
    // Word break matters when auto size is off and the text is wider than the control;
    // AdjustBounds measures a single line.
    UINT flags = DT_EXPANDTABS | DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    if (alignment_ == taCenter) flags |= DT_CENTER;
    if (alignment_ == taRightJustify) flags |= DT_RIGHT;
    DrawText(canvas->GetHandle(), GetCaption(), rect, flags);
}
