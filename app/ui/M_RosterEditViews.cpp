// The roster editor's two views of the slots: the chart, whose slots are copies of the slot rows, and the
// slot grid on the rows themselves. Leaving the chart writes its changed slots into their rows first;
// leaving the grid posts its row first. A refused row keeps the view.
#include "app/data/D_Roster.h"
#include "app/ui/ColumnFit.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterEdit.h"
#include "app/ui/M_RosterEditPreferences.h"
#include "app/ui/M_RosterSlotEdit.h"
#include "app/ui/M_RosterSlotReplace.h"
#include "dbtreelist/qmGrClms.h"
#include "odbc/ODBCComponents.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "roster/RosterChart.h"

// The grid starts hidden and without a data source; actViewGridExecute attaches the rows and shows
// it. pnlClient has to exist before this runs, as it becomes the parent.
void TMRosterEdit::CreateSlotGrid() {
    dbg = new TqmDBGrid(this);
    dbg->SetName("dbg");
    dbg->SetParent(pnlClient);
    dbg->SetAlign(alClient);
    dbg->SetVisible(false);
    dbg->SetKeyField("idRosterSlot");
    dbg->SetShowGroupPanel(true);
    dbg->SetOptions(dbg->GetOptions() + egoEditing + egoIndicator + egoDrawEndEllipsis);
    dbg->SetPopupMenu(pmnRosterGrid);
    // The user can close the customizing window directly, without the action, so the action's
    // check mark is cleared from here.
    dbg->OnEndColumnsCustomizing = [this](TObject*) { actViewGridColumns->SetChecked(false); };
    CreateSlotGridColumns();
}

// The columns come from one table: a new column needs a row there, and the class given decides
// which of the extra settings in the loop it gets. A column is named after its field, so
// "Resource" becomes dbgResource. An empty caption means that none is set here.
void TMRosterEdit::CreateSlotGridColumns() {
    struct Spec {
        const char* Field;
        TComponentClass Class;
        const char* Caption;
        bool Visible;
        // The fields' own widths are their sizes: 150 characters for a resource.
        int Width;
    };
    const TComponentClass lookup = TComponentClass::Of<TqmDBGridLookupColumn>();
    const TComponentClass date = TComponentClass::Of<TqmDBGridDateColumn>();
    const TComponentClass time = TComponentClass::Of<TqmDBGridTimeColumn>();
    const Spec specs[] = {
        {"Resource", lookup, "", true, 190},
        {"DateBegin", date, "", true, 90},
        {"DateEnd", date, "", true, 90},
        {"TimeBegin", time, "", true, 60},
        {"TimeEnd", time, "", true, 60},
        {"Duration", TComponentClass::Of<TqmDBGridMaskColumn>(), "", true, 80},
        {"Status", lookup, "Resource Allocation Status", true, 160},
        {"Type", lookup, "Resource Allocation Type", false, 160},
        {"Reason", lookup, "Alternate Resource Reason Type", false, 160},
        {"StandIn", lookup, "Alternate Resource", false, 160},
    };
    // No sort runs while the columns are made.
    dbg->BeginSorting();
    // Sorting must be resumed on both ways out; without the catch, a column that fails to be made
    // would leave the grid with sorting suspended.
    try {
        for (const Spec& spec : specs) {
            TqmDBTreeListColumn* column = dbg->CreateColumnEx(spec.Class, this);
            column->SetName(std::string("dbg") + spec.Field);
            column->SetFieldName(spec.Field);
            if (*spec.Caption) column->SetCaption(spec.Caption);
            column->SetVisible(spec.Visible);
            column->SetWidth(spec.Width);
            column->SetSorted(csNone);
            // The settings that only one kind of column has are picked by the column's real type,
            // so the table needs no fields for them.
            if (auto* dates = dynamic_cast<TqmDBGridDateColumn*>(column)) dates->SetDateButtons({btnToday});
            if (auto* lookups = dynamic_cast<TqmDBGridLookupColumn*>(column)) lookups->SetDropDownRows(12);
        }
    } catch (...) {
        dbg->EndSorting();
        throw;
    }
    dbg->EndSorting();
    // Dates and times as the slot rows' fields show them, whole in any locale.
    for (const auto& [field, format] : {std::pair{"DateBegin", "ddddd"}, std::pair{"DateEnd", "ddddd"},
                                        std::pair{"TimeBegin", "tt"}, std::pair{"TimeEnd", "tt"}})
        FitMomentColumn(dbg->ColumnByFieldName(field), format, dbg->GetFont(), dbg->GetHeaderFont());
    // The cast is unchecked and holds because the table makes Resource a lookup column; change
    // that class and this line must change with it.
    static_cast<TqmDBGridLookupColumn*>(dbg->ColumnByFieldName("Resource"))
        ->SetClearKey(TextToShortCut("Del"));
    dbg->SetShowNewItemRow(false);
}

// ---- views -----------------------------------------------------------------------------------

