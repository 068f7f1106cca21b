// A column tree list on a shown form, on the test clock, with helpers that build bands and
// columns and describe them as text.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"
#include "treelist/qmTLControl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TColumnTreeList : public TCustomqmTreeListControl {
    TL_CLASS(TColumnTreeList, TCustomqmTreeListControl)
    using TCustomqmTreeListControl::TCustomqmTreeListControl;
    // The container's read-only state, as a data-aware control answers it from its dataset.
    bool ReadOnly = false;
    bool GetReadOnly() override { return ReadOnly; }
};

class ColumnsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 500, 300);
        list = new TColumnTreeList(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Three bands "B0".."B2" and a column per entry of bandOf, captioned "C<index>".
    void Build(const std::vector<int>& bandOf) {
        list->BeginUpdate();
        while (list->GetBands()->GetCount() < 3)
            list->GetBands()->Add();
        for (int i = 0; i < 3; ++i)
            list->GetBands()->GetItem(i)->SetCaption("B" + std::to_string(i));
        for (int band : bandOf) {
            TqmTreeListColumn* column = NewColumn();
            column->SetCaption("C" + std::to_string(list->GetColumnCount() - 1));
            column->SetBandIndex(band);
        }
        list->EndUpdate();
    }
    // "caption:band" of every column, in column order.
    std::string Bands() const {
        std::string text;
        for (int i = 0; i < list->GetColumnCount(); ++i)
            text += (i ? " " : "") + list->GetColumn(i)->GetCaption() + ":" +
                    std::to_string(list->GetColumn(i)->GetBandIndex());
        return text;
    }
    std::string BandCaptions() const {
        std::string text;
        for (int i = 0; i < list->GetBands()->GetCount(); ++i)
            text += (i ? " " : "") + list->GetBands()->GetItem(i)->GetCaption();
        return text;
    }
    TqmTreeListBand* Band(int index) const { return list->GetBands()->GetItem(index); }
    TqmTreeListColumn* NewColumn() {
        return list->CreateColumn(TComponentClass::Of<TqmTreeListColumn>(), form);
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TColumnTreeList* list = nullptr;
};
