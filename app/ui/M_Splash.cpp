// The splash. The window takes the outline of its picture (pixels unlike the top-left one), so the
// rounded card shows without a frame; a press anywhere drags it.
#include "app/ui/M_Splash.h"

#include "controls/ShapedForm.h"
#include "controls/VersionInfo.h"
#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ExtControls.h"

TMSplash* MSplash = nullptr;

void DrawProductPicture(TBitmap& picture) {
    LoadBitmapResource(picture, "LOGO16");
    const TVersionInfo version(GetProgramFileName());
    const DWORD mostSignificant = version.GetProductVersion().first;
    TCanvas* canvas = picture.GetCanvas();
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetFont()->SetColor(clWhite);
    canvas->GetFont()->SetSize(18);
    canvas->GetFont()->SetStyle({fsBold});
    canvas->TextOut(172, 76, version.GetProductName());
    canvas->GetFont()->SetSize(10);
    canvas->GetFont()->SetStyle({});
    canvas->TextOut(172, 122,
                    Format("Version %d.%d", {static_cast<int>(mostSignificant >> 16),
                                             static_cast<int>(mostSignificant & 0xFFFF)}));
    canvas->TextOut(172, 142, "Rostering for people and assets");
}

TMSplash::TMSplash(TComponent* owner) : TForm(owner) {
    SetName("MSplash");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    img = new TImage(this);
    img->SetName("img");
    img->SetParent(this);
    img->SetAlign(alClient);
    DrawProductPicture(*img->GetPicture()->GetBitmap());
    // The shaping picture lies over img and shows the same, so a press anywhere drags the window.
    shf = new TqmfShapedForm(this);
    shf->SetName("shf");
    shf->SetParent(this);
    shf->SetAlign(alClient);
    shf->SetAutoSize(true);
    shf->SetTransparent(true);
    shf->SetAlwaysMove(true);
    DrawProductPicture(*shf->GetPicture()->GetBitmap());
    shf->SetActive(true);
    SetClientWidth(img->GetPicture()->GetWidth());
    SetClientHeight(img->GetPicture()->GetHeight());
    OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
}

TMSplash::~TMSplash() {
    if (MSplash == this) MSplash = nullptr;
}

void ShowSplash() {
    if (!MSplash) MSplash = new TMSplash(nullptr);
    MSplash->Show();
    Application->ProcessMessages();
}

void HideSplash() {
    if (!MSplash) return;
    TMSplash* splash = MSplash;
    MSplash = nullptr;
    splash->Free();
}
