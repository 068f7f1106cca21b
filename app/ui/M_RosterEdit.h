// The roster editor: one roster's header in bound controls on the left with the available resources
// below it, and its slots either on the roster chart or in the slot grid. The chart's slots are copies
// of the cached slot rows of the roster data module; changed chart slots are written back into their rows
// on Save and when the grid view is chosen, and Save writes the header and every slot row as one unit.
#pragma once

#include "platform/forms/Forms.h"

#include <string>
#include <utility>
#include <vector>

class TAction;
class TActionList;
class TBasicAction;
class TCheckBox;
class TComboBox;
class TCustomqmDBGrid;
class TDataSource;
class TDBCheckBox;
class TDBDateTimeSpin;
class TADBLookupComboBox;
class TDRoster;
class TFormStorage;
class TLabel;
class TMainMenu;
class TMenuItem;
class TOdQuery;
class TPanel;
class TPopupMenu;
class TqmDBGrid;
class TRoster;
class TRosterSlot;
class TSplitter;
class TToolBar;

class TMRosterEdit : public TForm {
    TL_CLASS(TMRosterEdit, TForm)
    explicit TMRosterEdit(TComponent* owner);
    ~TMRosterEdit() override;

    // Binds the editor to the current roster row of the data module (none unbinds), then shows the
    // checked view again.
    void AssignRoster(TDRoster* dRoster);
    TDRoster* GetDRoster() const { return dRoster_; }
    void BindHeaderControls(TDataSource* dataSource);
    // Frees every chart slot and makes one per row of the query.
    void LoadSlots(TOdQuery* query);
    // Reads the slot's row into the slot; a slot without a row raises "Slot.Bookmark not assigned.".
    void ReadSlot(TRosterSlot* slot);
    std::string ResourceDisplayName(int id) const;
    // Writes the slot into its row, or into a new row when it has none.
    void WriteSlot(TRosterSlot* slot);
    void WriteSlotFields(TOdQuery* query, TRosterSlot* slot);
    // Writes every changed chart slot; a row the data module refuses stops it, that slot kept changed
    // and selected.
    void WriteChangedSlots();
    bool HasChanges() const;
    void ApplyLimitHoursToChart();
    // One stored layout per roster type: form name, the roster type's id, the grid's name.
    std::string GridLayoutKey(TCustomqmDBGrid* grid) const;

    // The slot dialog for one slot, or for every selected slot at once; true on OK.
    bool EditSlot(TRosterSlot* slot);
    bool EditSelectedSlots();

    // Runs a plug-in's roster report from the Reports menu, after asking to save unsaved changes.
    void RunReportPlugin(TMenuItem* item);

    TMainMenu* mmn = nullptr;
    TActionList* acl = nullptr;
    TFormStorage* fms = nullptr;
    TPanel* cbr = nullptr;
    TToolBar* tlbFile = nullptr;
    TToolBar* tlbView = nullptr;
    TToolBar* tlbGraph = nullptr;
    TToolBar* tlbAlign = nullptr;
    TToolBar* tlbGrid = nullptr;
    TPanel* pnlLeft = nullptr;
    TPanel* pnlProperties = nullptr;
    TSplitter* splLeft = nullptr;
    TPanel* pnlClient = nullptr;
    TADBLookupComboBox* lcmRosterType = nullptr;
    TADBLookupComboBox* lcmRosterStatus = nullptr;
    TDBDateTimeSpin* dtsDateBegin = nullptr;
    TDBDateTimeSpin* dtsTimeBegin = nullptr;
    TDBDateTimeSpin* dtsDateEnd = nullptr;
    TDBDateTimeSpin* dtsTimeEnd = nullptr;
    TDBCheckBox* dbcLimitHours = nullptr;
    TDBDateTimeSpin* dbdLimitHoursBegin = nullptr;
    TDBDateTimeSpin* dbdLimitHoursEnd = nullptr;
    TDataSource* dsc = nullptr;
    TqmDBGrid* dbgRosterResource = nullptr;
    TRoster* rst = nullptr;
    TqmDBGrid* dbg = nullptr;
    TPopupMenu* ppmResources = nullptr;
    TPopupMenu* pmnRosterGrid = nullptr;

