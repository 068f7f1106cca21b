// The Roster view: roster types with their rosters in one tree, and the actions that insert, edit,
// delete, refresh and generate them. The frame owns the roster data module the dialogs borrow.
#pragma once

#include "platform/forms/Forms.h"

#include <functional>
#include <string>

class TAction;
class TActionList;
class TCanvas;
class TDRoster;
class TFont;
class TMenuItem;
class TPopupMenu;
class TqmDBTreeList;
class TqmDBTreeListColumn;
class TqmTreeListColumn;
class TqmTreeListNode;
class TToolBar;

class TARoster : public TFrame {
    TL_CLASS(TARoster, TFrame)
    explicit TARoster(TComponent* owner);
    ~TARoster() override;

    // Closes and reopens the tree's query and focuses the row that was current again.
    void Refresh();

    TDRoster* DRoster = nullptr;
    TqmDBTreeList* dbt = nullptr;
    TqmDBTreeListColumn* dbtParentTreeId = nullptr;
    TqmDBTreeListColumn* dbtDisplay = nullptr;
    TqmDBTreeListColumn* dbtDTBegin = nullptr;
    TqmDBTreeListColumn* dbtDTEnd = nullptr;
    TqmDBTreeListColumn* dbtDescription = nullptr;
    TActionList* acl = nullptr;
    TToolBar* tlb = nullptr;
    TPopupMenu* pmn = nullptr;
    TAction* actDataSetInsertRosterType = nullptr;
    TAction* actDataSetInsertRoster = nullptr;
    TAction* actDataSetEdit = nullptr;
    TAction* actDataSetDelete = nullptr;
    TAction* actDataSetRefresh = nullptr;
    TAction* actRosterCopy = nullptr;

private:
    void CreateTree();
    void CreateActions();
    void CreateMenu();

    void FrameEnter(TObject* sender);
    void dbtDblClick(TObject* sender);
    void dbtChangeNode(TObject* sender, TqmTreeListNode* oldNode, TqmTreeListNode* node);
    void dbtCustomDrawCell(TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                           TqmTreeListColumn* column, bool selected, bool focused, bool newItemRow,
                           std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done);
    void actDataSetInsertRosterTypeExecute(TObject* sender);
    void actDataSetInsertRosterExecute(TObject* sender);
    void actDataSetInsertRosterUpdate(TObject* sender);
    void actDataSetEditExecute(TObject* sender);
    void actDataSetDeleteExecute(TObject* sender);
    void actDataSetRefreshExecute(TObject* sender);
    void actDataSetUpdate_Browse(TObject* sender);
    void actDataSetUpdate_Row(TObject* sender);
    void actRosterCopyExecute(TObject* sender);
    void actRosterCopyUpdate(TObject* sender);

    // Inserts a row of the table and lets its dialog edit it.
    void InsertRow(const std::string& tableName);
    // Runs the dialog of the current row's kind, new (made by prepare) or existing: the roster editor for
    // a roster. Then reads the tree again on the same row; nothing a dialog left unwritten stays pending.
    void ShowRowDialog(const std::function<void()>& prepare);
    bool CurrentRowIs(const std::string& tableName) const;
    void FocusCurrentRow();
};
