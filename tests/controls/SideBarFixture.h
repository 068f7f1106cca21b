// A side bar on a shown form, on the test clock, with the demo's groups, items and icons.
#pragma once

#include "SideBarDemoData.h"
#include "controls/SideBar.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

class SideBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        LoadSideBarCursors();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 420, 460);
        sideBar = AddSideBar(sbpsFlat);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }

    TqmSideBar* AddSideBar(TqmsbPaintStyle style) {
        auto* bar = new TqmSideBar(form);
        bar->SetParent(form);
        bar->SetPaintStyle(style);
        bar->SetWidth(200);
        FillDemoSideBar(bar);
        return bar;
    }
    TqmSideBarItem* Item(TqmSideBar* bar, int index) const {
        return bar->GetActiveGroup()->GetItems()->GetItem(index);
    }
    // The height of a line of text in the default font, which the layout follows.
    static int TextHeight() {
        TBitmap measure;
        measure.SetSize(1, 1);
        return measure.GetCanvas()->TextHeight("Wg");
    }
    // The middle of an item's image.
    TPoint ItemPoint(TqmSideBar* bar, int index) const {
        const TRect image = bar->GetImageRect(index, true);
        return Point((image.Left + image.Right) / 2, (image.Top + image.Bottom) / 2);
    }

    // Lets a group switch's slide run to its end.
    void FinishSlide() { clock.Advance(1000); }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmSideBar* sideBar = nullptr;
};
