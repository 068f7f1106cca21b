// The Reference Data view in the main window on a real roster file: the tree of the seven tables, inserts
// and edits through the dialog under the focused table, refused writes that keep the dialog open, deletes,
// the dialog's help page per table, and an in-place edit posted before the window moves on.
#include "app/ui/A_Reference.h"

#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Reference.h"
#include "app/ui/M_ReferenceEdit.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

class ReferenceViewTest : public MainWindowTest {
protected:
    ReferenceViewTest() {
        file = File("reference.db");
        MakeRosterFile(file);
        MakeWindow(file.string());
        Run("actViewReferenceData");
        frame = dynamic_cast<TAReference*>(window->GetFrame());
    }
    TqmDBTreeList* Tree() const { return frame->dbt; }
    // Each node as "key<parent Name", depth first.
    std::vector<std::string> Nodes() const {
        std::vector<std::string> nodes;
        for (TqmTreeListNode* node = Tree()->GetFirstNode(); node; node = node->GetNext()) {
            auto* treeNode = static_cast<TqmDBTreeListNode*>(node);
            nodes.push_back(VarToStr(treeNode->Key) + "<" + VarToStr(treeNode->ParentKey) + " " +
                            Tree()->GetNodeString(node, frame->dbtName->GetIndex()));
        }
        return nodes;
    }
    void Focus(const std::string& key) {
        TqmTreeListNode* node = Tree()->FindNodeByKey(Variant(key));
        ASSERT_NE(node, nullptr) << key;
        node->SetFocused(true);
    }
    // Runs a frame action as a click on its menu item does.
    bool RunFrame(TAction* action) {
        action->Update();
        if (!action->GetEnabled()) return false;
        try {
            action->Execute();
        } catch (...) {
            Application->HandleException(window);
        }
        Application->ProcessMessages();
        return true;
    }
    // Answers the reference dialog with drive.
    void OnDialog(std::function<int(TMReferenceEdit&)> drive) {
        onModal = [this, drive](TModalRequest& request) {
            auto* dialog = dynamic_cast<TMReferenceEdit*>(request.Subject);
            if (!dialog) return static_cast<int>(mrCancel);
            captions.push_back(dialog->GetCaption());
            return drive(*dialog);
        };
    }
    static void TypeInto(TDBEdit* edit, const std::string& text) {
        edit->SetFocus();
        edit->SelectAll();
        Input::Type(text);
    }
    static void Click(TButton* button) { Input::Click(button, 10, 10); }

    fs::path file;
    TAReference* frame = nullptr;
    std::vector<std::string> captions;
};

TEST_F(ReferenceViewTest, TheTreeShowsEveryTableInIndexOrderWithItsRowsSortedByName) {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(window->sttCaption->GetCaption(), "Reference Data");
    const std::vector<std::string> expected = {"1<ROOT Workgroup Type",
                                               "1:1<1 Department",
                                               "2<ROOT Resource Type",
                                               "2:1<2 Driver",
                                               "3<ROOT Resource Allocation Type",
                                               "3:1<3 Normal",
                                               "4<ROOT Alternate Resource Reason Type",
                                               "4:1<4 Sick",
                                               "5<ROOT Roster Status",
                                               "5:1<5 Draft",
                                               "6<ROOT Resource Allocation Status",
                                               "6:1<6 Confirmed",
                                               "7<ROOT Resource Constraint Type",
                                               "7:1<7 Leave"};
    EXPECT_EQ(Nodes(), expected);
}

} // namespace
