// Preferences. Both texts are written only after OK, header first.
#include "app/ui/M_Preferences.h"

#include "app/data/D_Main.h"
#include "app/ui/M_Main.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

// Builds a fixed-size dialog with two text boxes, and in ShowPreferences runs it modally over two
// values kept through DMain. The constructor only lays out controls and reads no settings, so the
// boxes must be filled before ShowModal. The buttons have no click handlers: each carries a modal
// result, and ShowPreferences decides from that result alone whether to write.
TMPreferences::TMPreferences(TComponent* owner) : TForm(owner) {
    SetName("MPreferences");
    SetCaption("Preferences");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poMainFormCenter);
    SetClientWidth(400);
    SetClientHeight(128);
    grpReports = PlaceControl<TGroupBox>(this, this, "grpReports", 8, 6, 384, 80);
    grpReports->SetCaption("Reports");
    auto* header = PlaceControl<TLabel>(this, grpReports, "lblReportsHeader", 10, 22, 50, 16);
    header->SetCaption("Header");
    edtReportsHeader = PlaceControl<TEdit>(this, grpReports, "edtReportsHeader", 64, 19, 308, 21);
    edtReportsHeader->SetMaxLength(60);
    header->SetFocusControl(edtReportsHeader);
    auto* footer = PlaceControl<TLabel>(this, grpReports, "lblReportsFooter", 10, 50, 50, 16);
    footer->SetCaption("Footer");
    edtReportsFooter = PlaceControl<TEdit>(this, grpReports, "edtReportsFooter", 64, 47, 308, 21);
    edtReportsFooter->SetMaxLength(60);
    footer->SetFocusControl(edtReportsFooter);
    btnOk = PlaceControl<TButton>(this, this, "btnOk", 236, 95, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->SetModalResult(mrOk);
    // Cancel ends at 317 + 75 = 392, in line with the group box (8 + 384), which leaves a margin
    // of 8 in the client width of 400.
    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 317, 95, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
}

void ShowPreferences() {
    std::unique_ptr<TMPreferences, TObjectFree> dialog(new TMPreferences(MMain));
    dialog->edtReportsHeader->SetText(DMain->GetRegistryValue(ReportsHeaderKey, ""));
    dialog->edtReportsFooter->SetText(DMain->GetRegistryValue(ReportsFooterKey, ""));
    // Any result but mrOk leaves before the first write, and the unique_ptr frees the dialog on
    // this path too.
    if (dialog->ShowModal() != mrOk) return;
    DMain->SetRegistryValue(ReportsHeaderKey, dialog->edtReportsHeader->GetText());
    DMain->SetRegistryValue(ReportsFooterKey, dialog->edtReportsFooter->GetText());
}
