// The hint window: a small frameless window drawing the hint text.
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

// ---------------------------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    // Paint fills the whole client rectangle, which is what csOpaque promises.
    SetControlStyle(GetControlStyle() + csOpaque);
    SetColor(Application ? Application->GetHintColor() : clInfoBk);
    SetBounds(0, 0, 0, 0);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Style is replaced outright, dropping what the base class chose, while the extended flags are
    // added to its own. WS_EX_NOACTIVATE keeps a hint from taking activation from the form in use.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;
}

// Measures with DT_CALCRECT, which draws nothing, then adds room for the border: text of 100 by 13
// gives 106 by 15, and Paint's inset leaves 102 by 13 for it.
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    TRect rect = Rect(0, 0, maxWidth, 0);
    GetCanvas()->SetFont(GetFont());
    DrawText(GetCanvas()->GetHandle(), hint, rect, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    rect.Right += 6;
    rect.Bottom += 2;
    return rect;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
    SetCaption(hint);
    const int screenWidth = Screen->GetWidth(), screenHeight = Screen->GetHeight();
    if (rect.Right > screenWidth) OffsetRect(rect, screenWidth - rect.Right, 0);
    if (rect.Bottom > screenHeight) OffsetRect(rect, 0, screenHeight - rect.Bottom);
    // Left and top are corrected last, so a hint larger than the screen keeps its beginning
    // visible: on a width of 1000, 0..1200 moves to -200..1000 and back to 0..1200.
    if (rect.Left < 0) OffsetRect(rect, -rect.Left, 0);
    if (rect.Top < 0) OffsetRect(rect, 0, -rect.Top);
    SetBoundsRect(rect);
    // The host widget is used unchecked on the next line, so the handle must exist first.
    HandleNeeded();
    GetHostWidget()->show();
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    // Only hides the widget, so ActivateHint can show it again.
    if (QWidget* widget = GetHostWidget()) widget->hide();
}

bool THintWindow::IsShowing() const {
    QWidget* widget = GetHostWidget();
    return widget && widget->isVisible();
}

void THintWindow::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    canvas->GetBrush()->SetColor(clWindowFrame);
    canvas->FrameRect(rect);
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    // Must stay within the margins CalcHintRect adds, or the text may wrap differently than
    // measured.
    InflateRect(rect, -2, -1);
    DrawText(canvas->GetHandle(), GetCaption(), rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
