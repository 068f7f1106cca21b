// A test tree list on a shown form, on the test clock: three columns "Name", "Kind", "Note"
// of 100 pixels in one band, and helpers to build trees.
#pragma once

#include "TestTreeList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <string>

class TreeListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        list = new TTestTreeList(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        list->SetColumns({"Name", "Kind", "Note"});
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // count roots "R0".."Rn", each with children "Ri.0".."Ri.m".
    void Build(int roots, int children) {
        list->BeginUpdate();
        for (int i = 0; i < roots; ++i) {
            TTestNode* root = list->AddNode(nullptr, {"R" + std::to_string(i), "root"});
            for (int j = 0; j < children; ++j)
                list->AddNode(root, {"R" + std::to_string(i) + "." + std::to_string(j), "child"});
        }
        list->EndUpdate();
    }
    std::string Name(TqmTreeListNode* node) const { return node ? node->GetText(0) : "-"; }
    // The display list as names.
    std::string Displayed() const {
        std::string text;
        for (int i = 0; i < list->GetAbsoluteCount(); ++i)
            text += (i ? " " : "") + Name(list->GetAbsoluteNode(i));
        return text;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TTestTreeList* list = nullptr;
};
