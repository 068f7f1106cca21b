// Group boxes: a frame with a caption around child controls.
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

// ---------------------------------------------------------------------------------------------
// Group boxes

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    // Lets the box act as a container for other controls.
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetBounds(0, 0, 185, 105);
    SetParentColor(true);
}

void TCustomGroupBox::Dispatch(TMessage& message) {
    if (message.Msg == CM_DIALOGCHAR) {
        const char hotkey = GetHotkey(GetCaption());
        // The cast to unsigned char keeps toupper within its valid range for bytes above 127.
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(message.WParam)));
        // A hotkey of 0 means the caption has none; without that test a character of 0 would match
        // it.
        if (hotkey && hotkey == key && CanFocus()) {
            if (TWinControl* target = AcceleratorTarget()) {
                target->SetFocus();
                message.Result = 1;
                return;
            }
        }
    }
    TCustomControl::Dispatch(message);
}

TWinControl* TCustomGroupBox::AcceleratorTarget() const {
    // The first choice is a child that is a tab stop. If there is none, the second search drops
    // that condition.
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) return first;
    return FindNextControl(nullptr, true, false, false);
}

int TCustomGroupBox::CaptionHeight() const {
    return FontLineHeight(GetFont());
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    // Children start below the caption and one pixel inside the frame: with a caption height of
    // 17, a 185 by 105 area becomes left 1, top 18, right 184, bottom 104.
    rect.Top += CaptionHeight();
    InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(client);
    // The frame's top line runs through the middle of the caption: a height of 17 puts it at 8.
    const int half = CaptionHeight() / 2;
    TRect frame = Rect(client.Left, client.Top + half, client.Right, client.Bottom);
    DrawEdge(canvas->GetHandle(), frame, EDGE_ETCHED, BF_RECT);
    const std::string caption = GetCaption();
    if (caption.empty()) return;
    canvas->SetFont(GetFont());
    TRect text = MeasureText(GetFont(), caption, Rect(0, 0, 10000, 0), DT_SINGLELINE);
    OffsetRect(text, 8, 0);
    canvas->GetBrush()->SetColor(GetColor());
    // Clears the piece of frame line behind the caption, two pixels wider on each side. A caption
    // 40 wide spans 8 to 48, so the gap runs from 6 to 50. It must come after DrawEdge and before
    // the text.
    canvas->FillRect(Rect(text.Left - 2, text.Top, text.Right + 2, text.Bottom));
    canvas->GetBrush()->SetStyle(bsClear);
    DrawText(canvas->GetHandle(), caption, text, DT_SINGLELINE);
}

void TCustomGroupBox::TextChanged() {
    // A repaint is enough, as the caption's height depends on the font and not on the text.
    Invalidate();
}

void TCustomGroupBox::FontChanged() {
    // The font sets the caption height, which AdjustClientRect takes off the children's area, so
    // they have to be aligned again.
    Realign();
    Invalidate();
}
