// What every list view of the main window carries: the data-set actions Insert, Edit, Delete and
// Refresh on the main window's small images, a pop-up menu with them that ends in an Export sub-menu
// bound to the main window's export actions, and a hidden tool bar with the four actions, which the
// main window shows beside its own while the view is shown. Entering the frame focuses its list.
#pragma once

#include "platform/forms/Forms.h"

#include <string>

class TAction;
class TActionList;
class TDataSet;
class TPopupMenu;
class TToolBar;

class TListViewFrame : public TFrame {
    TL_CLASS(TListViewFrame, TFrame)
    explicit TListViewFrame(TComponent* owner);

    TActionList* acl = nullptr;
    TAction* actDataSetInsert = nullptr;
    TAction* actDataSetEdit = nullptr;
    TAction* actDataSetDelete = nullptr;
    TAction* actDataSetRefresh = nullptr;
    TPopupMenu* pmn = nullptr;
    TToolBar* tlb = nullptr;

protected:
    struct TDataSetHints {
        const char* Insert;
        const char* Edit;
        const char* Delete;
    };
    enum TExportKind { ekGrid, ekTree };
    // Makes the actions, the pop-up menu of list and the tool bar. Every action is enabled only while
    // the view's dataset browses; Edit and Delete also ask CanChangeFocusedRow. Refresh closes and
    // reopens the dataset; the others run the view's handlers.
    // Entering the frame focuses list.
    void CreateDataSetActions(const TDataSetHints& hints, TWinControl* list, TExportKind exports);
    // Where a view's list keeps its layout: the main window's registry key and the view's name.
    static std::string ViewRegistryPath(const std::string& name);
    // The view's main query.
    virtual TDataSet* GetListDataSet() const = 0;
    // Edit and Delete need a row; a view may ask more of it.
    virtual bool CanChangeFocusedRow() const;
    bool IsBrowsing() const;
};
