// The demo side bar's groups, items and icons.
#include "SideBarDemoData.h"

#include "controls/SideBar.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <memory>

// Draws eight coloured shapes side by side in one bitmap, cuts it into an image list, and gives a
// side bar two such lists and three groups of items. Items refer to pictures by index, so the
// indexes 0 to 7 set here depend on the strip holding eight. Both lists get the side bar as their
// owner, which frees them along with itself.
TImageList* MakeDemoImages(TComponent* owner, int size) {
    const TColor colours[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clMaroon, clNavy};
    auto* list = new TImageList(size, size, owner);
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(size * 8, size);
    TCanvas* canvas = picture->GetCanvas();
    canvas->GetBrush()->SetColor(clSilver);
    canvas->FillRect(Rect(0, 0, size * 8, size));
    for (int i = 0; i < 8; ++i) {
        canvas->GetBrush()->SetColor(colours[i]);
        canvas->GetPen()->SetColor(clBlack);
        // With size 16, picture 3 starts at 48 and its rectangle runs from 51 to 61, so the shape
        // stays inside its own 48 to 64 cell.
        const int left = i * size;
        if (i % 2 == 0)
            canvas->Ellipse(left + 2, 2, left + size - 2, size - 2);
        else
            canvas->Rectangle(left + 3, 3, left + size - 3, size - 3);
    }
    // Silver becomes the transparent colour. None of the eight shape colours is silver, so the
    // shapes stay whole.
    list->AddMasked(picture.get(), clSilver);
    return list;
}

void FillDemoSideBar(TqmSideBar* sideBar) {
    sideBar->SetLargeImages(MakeDemoImages(sideBar, 32));
    sideBar->SetSmallImages(MakeDemoImages(sideBar, 16));
    TqmSideGroup* views = sideBar->GetGroups()->Add();
    views->SetCaption("Views");
    const char* captions[] = {"Roster",       "Resources", "Workgroups", "Reference Data",
                              "Roster Types", "Reports",   "Settings",   "Plug-ins"};
    for (int i = 0; i < 8; ++i) {
        TqmSideBarItem* item = views->GetItems()->Add();
        item->SetCaption(captions[i]);
        item->SetLargeImage(i);
        item->SetSmallImage(i);
        // The part before the bar is the short hint shown at the item, the part after it the long
        // one.
        item->SetHint(std::string("Shows the ") + captions[i] + " view|Opens the " + captions[i] + " list");
        item->SetCustomData(std::string("act") + captions[i]);
    }
    TqmSideGroup* tools = sideBar->GetGroups()->Add();
    tools->SetCaption("Tools");
    tools->SetIconType(qmsgSmallIcon);
    const char* toolCaptions[] = {"Backup", "Restore", "Import tables", "Export tables",
                                  "Validate a long roster name"};
    for (int i = 0; i < 5; ++i) {
        TqmSideBarItem* item = tools->GetItems()->Add();
        item->SetCaption(toolCaptions[i]);
        // Counts the pictures backwards, from 7 for "Backup" to 3 for the last item.
        item->SetSmallImage(7 - i);
        item->SetLargeImage(7 - i);
    }
    // Index 2 is "Import tables", which gives the demo one disabled item.
    tools->GetItems()->GetItem(2)->SetEnabled(false);
    TqmSideGroup* help = sideBar->GetGroups()->Add();
    help->SetCaption("Help");
    help->GetItems()->Add()->SetCaption("Contents");
}
