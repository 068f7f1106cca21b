// The demo form's controls. The glyph is drawn here: a green tick on the fuchsia that the
// buttons take as transparent.
#include "EditDemoForm.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/DateTime.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

namespace {

// Builds the demo form from the top down: a panel of speed buttons that share one drawn tick, then
// the file and folder edits on the left and three date and time spins on the right. Helpers create
// each button, label and spin, give it an owner and place it on its parent. The form owns the
// controls directly or through the panel, so the pointers handed back in TEditDemo own nothing and
// end with the form.
std::unique_ptr<TBitmap, TObjectFree> TickGlyph() {
    std::unique_ptr<TBitmap, TObjectFree> glyph(new TBitmap);
    glyph->SetSize(16, 16);
    TCanvas* canvas = glyph->GetCanvas();
    canvas->GetBrush()->SetColor(clFuchsia);
    canvas->FillRect(Rect(0, 0, 16, 16));
    canvas->GetPen()->SetColor(clGreen);
    // Three strokes, each one pixel below the last, make a thick tick. The lowest point, 10 + 2 =
    // 12, stays inside the 16 pixels.
    for (int width = 0; width < 3; ++width) {
        canvas->MoveTo(3, 7 + width);
        canvas->LineTo(6, 10 + width);
        canvas->LineTo(13, 3 + width);
    }
    return glyph;
}

// Only the left edge varies. The buttons are 64 wide and the callers step by 68, which leaves gaps
// of 4 pixels; the last runs from 416 to 480 on a panel 500 wide.
TqmSpeedButton* AddButton(TWinControl* parent, int left, const std::string& caption, TBitmap* glyph) {
    auto* button = new TqmSpeedButton(parent);
    button->SetBounds(left, 30, 64, 44);
    button->SetCaption(caption);
    button->SetGlyph(glyph);
    button->SetParent(parent);
    return button;
}

void AddLabel(TWinControl* parent, int left, int top, const std::string& caption) {
    auto* label = new TLabel(parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetParent(parent);
}

} // namespace

TEditDemo FillEditDemo(TForm* form) {
    TEditDemo demo;
    // One tick serves all seven buttons and is freed when this function returns, so nothing that
    // outlives the call may hold this pointer.
    auto glyph = TickGlyph();
    auto* panel = new TPanel(form);
    panel->SetBounds(8, 8, 500, 86);
    panel->SetParent(form);
    AddLabel(panel, 8, 8,
             "Speed buttons: up, held down, exclusive, disabled, flat, flat under the mouse, menu");
    demo.Up = AddButton(panel, 8, "Up", glyph.get());
    demo.Held = AddButton(panel, 76, "Held", glyph.get());
    demo.Exclusive = AddButton(panel, 144, "Excl.", glyph.get());
    // The group comes first: as with the VCL's speed buttons, staying down is for a button that
    // belongs to a group.
    demo.Exclusive->SetGroupIndex(1);
    demo.Exclusive->SetDown(true);
    demo.Disabled = AddButton(panel, 212, "Off", glyph.get());
    demo.Disabled->SetEnabled(false);
    demo.FlatInactive = AddButton(panel, 280, "Flat", glyph.get());
    demo.FlatInactive->SetFlat(true);
    demo.FlatHot = AddButton(panel, 348, "Hot", glyph.get());
    demo.FlatHot->SetFlat(true);
    demo.WithMenu = AddButton(panel, 416, "Menu", glyph.get());
    demo.WithMenu->SetLayout(blGlyphLeft);
    // The form owns the menu and the menu owns its item, so both go when the form is freed.
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Choice");
    menu->GetItems()->Add(item);
    demo.WithMenu->SetDropDownMenu(menu);

    AddLabel(form, 8, 104, "Database file to restore:");
    demo.FileEdit = new TFilenameEdit(form);
    demo.FileEdit->SetBounds(8, 122, 300, 21);
    demo.FileEdit->SetDefaultExt("db");
    // Pairs of a caption and its pattern, all split by bars; the order of the pairs is the order
    // in the dialog's list.
    demo.FileEdit->SetFilter("Database Files (*.db)|*.db|All files (*.*)|*.*");
    demo.FileEdit->SetAcceptFiles(true);
    demo.FileEdit->SetParent(form);
    AddLabel(form, 8, 152, "Backup folder:");
    demo.FolderEdit = new TDirectoryEdit(form);
    demo.FolderEdit->SetBounds(8, 170, 300, 21);
    demo.FolderEdit->SetAcceptFiles(true);
    demo.FolderEdit->SetDialogKind(dkWin32);
    demo.FolderEdit->SetDialogText("Choose the folder for the backups:");
    demo.FolderEdit->SetParent(form);

    AddLabel(form, 310, 104, "Begin date, time and end date:");
    auto addSpin = [form](int top) {
        auto* spin = new TDateTimeSpin(form);
        spin->SetBounds(310, top, 160, 21);
        spin->SetParent(form);
        return spin;
    };
    demo.Date = addSpin(122);
    demo.Date->SetDateTime(EncodeDate(2026, 3, 2) + EncodeTime(8, 30, 0, 0));
    demo.Time = addSpin(150);
    demo.Time->SetDTFormat(dtfCustom);
    demo.Time->SetDTCustomFormat("hh:nn am/pm");
    // A quarter to four in the afternoon, so the 12-hour format has to show 3 with the second half
    // of the day.
    demo.Time->SetDateTime(EncodeDate(2026, 3, 2) + EncodeTime(15, 45, 0, 0));
    // Gets no date, so it stays empty.
    demo.Empty = addSpin(178);
    return demo;
}
