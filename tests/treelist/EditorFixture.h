// A container on a shown form, answering the editors' questions from plain fields, and recording
// the keys it is handed; the editors' tests open their editor on it.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "treelist/InplaceEdit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TTestContainer : public TCustomqmContainer {
    TL_CLASS(TTestContainer, TCustomqmContainer)
    using TCustomqmContainer::TCustomqmContainer;

    bool Modify = true;
    bool AcceptAll = true;
    bool Immediate = false;
    bool ColumnChanged = false;
    bool Tabs = false;
    int BorderStyle = 0;
    std::string Mask;
    std::string EditingText;
    int MaxLength = 0;
    int CharCase = 0;
    std::vector<WORD> KeysDown;
    int DoubleClicks = 0;

    bool CanEditModify() override { return Modify; }
    bool CanEditAcceptKey(char32_t key) override { return AcceptAll; }
    bool IsImmediateEditor() override { return Immediate; }
    bool IsEditColumnChanged() override { return ColumnChanged; }
    bool WantTabs() override { return Tabs; }
    int GetEditBorderStyle() override { return BorderStyle; }
    std::string GetEditMask() override { return Mask; }
    std::string GetEditingText() override { return EditingText; }
    int GetEditMaxLength() override { return MaxLength; }
    int GetEditCharCase() override { return CharCase; }

protected:
    void KeyDown(WORD& key, TShiftState shift) override { KeysDown.push_back(key); }
    void DblClick() override { ++DoubleClicks; }
};

// A shown form holding the container, and an editor of class Editor opened on a cell of it.
template <class Editor> class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 200);
        container = new TTestContainer(form);
        container->SetParent(form);
        container->SetAlign(alClient);
        editor = new Editor(container);
        editor->SetContainer(container);
        editor->SetParent(container);
        editor->SetVisible(false);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Opens the editor on a cell, as the container does.
    void Open(const TRect& cell = Rect(20, 20, 140, 40)) {
        editor->InitEditor();
        editor->SetEditBounds(cell);
        Input::ProcessMessages();
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TTestContainer* container = nullptr;
    Editor* editor = nullptr;
};
