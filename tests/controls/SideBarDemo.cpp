// The side bar demo: a flat and a standard side bar of the same groups, to try by hand
// (hover, click, drag items within and between the bars, Ctrl copies, switch groups), and a
// round shaped window that the mouse drags about.
#include "SideBarDemoData.h"
#include "controls/ShapedForm.h"
#include "controls/SideBar.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "resources/Resources.h"

#include <memory>

int main() {
    RegisterResources();
    Application->Initialize();
    Application->SetTitle("Side bar");
    LoadSideBarCursors();
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Side bar");
    form->SetBounds(100, 100, 420, 460);
    for (TqmsbPaintStyle style : {sbpsFlat, sbpsStandard}) {
        auto* sideBar = new TqmSideBar(form);
        sideBar->SetParent(form);
        sideBar->SetPaintStyle(style);
        sideBar->SetWidth(200);
        sideBar->SetCanSelected(true);
        sideBar->SetDragMode(dmAutomatic);
        sideBar->SetShowHint(true);
        FillDemoSideBar(sideBar);
    }
    TForm* round = nullptr;
    Application->CreateForm(round);
    round->SetBounds(560, 120, 220, 220);
    auto* shape = new TqmfShapedForm(round);
    shape->SetParent(round);
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(200, 200);
    TCanvas* canvas = picture->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 200, 200));
    canvas->GetBrush()->SetColor(clNavy);
    canvas->Ellipse(10, 10, 190, 190);
    canvas->GetFont()->SetColor(clYellow);
    canvas->GetFont()->SetSize(14);
    canvas->GetBrush()->SetColor(clNavy);
    canvas->TextOut(40, 90, "TavrolinkLite");
    shape->GetPicture()->SetBitmap(picture.get());
    shape->SetActive(true);
    round->Show();
    Application->Run();
    return 0;
}