void TMRosterEdit::actViewGraphExecute() {
    // The steps that can fail because of the grid's row come first, while the grid is still bound
    // and checked as the current view. An exception there leaves the method before anything has
    // been switched.
    TScreenCursor hourglass;
    // The grid's row goes to the slot rows first; a refused row keeps the grid.
    dbg->HideEditor();
    // CheckBrowseMode posts a pending edit and raises if the post is refused. It also raises on a
    // closed query, hence the test for an active one.
    if (dRoster_ && dRoster_->qryRosterSlot->GetActive()) dRoster_->qryRosterSlot->CheckBrowseMode();
    // The grid is detached before LoadSlots goes through the same query, so it does not follow the
    // rows as they are read.
    dbg->SetDataSource(nullptr);
    actViewGrid->SetChecked(false);
    actViewGraph->SetChecked(true);
    if (dRoster_) LoadSlots(dRoster_->qryRosterSlot);
    dbg->SetVisible(false);
    tlbGrid->SetVisible(false);
    rst->SetVisible(true);
    tlbGraph->SetVisible(true);
    tlbAlign->SetVisible(true);
    rst->EnableShortCuts();
    // The customizing window belongs to the grid that has just been hidden, so it must not stay
    // open over the chart.
    if (dbg->IsCustomizing()) dbg->GetCustomizingForm()->Close();
    actViewGridColumns->SetChecked(false);
    if (rst->CanFocus()) rst->SetFocus();
    mniGrid->SetVisible(false);
    mniGraph->SetVisible(true);
}

// WriteChangedSlots raises when a row is refused, and since it runs before the check marks change
// and the slots are freed, the chart then stays as it was, unsaved changes included.
void TMRosterEdit::actViewGridExecute() {
    TScreenCursor hourglass;
    // Every chart change reaches its row before the chart's slots go.
    if (dRoster_) WriteChangedSlots();
    actViewGraph->SetChecked(false);
    actViewGrid->SetChecked(true);
    // From here the rows are the only copy of the slots; going back to the chart builds new ones
    // through LoadSlots, so no pointer to a chart slot may be kept across a change of view.
    FreeChartSlots();
    if (dRoster_) dbg->SetDataSource(dRoster_->dasRosterSlot);
    rst->SetVisible(false);
    tlbGraph->SetVisible(false);
    tlbAlign->SetVisible(false);
    // A hidden chart must not go on answering its shortcuts while the user types in the grid;
    // actViewGraphExecute turns them on again.
    rst->DisableShortCuts();
    dbg->SetVisible(true);
    tlbGrid->SetVisible(true);
    if (dbg->CanFocus()) dbg->SetFocus();
    mniGraph->SetVisible(false);
    mniGrid->SetVisible(true);
}

// The view is set by its left edge, so the chart's width is taken off the x of its end. With the
// end at 3000 and a width of 800, the edge is at 2200. One pixel's worth of minutes is then added,
// divided by 1440 because times count in days: at 2 minutes a pixel the view begins 2 minutes
// later.
void TMRosterEdit::ViewGotoEnd() {
    const int x = rst->DateTimeToX(rst->GetDTEnd()) - rst->GetRosterWidth();
    rst->SetDTBeginView(rst->XToDateTime(x) + rst->GetMinutesPerPixel() / 1440.0);
}

// The grid's own state decides, not the action's check mark, so the two agree again after the call
// even if they had drifted apart.
void TMRosterEdit::ToggleColumnsCustomizing(TCustomqmDBGrid* grid, TAction* action) {
    if (grid->IsCustomizing()) {
        grid->GetCustomizingForm()->Close();
        action->SetChecked(false);
    } else {
        grid->ColumnsCustomizing();
        action->SetChecked(true);
    }
}

// The check mark is read back from the grid after the change and so shows what the grid really
// did.
void TMRosterEdit::ToggleGroupPanel(TCustomqmDBGrid* grid, TAction* action) {
    grid->SetShowGroupPanel(!grid->GetShowGroupPanel());
    action->SetChecked(grid->GetShowGroupPanel());
}

// ---- slot dialogs, Replace and preferences ---------------------------------------------------

TComponent* TMRosterEdit::DialogOwner() {
    // The cast gives both branches one type, since the two form classes do not convert to each
    // other. The editor itself is the owner when there is no main window.
    return MMain ? static_cast<TComponent*>(MMain) : this;
}

bool TMRosterEdit::EditSlot(TRosterSlot* slot) {
    return EditRosterSlot(this, dRoster_, rst, slot);
}

bool TMRosterEdit::EditSelectedSlots() {
    return EditSelectedRosterSlots(this, dRoster_, rst);
}

void TMRosterEdit::actSlotReplaceExecute() {
    ReplaceRosterSlots(DialogOwner(), dRoster_, rst);
}

// The result is dropped because EditRosterPreferences has already applied an OK to the chart and
// the module.
void TMRosterEdit::actFilePreferencesExecute() {
    EditRosterPreferences(DialogOwner(), dRoster_, rst);
}