    TMenuItem* mniFile = nullptr;
    TMenuItem* mniGraph = nullptr;
    TMenuItem* mniGrid = nullptr;
    TMenuItem* mniView = nullptr;
    TMenuItem* mniRoster = nullptr;
    TMenuItem* mniReports = nullptr;
    TMenuItem* mniHelp = nullptr;

    TAction* actFileSave = nullptr;
    TAction* actFilePreferences = nullptr;
    TAction* actFileClose = nullptr;
    TAction* actFileCancel = nullptr;
    TAction* actViewGraph = nullptr;
    TAction* actViewGrid = nullptr;
    TAction* actViewZoomIn = nullptr;
    TAction* actViewZoomOut = nullptr;
    TAction* actViewGotoBegin = nullptr;
    TAction* actViewGotoEnd = nullptr;
    TAction* actViewGraphLimitHoursCollapse = nullptr;
    TAction* actViewGridColumns = nullptr;
    TAction* actViewGridGrouping = nullptr;
    TAction* actGridInsert = nullptr;
    TAction* actGridDelete = nullptr;
    TAction* actGridPost = nullptr;
    TAction* actGridCancel = nullptr;
    TAction* actSlotReplace = nullptr;
    TAction* actResourceEdit = nullptr;
    TAction* actResourceDelete = nullptr;
    TAction* actResourceInsert = nullptr;
    TAction* actResourceColumns = nullptr;
    TAction* actResourceGrouping = nullptr;
    TAction* actRosterValidate = nullptr;

    // Save, Cancel and the two views, as their actions run them.
    void actFileSaveExecute();
    void actFileCancelExecute();
    void actViewGraphExecute();
    void actViewGridExecute();
    void actResourceEditExecute();
    void actResourceInsertExecute();
    void actResourceDeleteExecute();
    void actRosterValidateExecute();
    void actSlotReplaceExecute();
    void actFilePreferencesExecute();

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateHeader();
    void CreateResourceGrid();
    void CreateChart();
    void CreateSlotGrid();
    void CreateSlotGridColumns();
    void CreateStorage();
    void UpdateOwnAction(TAction* action);

    void CreateReportItems();
    void FormShow();
    void FormActivate();
    void FormClose();
    void FormCloseQuery(bool& canClose);
    void DTBeginChange();
    void DTEndChange();
    void rstChangeDTBegin();
    void rstChangeDTEnd();
    void rstBeforeSlotDelete(TRosterSlot* slot);
    void rstSlotFree(TRosterSlot* slot);
    // The chart's New made the slot; cancelling its dialog takes it away again.
    void rstSlotNew(TRosterSlot* slot);
    // Dialogs the Parts give the main window as owner, when there is one.
    TComponent* DialogOwner();
    void dscDataChange(class TField* field);
    void dbcLimitHoursClick();
    // Reads the current row of the query into the slot.
    void ReadCurrentRow(TOdQuery* query, TRosterSlot* slot);
    void FreeChartSlots();
    void ViewGotoEnd();
    void ToggleColumnsCustomizing(TCustomqmDBGrid* grid, TAction* action);
    void ToggleGroupPanel(TCustomqmDBGrid* grid, TAction* action);
    void ResourceStartDrag();
    void ResourceEndDrag();
    // A chart slot or a slot row of the roster (cached ones included) has the resource.
    bool ResourceInUse(int id);

    TDRoster* dRoster_ = nullptr;
    // The roster type of the roster assigned last, for the grid layout keys.
    int idRosterType_ = 0;
    bool bindingHeader_ = false; // the header controls are being bound to a roster row
    // The plug-ins' report actions behind the items of the Reports menu.
    std::vector<std::pair<TMenuItem*, TBasicAction*>> reports_;
};

// Opens the roster of the data module's current row in the editor, modally; called by the roster list
// view. The plug-ins see the roster's id while the editor shows.
void ShowRosterEdit(TDRoster* dRoster);
