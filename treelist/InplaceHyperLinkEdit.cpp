// The hyperlink editor.
#include "treelist/InplaceHyperLinkEdit.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/UrlLauncher.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Strings.h"

namespace {

// Registered with the screen on first use, after the program's resources are.
TCursor HandPointCursor() {
    // The static initialiser runs once, so the cursor is loaded and registered a single time; a
    // failed load is remembered too, and the standard hand is used from then on.
    static const bool registered = [] {
        HCURSOR hand = LoadCursor(HInstance, "QM_HANDPOINT");
        if (hand) Screen->SetCursors(crQmHandPoint, hand);
        return hand != nullptr;
    }();
    return registered ? crQmHandPoint : crHandPoint;
}

} // namespace

void TqmInplaceHyperLinkEdit::DoStart() {
    // Empty or blank text opens nothing.
    if (Trim(GetText()).empty()) return;
    OpenUrl(GetText());
}

TColor TqmInplaceHyperLinkEdit::GetEditFontColor() {
    return clBlue;
}

TColor TqmInplaceHyperLinkEdit::GetEditBackgroundColor() {
    return clWhite;
}

bool TqmInplaceHyperLinkEdit::GetSingleClick() {
    // With false, ActivateByClick returns at once, while a left release inside the editor still
    // opens the link through MouseUp.
    return false;
}

TShortCut TqmInplaceHyperLinkEdit::GetStartKey() {
    // Ctrl+Enter by default; a descendant that returns 0 turns the key off, since KeyDown tests
    // for 0 first.
    return ShortCut(VK_RETURN, TShiftState{ssCtrl});
}

void TqmInplaceHyperLinkEdit::InitEditor() {
    // The base runs first, so nothing it sets can replace the link's colours and underline.
    TqmInplaceTextEdit::InitEditor();
    GetFont()->SetColor(GetEditFontColor());
    GetFont()->SetStyle(GetFont()->GetStyle() + fsUnderline);
    SetColor(GetEditBackgroundColor());
    // The link shows from its start.
    SetSelStart(0);
}

void TqmInplaceHyperLinkEdit::ActivateByClick() {
    if (!GetSingleClick()) return;
    // The editor shows before the link opens.
    if (HandleAllocated()) UpdateWindow(GetHandle());
    DoStart();
}

void TqmInplaceHyperLinkEdit::KeyDown(WORD& key, TShiftState shift) {
    const TShortCut start = GetStartKey();
    if (start != 0 && ShortCut(key, shift) == start) {
        DoStart();
        // The key press has already queued its WM_CHAR (10 for Ctrl+Enter), which would otherwise
        // arrive as typed input.
        KillMessage(GetHandle(), WM_CHAR);
        key = 0;
        return;
    }
    TqmInplaceTextEdit::KeyDown(key, shift);
}

void TqmInplaceHyperLinkEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TqmInplaceTextEdit::MouseUp(button, shift, x, y);
    // A release after dragging out of the editor opens nothing.
    if (button == mbLeft && PtInRect(GetClientRect(), Point(x, y))) DoStart();
}

void TqmInplaceHyperLinkEdit::WndProc(TMessage& message) {
    if (message.Msg == WM_SETCURSOR) {
        ::SetCursor(Screen->GetCursors(HandPointCursor()));
        // A result of 1 ends the cursor handling; passing the message on would let the base set
        // its own cursor.
        message.Result = 1;
        return;
    }
    TqmInplaceTextEdit::WndProc(message);
}
