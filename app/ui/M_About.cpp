// The about box. Name and version come from the program's version information, so they follow the
// project's version.
#include "app/ui/M_About.h"

#include "app/ui/M_Main.h"
#include "app/ui/M_Splash.h"
#include "controls/VersionInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

// Builds the whole about box in its constructor at fixed positions, then fills in the product name
// and version from the running program's file. No click handler is needed, because the button's
// modal result ends ShowModal. ShowAbout makes a new box for each call, so nothing is kept between
// showings.
TMAbout::TMAbout(TComponent* owner) : TForm(owner) {
    SetName("MAbout");
    SetCaption("About");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(376);
    SetClientHeight(400);
    img = PlaceControl<TImage>(this, this, "img", 8, 8, 360, 200);
    img->SetTransparent(true);
    // Draws straight into the image's own bitmap, so no picture has to be loaded from a file.
    DrawProductPicture(*img->GetPicture()->GetBitmap());
    lblProduct = PlaceControl<TLabel>(this, this, "lblProduct", 8, 216, 240, 20);
    lblProduct->GetFont()->SetStyle({fsBold});
    lblProduct->GetFont()->SetSize(12);
    lblBuild = PlaceControl<TLabel>(this, this, "lblBuild", 260, 219, 108, 16);
    lblCredits = PlaceControl<TLabel>(this, this, "lblCredits", 8, 244, 360, 16);
    lblCredits->SetCaption("Written by the TavrolinkLite developers for Quenmarsh.");
    lblContact = PlaceControl<TLabel>(this, this, "lblContact", 8, 262, 360, 16);
    lblContact->SetCaption("Questions and suggestions: ask the person who looks after your rosters.");
    memAcknowledgements = PlaceControl<TMemo>(this, this, "memAcknowledgements", 8, 284, 360, 74);
    memAcknowledgements->SetReadOnly(true);
    memAcknowledgements->SetScrollBars(ssVertical);
    memAcknowledgements->GetLines()->SetText("Built with Qt, unixODBC and SQLite.\r\n"
                                             "Fonts: Liberation Sans.\r\n"
                                             "Thanks to everyone who tried the rosters and told us what "
                                             "was missing.");
    btnOk = PlaceControl<TButton>(this, this, "btnOk", 150, 366, 75, 25);
    btnOk->SetCaption("&OK");
    // Default and cancel together let both Enter and Esc press this one button, and either way the
    // box answers mrOk.
    btnOk->SetDefault(true);
    btnOk->SetCancel(true);
    btnOk->SetModalResult(mrOk);
    // The memo would keep Enter and Esc from the button.
    memAcknowledgements->SetTabStop(false);
    // Runs at each showing and puts the focus on the button, not on the memo made before it.
    OnShow = [this](TObject*) { SetActiveControl(btnOk); };
    const TVersionInfo version(GetProgramFileName());
    // The first half of the product version packs two numbers of 16 bits, major above minor:
    // 0x00020005 gives 2 and 5, shown after the name as "2.5".
    const DWORD mostSignificant = version.GetProductVersion().first;
    lblProduct->SetCaption(
        Format("%s %d.%d", {version.GetProductName(), static_cast<int>(mostSignificant >> 16),
                            static_cast<int>(mostSignificant & 0xFFFF)}));
    // Fixed text, which does not follow the version information read above.
    lblBuild->SetCaption("(Build 138)");
}

void ShowAbout() {
    // The main window is the owner, yet the box is freed here when the pointer goes out of scope,
    // also if ShowModal throws. A component leaves its owner's list when destroyed, so it is not
    // freed a second time.
    std::unique_ptr<TMAbout, TObjectFree> about(new TMAbout(MMain));
    about->ShowModal();
}
