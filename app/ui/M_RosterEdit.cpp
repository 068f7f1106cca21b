// The roster editor: opening, the copy between slot rows and chart slots, header and chart in step, Save,
// Cancel and closing. Rows of qryRosterSlot hold the saved state plus cached changes; chart slots hold
// newer changes, marked changed until written. The slot query is never closed while it holds cached
// changes or chart bookmarks: closing would drop the changes and number the rows anew.
#include "app/ui/M_RosterEdit.h"

#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/data/D_RosterResource.h"
#include "app/ui/ActionToolBar.h"
#include "app/ui/AppImages.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterEditPreferences.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "app/ui/M_RosterSlotEdit.h"
#include "app/ui/M_RosterSlotReplace.h"
#include "app/ui/M_RosterValidation.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/Common.h"
#include "controls/DBDateTimeSpin.h"
#include "controls/Placement.h"
#include "controls/PluginManager.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Restore.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Keeps the chart's slots, the cached rows of the header and slot queries, and the bound header
// controls describing the same roster. AssignRoster points all of them at a data module and then
// enters the chart or grid view. Header edits and chart edits reach each other through change
// events, which stop once the values agree within a second. Slot edits stay in the chart until
// WriteChangedSlots posts them to rows, which Save does before it applies the rows. A slot's
// Bookmark is its tie to a row: null means that no row has been written for it yet.
constexpr double oneSecond = 1.0 / 86400;

// The form's size and left panel as designed; the form storage restores the user's.
constexpr int leftPanelWidth = 200;

// The date-time of a date and a time field, or nothing when either is NULL.
bool ReadMoment(TDataSet* dataSet, const char* dateField, const char* timeField, TDateTime& value) {
    TField* date = dataSet->FieldByName(dateField);
    TField* time = dataSet->FieldByName(timeField);
    // On false the caller's value is left untouched, so callers can keep what they had or treat
    // the row as having no time at all.
    if (date->IsNull() || time->IsNull()) return false;
    // Floor keeps the day and fmod the time of day, so a date of 45000.75 with a time of 2.5 gives
    // 45000.5.
    value = std::floor(date->GetAsDateTime()) + std::fmod(time->GetAsDateTime(), 1.0);
    return true;
}

// A date and a time field from one value rounded once to the second.
void WriteMoment(TDataSet* dataSet, const char* dateField, const char* timeField, TDateTime value) {
    // Rounding before the split lets the carry reach the date: 23:59:59.7 becomes 00:00:00 of the
    // next day. Rounding the time alone would leave the old date beside midnight.
    const TDateTimeParts parts = SplitDateTime(value, spSecond);
    dataSet->FieldByName(dateField)->SetAsDateTime(parts.Date);
    dataSet->FieldByName(timeField)->SetAsDateTime(parts.Time);
}

// Zero stands for "no reference" throughout the chart side; WriteId turns it back into NULL, so an
// empty reference survives the trip from row to slot and back.
int IdOf(TField* field) {
    return field->IsNull() ? 0 : static_cast<int>(field->GetAsFloat());
}

// The inverse of IdOf: an id below 1 is stored as NULL, since a stored 0 would be a reference to a
// row with that id.
void WriteId(TField* field, int id) {
    if (id < 1)
        field->Clear();
    else
        field->SetAsFloat(id);
}

// The editor's pictures for the chart's own slot actions.
int SlotActionImage(TRosterSlotAction action) {
    switch (action) {
    case rsaProperties:
        return aiSlotProperties;
    case rsaNew:
        return aiSlotNew;
    case rsaCut:
        return aiCut;
    case rsaCopy:
        return aiCopy;
    case rsaPaste:
        return aiPaste;
    case rsaDelete:
        return aiSlotDelete;
    case rsaAlignAll:
        return aiAlignAll;
    case rsaAlignBegin:
        return aiAlignBegin;
    case rsaAlignDuration:
        return aiAlignDuration;
    case rsaAlignEnd:
        return aiAlignEnd;
    case rsaSelectAll:
        return aiSelectAll;
    case rsaDeselectAll:
        return aiDeselectAll;
    }
    return -1;
}

// True when fields can be assigned without calling Edit first. A closed dataset gives false.
// HasChanges also relies on it to count a row that is still being typed as a change.
bool Editing(TDataSet* dataSet) {
    return dataSet->GetActive() && (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert);
}

} // namespace

TMRosterEdit::TMRosterEdit(TComponent* owner) : TForm(owner) {
    SetName("MRosterEdit");
    SetCaption("Roster");
    SetBounds(0, 0, 1000, 680);
    SetPosition(poScreenCenter);
    SetWindowState(wsMaximized);
    acl = NewNamed<TActionList>(this, "acl");
    if (MMain) acl->SetImages(MMain->ilsSmall);
    // The order of these calls matters. Menus and tool bars take action pointers from the chart
    // and from CreateActions, the resource grid takes its pop-up from CreateMenus and extends the
    // panel that CreateHeader made, storage restores properties of controls that must exist by
    // then, and the report items go into a menu made by CreateMenus.
    CreateChart();
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateHeader();
    CreateResourceGrid();
    CreateSlotGrid();
    CreateStorage();
    CreateReportItems();

    SetHelpKey(this, [] { ShowHelpTopic("HowREOverview.html"); });
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnActivate = [this](TObject*) { FormActivate(); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
}

TMRosterEdit::~TMRosterEdit() {
    // The chart's slots hold bookmarks of the data module's rows; they go before anything else.
    FreeChartSlots();
    // The handlers are detached only after the slots are gone, because rstSlotFree releases each
    // slot's bookmark. Once detached, the chart can no longer call into this form while the rest
    // of it is being destroyed.
    rst->OnSlotFree = nullptr;
    rst->BeforeSlotDelete = nullptr;
    rst->OnSlotNew = nullptr;
    rst->OnEditSelectedSlots = nullptr;
}

void TMRosterEdit::CreateStorage() {
    fms = NewNamed<TFormStorage>(this, "fms");
    // Storage stays inactive until its path, section and property list are set and the stored
    // values have been restored and checked. Only then does it take part in the form's showing and
    // closing.
    fms->SetActive(false);
    fms->SetUseRegistry(true);
    fms->SetIniFileName(MMain ? MMain->GetRegistryKey() : "\\Software\\Quenmarsh\\TavrolinkLite");
    fms->SetIniSection(GetName());
    for (const char* property : {"pnlLeft.Width", "rst.MinutesSnapTo", "rst.ZoomFactor", "rst.Display1",
                                 "rst.Display2", "rst.DefaultSlotLength", "rst.LimitHoursCollapse"})
        fms->GetStoredProps()->Add(property);
    fms->RestoreFormState();
    // Values another program or an older version stored that the chart cannot work with.
    KeepRosterPreferencesInRange(rst);
    fms->SetActive(true);
}

void TMRosterEdit::CreateChart() {
    pnlLeft = PlaceControl<TPanel>(this, this, "pnlLeft", alLeft);
    pnlLeft->SetCaption("");
    pnlLeft->SetBevelOuter(bvNone);
    pnlLeft->SetWidth(leftPanelWidth);
    splLeft = PlaceControl<TSplitter>(this, this, "splLeft", alLeft);
    // Starting at the panel's width puts the splitter on the panel's right-hand side, where
    // dragging it resizes the panel.
    splLeft->SetLeft(leftPanelWidth);
    splLeft->SetWidth(4);
    pnlClient = PlaceControl<TPanel>(this, this, "pnlClient", alClient);
    pnlClient->SetCaption("");
    pnlClient->SetBevelOuter(bvNone);

    rst = PlaceControl<TRoster>(this, pnlClient, "rst", alClient);
    // These are the values for a user who has nothing stored yet. CreateStorage runs later and
    // restores those on its list, such as the zoom factor and the snap minutes, over them.
    rst->SetDefaultSlotLength(DefaultSlotLengthDays);
    rst->SetDisplay1(diTimes);
    rst->SetDisplay2(diStandIn);
    rst->SetFixedColWidth(120);
    rst->SetHintWindows(false);
    rst->SetLimitHours(false);
    rst->SetLimitHoursCollapse(false);
    rst->SetMinutesSnapTo(DefaultSnapMinutes);
    rst->SetZoomFactor(rzfMinute2);
    // Captions and Marks are separate sets of zoom levels, so a unit can draw its marks at a zoom
    // where it writes no text. The 30-minute unit, for instance, has marks at three zooms and
    // captions at none.
    struct Unit {
        const char* Name;
        double Minutes;
        const char* Format;
        TRosterZoomFactors Captions;
        TRosterZoomFactors Marks;
        int Height, Width;
        TColor Color;
        bool Top;
    };
    const TRosterZoomFactors all{rzfMinute,   rzfMinute2,  rzfMinute5,  rzfMinute10,
                                 rzfMinute15, rzfMinute20, rzfMinute30, rzfHour};
    // The caption sets are dealt out so that labels do not pile up. From rzfMinute to rzfMinute30
    // exactly one time-of-day unit has captions at each zoom: 1 Hour, then 4 Hours, 12 Hours and
    // 12 Hours (Short). The two day units divide all eight zooms between them in the same way.
    // When a zoom is added to one unit's captions, take it out of the unit that has it now.
    const Unit units[] = {
        {"15 Minutes", 15, "h:nn", {}, {rzfMinute, rzfMinute2}, 1, 1, clInactiveCaption, false},
        {"30 Minutes", 30, "h:nn", {}, {rzfMinute, rzfMinute2, rzfMinute5}, 1, 1, clInactiveCaption, false},
        {"1 Hour",
         60,
         "h:nn",
         {rzfMinute},
         {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10, rzfMinute15},
         3,
         1,
         clInactiveCaption,
         false},
        {"4 Hours",
         240,
         "h:nn",
         {rzfMinute2, rzfMinute5},
         {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10, rzfMinute15, rzfMinute20, rzfMinute30},
         3,
         1,
         clBackground,
         false},
        {"12 Hours", 720, "h:nn", {rzfMinute10, rzfMinute15}, all, 4, 1, clActiveCaption, false},
        {"12 Hours (Short)", 720, "h", {rzfMinute20, rzfMinute30}, {}, 1, 1, clBackground, false},
        {"1 Day",
         1440,
         "dddd d",
         {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10, rzfMinute15, rzfMinute20},
         all,
         10,
         1,
         clActiveCaption,
         true},
        {"1 Day (Short)", 1440, "ddd", {rzfMinute30, rzfHour}, {}, 10, 1, clBackground, true},
        {"1 Week", 10080, "d mmm", {rzfHour}, all, 12, 3, clHighlight, false},
    };
    for (const Unit& spec : units) {
        TRosterUnit* unit = rst->GetUnits()->Add();
        unit->SetName(spec.Name);
        unit->SetMinutes(spec.Minutes);
        // Hours and minutes are written in the locale's own format, alike at every zoom and as the slots
        // write their times.
        unit->SetFormat(std::string(spec.Format) == "h:nn" ? FormatSettings.ShortTimeFormat : spec.Format);
        unit->SetCaptionZoomFactors(spec.Captions);
        unit->SetMarkZoomFactors(spec.Marks);
        unit->SetHeight(spec.Height);
        unit->SetWidth(spec.Width);
        unit->SetColor(spec.Color);
        if (spec.Top) {
            unit->SetCaptionLocation(ruclTop);
            unit->SetCaptionAlignment(rucaFill);
        }
    }
    rst->OnChangeDTBegin = [this](TObject*) { rstChangeDTBegin(); };
    rst->OnChangeDTEnd = [this](TObject*) { rstChangeDTEnd(); };
    rst->BeforeSlotDelete = [this](TRosterSlot* slot) { rstBeforeSlotDelete(slot); };
    rst->OnSlotFree = [this](TRosterSlot* slot) { rstSlotFree(slot); };
    rst->OnSlotNew = [this](TRosterSlot* slot) { rstSlotNew(slot); };
    rst->OnEditSelectedSlots = [this](TRosterSlot*) { EditSelectedSlots(); };
    // Slots pasted from another roster keep the resources of this database.
    rst->OnLookupResource = [this](int id, std::string& name) {
        name = ResourceDisplayName(id);
        // An empty name is the sign that the id is not known here, and false passes that on to the
        // chart. ResourceDisplayName also returns an empty name for id 0 and while no module is
        // assigned.
        return !name.empty();
    };
}

void TMRosterEdit::CreateActions() {
    struct Spec {
        // A reference to the form's own member pointer: the loop below creates the action and
        // stores it in the member through this field, so a new table row needs only its member
        // declared.
        TAction*& Action;
        const char* Name;
        const char* Category;
        const char* Caption;
        const char* ShortCut;
        const char* Hint;
        std::function<void()> Execute;
        int Image = -1;
    };
    // The lambdas capture this and read members such as dbg when they run, not now. That is why
    // the actions can be made before the grids they work on exist. A row that ends without a
    // picture gets index -1.
    const Spec specs[] = {
        {actFileSave, "actFileSave", "File", "&Save", "Ctrl+S", "Save changes",
         [this] { actFileSaveExecute(); }, aiSave},
        {actFilePreferences, "actFilePreferences", "File", "&Preferences", "", "Change preferences",
         [this] { actFilePreferencesExecute(); }, aiPreferences},
        {actFileClose, "actFileClose", "File", "&Close", "", "Close this roster", [this] { Close(); },
         aiExit},
        {actFileCancel, "actFileCancel", "File", "C&ancel", "", "Cancel changes",
         [this] { actFileCancelExecute(); }},
        {actViewGraph, "actViewGraph", "View", "Graph", "", "Show the graphical editor",
         [this] { actViewGraphExecute(); }, aiGraph},
        {actViewGrid, "actViewGrid", "View", "Grid", "", "Show the tabular editor",
         [this] { actViewGridExecute(); }, aiGrid},
        {actViewZoomIn, "actViewZoomIn", "View", "Zoom &In", "Ctrl+I", "Zoom In", [this] { rst->ZoomIn(); },
         aiZoomIn},
        {actViewZoomOut, "actViewZoomOut", "View", "Zoom &Out", "Ctrl+O", "Zoom Out",
         [this] { rst->ZoomOut(); }, aiZoomOut},
        {actViewGotoBegin, "actViewGotoBegin", "View", "Goto &Begin", "", "Go to the begin of the roster",
         [this] { rst->SetDTBeginView(rst->GetDTBegin()); }, aiGotoBegin},
        {actViewGotoEnd, "actViewGotoEnd", "View", "Goto &End", "", "Go to the end of the roster",
         [this] { ViewGotoEnd(); }, aiGotoEnd},
        {actViewGraphLimitHoursCollapse, "actViewGraphLimitHoursCollapse", "View", "Collapse Limited Hours",
         "", "Collapse the hours outside of the limits",
         [this] {
             // The state is flipped on the chart and the check mark is then read back from it, so
             // the menu shows what the chart really holds.
             rst->SetLimitHoursCollapse(!rst->GetLimitHoursCollapse());
             actViewGraphLimitHoursCollapse->SetChecked(rst->GetLimitHoursCollapse());
         },
         aiCollapse},
        {actViewGridColumns, "actViewGridColumns", "View", "Columns", "", "Add or remove columns",
         [this] { ToggleColumnsCustomizing(dbg, actViewGridColumns); }, aiColumns},
        {actViewGridGrouping, "actViewGridGrouping", "View", "Grouping", "", "",
         [this] { ToggleGroupPanel(dbg, actViewGridGrouping); }, aiGrouping},
        {actGridInsert, "actGridInsert", "Grid", "&Insert", "Ins", "Create a new row",
         [this] { dbg->GetDataSet()->Insert(); }, aiInsert},
        {actGridDelete, "actGridDelete", "Grid", "&Delete", "Ctrl+Del", "Delete the current row",
         [this] { dbg->GetDataSet()->Delete(); }, aiDelete},
        {actGridPost, "actGridPost", "Grid", "&Save", "", "Save changes",
         [this] { dbg->GetDataSet()->Post(); }, aiSave},
        {actGridCancel, "actGridCancel", "Grid", "&Cancel", "", "Cancel changes",
         [this] { dbg->GetDataSet()->Cancel(); }, aiCancel},
        {actSlotReplace, "actSlotReplace", "Slot", "&Replace..", "", "Find and replace across all slots",
         [this] { actSlotReplaceExecute(); }, aiReplace},
        {actResourceEdit, "actResourceEdit", "Resource", "&Edit", "", "",
         [this] { actResourceEditExecute(); }},
        {actResourceDelete, "actResourceDelete", "Resource", "&Delete", "", "",
         [this] { actResourceDeleteExecute(); }},
        {actResourceInsert, "actResourceInsert", "Resource", "&Insert", "", "",
         [this] { actResourceInsertExecute(); }},
        {actResourceColumns, "actResourceColumns", "Resource", "Columns", "", "",
         [this] { ToggleColumnsCustomizing(dbgRosterResource, actResourceColumns); }},
        {actResourceGrouping, "actResourceGrouping", "Resource", "Grouping", "", "",
         [this] { ToggleGroupPanel(dbgRosterResource, actResourceGrouping); }, aiGrouping},
        {actRosterValidate, "actRosterValidate", "Roster", "Validate", "", "",
         [this] { actRosterValidateExecute(); }, aiValidate},
    };
    for (const Spec& spec : specs) {
        spec.Action = NewNamed<TAction>(this, spec.Name);
        spec.Action->SetActionList(acl);
        spec.Action->SetCategory(spec.Category);
        spec.Action->SetCaption(spec.Caption);
        spec.Action->SetHint(spec.Hint);
        spec.Action->SetShortCut(TextToShortCut(spec.ShortCut));
        spec.Action->SetImageIndex(spec.Image);
        // The function is copied into the handler because specs is a local array and is gone once
        // this method returns.
        if (spec.Execute) spec.Action->OnExecute = [execute = spec.Execute](TObject*) { execute(); };
    }
    // Sharing a group index makes the two view actions exclude each other. The graph starts
    // checked, and AssignRoster reads that check to decide which view to enter.
    actViewGraph->SetGroupIndex(1);
    actViewGrid->SetGroupIndex(1);
    actViewGraph->SetChecked(true);
    acl->OnUpdate = [this](TBasicAction* action, bool& handled) {
        // Only this form's own actions are marked as handled. The chart's slot actions and the
        // main window's help actions also appear in the menus here, but they belong elsewhere and
        // keep their own rules.
        if (auto* own = dynamic_cast<TAction*>(action); own && own->GetActionList() == acl) {
            UpdateOwnAction(own);
            handled = true;
        }
    };
}

void TMRosterEdit::UpdateOwnAction(TAction* action) {
    const bool chart = rst->GetVisible();
    const bool grid = dbg->GetVisible();
    TDataSet* slots = dRoster_ ? dRoster_->qryRosterSlot : nullptr;
    // The grid's row actions need the grid to be on screen as well as an open query, so Ins and
    // Ctrl+Del do not touch rows while the chart is showing.
    const bool slotsOpen = grid && slots && slots->GetActive();
    // An action named in none of the branches below stays enabled, as Close and Preferences do. A
    // new action that depends on the view or on open rows needs a branch of its own.
    bool enabled = true;
    if (action == actFileSave)
        enabled = HasChanges();
    else if (action == actViewZoomIn || action == actViewZoomOut || action == actViewGotoBegin ||
             action == actViewGotoEnd)
        enabled = chart;
    else if (action == actViewGraphLimitHoursCollapse)
        enabled = chart && rst->GetLimitHours();
    else if (action == actViewGridColumns || action == actViewGridGrouping)
        enabled = grid;
    else if (action == actGridInsert)
        enabled = slotsOpen;
    else if (action == actGridDelete)
        enabled = slotsOpen && !slots->IsEmpty();
    else if (action == actGridPost || action == actGridCancel)
        enabled = slotsOpen && Editing(slots);
    else if (action == actSlotReplace)
        enabled = chart && rst->GetSlots()->GetCount() > 0;
    else if (action == actResourceEdit || action == actResourceDelete)
        enabled =
            dRoster_ && dRoster_->qryRosterResource->GetActive() && !dRoster_->qryRosterResource->IsEmpty();
    // This comes last so that it overrides every branch above: an action with nothing to run is
    // never offered.
    if (!action->OnExecute) enabled = false;
    action->SetEnabled(enabled);
}

void TMRosterEdit::CreateMenus() {
    mmn = NewNamed<TMainMenu>(this, "mmn");
    if (MMain) mmn->SetImages(MMain->ilsSmall);
    SetMenu(mmn);
    int lines = 0;
    // A null action makes a separator. Component names must be unique within the form, so
    // separators ignore the name passed in and are numbered mniLine1, mniLine2 and so on by the
    // shared counter.
    auto item = [this, &lines](TMenuItem* parent, const std::string& name, TBasicAction* action) {
        auto* menuItem =
            NewNamed<TMenuItem>(this, action ? name.c_str() : ("mniLine" + std::to_string(++lines)).c_str());
        if (action)
            menuItem->SetAction(action);
        else
            menuItem->SetCaption("-");
        parent->Add(menuItem);
        return menuItem;
    };
    auto top = [this](const char* name, const char* caption) {
        auto* menuItem = NewNamed<TMenuItem>(this, name);
        menuItem->SetCaption(caption);
        mmn->GetItems()->Add(menuItem);
        return menuItem;
    };
    mniFile = top("mniFile", "&File");
    item(mniFile, "mniFileSave", actFileSave);
    item(mniFile, "", nullptr);
    item(mniFile, "mniFilePreferences", actFilePreferences);
    item(mniFile, "", nullptr);
    item(mniFile, "mniFileClose", actFileClose);

    // The chart's own slot actions, on the chart view's Edit menu.
    mniGraph = top("mniGraph", "&Edit");
    // An empty name makes a separator, and the action next to it is then only a filler that the
    // loop does not look up.
    const std::pair<const char*, TRosterSlotAction> slotItems[] = {
        {"mniSlotEdit", rsaProperties},
        {"mniSlotNew", rsaNew},
        {"", rsaProperties},
        {"mniSlotCut", rsaCut},
        {"mniSlotCopy", rsaCopy},
        {"mniSlotPaste", rsaPaste},
        {"mniSlotDelete", rsaDelete},
        {"", rsaProperties},
        {"mniSlotAlignAll", rsaAlignAll},
        {"mniSlotAlignLeft", rsaAlignBegin},
        {"mniSlotAlignMiddle", rsaAlignDuration},
        {"mniSlotAlignRight", rsaAlignEnd},
        {"", rsaProperties},
        {"mniSlotSelectAll", rsaSelectAll},
        {"mniSlotSelectNone", rsaDeselectAll},
    };
    for (const auto& [name, action] : slotItems) {
        TMenuItem* made = item(mniGraph, name, *name ? rst->GetSlotAction(action) : nullptr);
        if (*name) made->SetImageIndex(SlotActionImage(action));
    }
    // The menu's own captions; the chart's pop-up keeps the chart's.
    static_cast<TMenuItem*>(FindComponent("mniSlotSelectAll"))->SetCaption("Select &All");
    static_cast<TMenuItem*>(FindComponent("mniSlotSelectNone"))->SetCaption("Select &None");
    item(mniGraph, "", nullptr);
    item(mniGraph, "mniSlotReplace", actSlotReplace);

    mniGrid = top("mniGrid", "&Edit");
    // Both Edit menus carry the same caption, one for each view. The grid's starts hidden because
    // the form starts in the chart view.
    mniGrid->SetVisible(false);
    // Dropping the first three letters swaps the prefix: actGridInsert gives the item
    // mniGridInsert. An action whose name does not start with a three-letter prefix would get a
    // mangled item name.
    for (TAction* action : {actGridInsert, actGridPost, actGridCancel, actGridDelete})
        item(mniGrid, "mni" + action->GetName().substr(3), action);

    mniView = top("mniView", "&View");
    // The casts give every element the type TAction*, without which the list's type could not be
    // deduced. The null entries become separators.
    for (TAction* action :
         {actViewGraph, actViewGrid, static_cast<TAction*>(nullptr), actViewGraphLimitHoursCollapse,
          static_cast<TAction*>(nullptr), actViewZoomIn, actViewZoomOut, actViewGotoBegin, actViewGotoEnd,
          static_cast<TAction*>(nullptr), actViewGridColumns, actViewGridGrouping})
        item(mniView, action ? "mni" + action->GetName().substr(3) : "", action);
    mniRoster = top("mniRoster", "Roster");
    item(mniRoster, "mniRosterValidate", actRosterValidate);
    mniReports = top("mniReports", "&Reports");
    mniHelp = top("mniHelp", "&Help");
    if (MMain) {
        item(mniHelp, "mniHelpContents", MMain->actHelpContents);
        item(mniHelp, "mniHelpIndex", MMain->actHelpIndex);
    }

    // The chart's popup menu gets Replace; the two grids their own menus.
    item(rst->GetRosterPopupMenu()->GetItems(), "", nullptr);
    item(rst->GetRosterPopupMenu()->GetItems(), "mniPopupSlotReplace", actSlotReplace);
    ppmResources = NewNamed<TPopupMenu>(this, "ppmResources");
    for (TAction* action : {actResourceInsert, actResourceEdit, actResourceDelete,
                            static_cast<TAction*>(nullptr), actResourceColumns, actResourceGrouping})
        item(ppmResources->GetItems(), action ? "ppm" + action->GetName().substr(3) : "", action);
    pmnRosterGrid = NewNamed<TPopupMenu>(this, "pmnRosterGrid");
    // The prefix differs from the main menu's because the same actions appear in both:
    // actViewGridColumns gives mniViewGridColumns there and pmnViewGridColumns here, and the two
    // names must not clash.
    for (TAction* action : {actGridInsert, actGridPost, actGridCancel, actGridDelete,
                            static_cast<TAction*>(nullptr), actViewGridColumns, actViewGridGrouping})
        item(pmnRosterGrid->GetItems(), action ? "pmn" + action->GetName().substr(3) : "", action);
}

void TMRosterEdit::CreateReportItems() {
    // The main window's plug-in reports of category "Roster", run through RunReportPlugin.
    TMenuItem* reports = MMain ? MMain->GetReportsMenu() : nullptr;
    for (int i = 0; reports && i < reports->GetCount(); ++i) {
        // An item without an action, such as a separator, gives a null here and is skipped
        // together with the reports of other categories.
        auto* action = dynamic_cast<TCustomAction*>(reports->GetItems(i)->GetAction());
        if (!action || action->GetCategory() != "Roster") continue;
        auto* item = NewNamed<TMenuItem>(this, ("mniReport" + std::to_string(reports_.size())).c_str());
        item->SetCaption(action->GetCaption());
        item->SetImageIndex(aiReport);
        item->OnClick = [this, item](TObject*) { RunReportPlugin(item); };
        mniReports->Add(item);
        // The pair links this window's item to the main window's action. RunReportPlugin searches
        // for the item and runs the action beside it.
        reports_.emplace_back(item, action);
    }
    // With no main window or no matching report the list is empty, and the menu is hidden instead
    // of opening on nothing.
    mniReports->SetVisible(!reports_.empty());
}

void TMRosterEdit::actRosterValidateExecute() {
    // Validation reads the file: unsaved changes are saved first, or nothing is validated.
    if (HasChanges()) {
        // No and Cancel both stop here. If the save throws, the exception leaves the method as
        // well, so the validation window opens only on a roster that has been written.
        if (MessageDlg("Any changes you have made are about to be saved. Do you wish to continue ?",
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0) != mrYes)
            return;
        actFileSaveExecute();
    }
    ShowRosterValidation(this, dRoster_);
}

void TMRosterEdit::RunReportPlugin(TMenuItem* item) {
    if (HasChanges() && MessageDlg("Do you want to save changes ?", mtConfirmation,
                                   TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0) == mrYes)
        actFileSaveExecute();
    // A save that throws leaves before this loop, so the report does not run after a failed save.
    for (const auto& [reportItem, action] : reports_)
        if (reportItem == item) action->Execute();
}

void TMRosterEdit::CreateToolBars() {
    cbr = PlaceControl<TPanel>(this, this, "cbr", alTop);
    cbr->SetCaption("");
    cbr->SetBevelOuter(bvNone);
    cbr->SetHeight(26);
    int left = 0;
    // Each bar starts one pixel after the one before it, so the order of the calls below is the
    // order on screen.
    auto bar = [this, &left](const char* name, const std::vector<TBasicAction*>& actions) {
        TToolBar* toolBar =
            CreateActionToolBar(this, cbr, name, left, MMain ? MMain->ilsSmall : nullptr, actions);
        left += toolBar->GetWidth() + 1;
        // The chart's actions carry no pictures of their own: their buttons get the editor's.
        for (int i = 0; i < toolBar->GetButtonCount(); ++i)
            for (int slotAction = 0; slotAction < RosterSlotActionCount; ++slotAction) {
                // Buttons are matched by comparing action pointers. Separators and buttons with
                // the editor's own actions match none of the chart's and keep the picture they
                // have.
                const auto kind = static_cast<TRosterSlotAction>(slotAction);
                if (toolBar->GetButtons(i)->GetAction() == rst->GetSlotAction(kind))
                    toolBar->GetButtons(i)->SetImageIndex(SlotActionImage(kind));
            }
        return toolBar;
    };
    tlbFile = bar("tlbFile", {actFileClose, actFileSave});
    tlbView =
        bar("tlbView", {actViewGraph, actViewGrid, nullptr, actViewZoomIn, actViewZoomOut, actViewGotoBegin,
                        actViewGotoEnd, actViewGraphLimitHoursCollapse, actViewGridColumns});
    // The first two buttons are Graph and Grid only because the list above begins with them. Put
    // anything in front of them and these indexes must move too.
    for (int i = 0; i < 2; ++i) {
        auto* button = tlbView->GetButtons(i);
        button->SetStyle(tbsCheck);
        button->SetGrouped(true);
    }
    const auto slot = [this](TRosterSlotAction kind) -> TBasicAction* { return rst->GetSlotAction(kind); };
    tlbGraph = bar("tlbGraph", {slot(rsaNew), slot(rsaProperties), nullptr, slot(rsaCut), slot(rsaCopy),
                                slot(rsaPaste), slot(rsaDelete), nullptr, slot(rsaSelectAll),
                                slot(rsaDeselectAll), nullptr, actSlotReplace});
    tlbAlign =
        bar("tlbAlign", {slot(rsaAlignAll), slot(rsaAlignBegin), slot(rsaAlignDuration), slot(rsaAlignEnd)});
    tlbGrid = bar("tlbGrid", {actGridInsert, actGridPost, actGridCancel, actGridDelete});
    // The grid's bar shows where the chart's bars were: one view's bars show at a time.
    tlbGrid->SetLeft(tlbGraph->GetLeft());
    tlbGrid->SetVisible(false);
}

void TMRosterEdit::CreateHeader() {
    pnlProperties = PlaceControl<TPanel>(this, pnlLeft, "pnlProperties", alTop);
    pnlProperties->SetCaption("");
    pnlProperties->SetBevelOuter(bvNone);
    const int width = leftPanelWidth - 8;
    // A running position that the two helpers below move on: a caption takes 17 and a control 24.
    // Through all the calls it goes from 2 to 303, which makes the panel 307 high. A control added
    // in between pushes the rest down without further changes.
    int top = 2;
    auto caption = [this, &top](const char* name, const char* text) {
        auto* label = NewNamed<TLabel>(this, name);
        label->SetParent(pnlProperties);
        label->SetBounds(4, top, leftPanelWidth - 8, 16);
        label->SetCaption(text);
        top += 17;
        return label;
    };
    auto place = [this, &top](TControl* control) {
        control->SetParent(pnlProperties);
        control->SetBounds(4, top, width, 22);
        control->SetAnchors({akLeft, akTop, akRight});
        top += 24;
    };
    auto* title = caption("lblProperties", "Roster Properties");
    title->GetFont()->SetStyle({fsBold});
    auto lookup = [this, &place, &caption](const char* label, const char* labelText, const char* name) {
        TLabel* text = caption(label, labelText);
        auto* combo = NewNamed<TADBLookupComboBox>(this, name);
        place(combo);
        text->SetFocusControl(combo);
        return combo;
    };
    lcmRosterType = lookup("lblRosterType", "&Type", "lcmRosterType");
    lcmRosterStatus = lookup("lblRosterStatus", "&Status", "lcmRosterStatus");
    auto spin = [this, &place](const char* name, TDTFormat format) {
        auto* edit = NewNamed<TDBDateTimeSpin>(this, name);
        edit->SetDTFormat(format);
        place(edit);
        return edit;
    };
    TLabel* lblBegin = caption("lblBegin", "&Begin");
    dtsDateBegin = spin("dtsDateBegin", dtfShortDate);
    lblBegin->SetFocusControl(dtsDateBegin);
    dtsTimeBegin = spin("dtsTimeBegin", dtfShortTime);
    // Alt+E opens the Edit menu, so the end takes its second letter.
    TLabel* lblEnd = caption("lblEnd", "E&nd");
    dtsDateEnd = spin("dtsDateEnd", dtfShortDate);
    lblEnd->SetFocusControl(dtsDateEnd);
    dtsTimeEnd = spin("dtsTimeEnd", dtfShortTime);
    dbcLimitHours = NewNamed<TDBCheckBox>(this, "dbcLimitHours");
    dbcLimitHours->SetCaption("&Limit Hours");
    // Y and N are the values stored in the LimitHours field. AssignRoster and dbcLimitHoursClick
    // compare against the same letters, so the three places must agree.
    dbcLimitHours->SetValueChecked("Y");
    dbcLimitHours->SetValueUnchecked("N");
    place(dbcLimitHours);
    dbdLimitHoursBegin = spin("dbdLimitHoursBegin", dtfShortTime);
    dbdLimitHoursEnd = spin("dbdLimitHoursEnd", dtfShortTime);
    pnlProperties->SetHeight(top + 4);

    for (TDBDateTimeSpin* edit : {dtsDateBegin, dtsTimeBegin})
        edit->OnChange = [this](TObject*) { DTBeginChange(); };
    for (TDBDateTimeSpin* edit : {dtsDateEnd, dtsTimeEnd})
        edit->OnChange = [this](TObject*) { DTEndChange(); };
    dbcLimitHours->OnClick = [this](TObject*) { dbcLimitHoursClick(); };
    // The form's own data source on the header row. It tells dscDataChange about changes to any
    // field, including those that come from the chart and not from a header control.
    dsc = NewNamed<TDataSource>(this, "dsc");
    dsc->OnDataChange = [this](TObject*, TField* field) { dscDataChange(field); };
}

void TMRosterEdit::CreateResourceGrid() {
    // The caption keeps the header's margin: it stands at the foot of the header panel.
    auto* title = NewNamed<TLabel>(this, "lblResources");
    title->SetParent(pnlProperties);
    title->SetBounds(4, pnlProperties->GetHeight(), leftPanelWidth - 8, 16);
    // The title is placed at the panel's old foot and the panel then grows to hold it: from 307 to
    // 325 with the header as laid out above. Setting the height first would put the title below
    // the visible part.
    pnlProperties->SetHeight(pnlProperties->GetHeight() + 18);
    title->SetCaption("A&vailable Resources");
    title->GetFont()->SetStyle({fsBold});
    dbgRosterResource = PlaceControl<TqmDBGrid>(this, pnlLeft, "dbgRosterResource", alClient);
    title->SetFocusControl(dbgRosterResource);
    dbgRosterResource->SetKeyField("idRosterResource");
    dbgRosterResource->SetDragMode(dmAutomatic);
    dbgRosterResource->SetPopupMenu(ppmResources);
    // Every resource loaded, as the other lists load theirs: read row by row, a list longer than the grid
    // would scroll in five steps over the query, which has no record numbers.
    dbgRosterResource->SetOptions(dbgRosterResource->GetOptions() - egoEditing + egoLoadAllRecords +
                                  egoDrawEndEllipsis);
    dbgRosterResource->SetRegistryPath(
        (MMain ? MMain->GetRegistryKey() : "\\Software\\Quenmarsh\\TavrolinkLite") + "\\MRosterEdit");
    struct Column {
        const char* Field;
        const char* Caption;
        int Width;
    };
    const Column columns[] = {{"Display", "", leftPanelWidth - 10},
                              {"BusinessUnit", "Workgroup", 100},
                              {"ResourceType", "Resource Type", 100},
                              {"SubClass", "Sub Type", 60}};
    for (const auto& [field, caption, width] : columns) {
        TqmDBTreeListColumn* column =
            dbgRosterResource->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), this);
        column->SetFieldName(field);
        column->SetWidth(width);
        // Only Display has no caption, and it is the one column left visible here. The captioned
        // columns start hidden and can be brought in through the Columns action.
        if (*caption) {
            column->SetCaption(caption);
            column->SetVisible(false);
        }
    }
    dbgRosterResource->ColumnByFieldName("Display")->SetSorted(csUp);
    dbgRosterResource->OnStartDrag = [this](TObject*, TDragObject*&) { ResourceStartDrag(); };
    dbgRosterResource->OnEndDrag = [this](TObject*, TObject*, int, int) { ResourceEndDrag(); };
    dbgRosterResource->OnDblClick = [this](TObject*) {
        // The action's state may date from before the selection changed, so it is brought up to
        // date first. A double click on an empty list then does nothing.
        actResourceEdit->Update();
        if (actResourceEdit->GetEnabled()) actResourceEdit->Execute();
    };
}

// ---- opening ---------------------------------------------------------------------------------

void TMRosterEdit::AssignRoster(TDRoster* dRoster) {
    // Bookmarks of the chart point into the slot rows that are about to be read again.
    FreeChartSlots();
    // The grid is detached before the slot query is closed and opened again, so it does not follow
    // the rows through the change.
    dbg->SetDataSource(nullptr);
    dRoster_ = dRoster;
    if (dRoster_) {
        TOdQuery* roster = dRoster_->qrySelect;
        // Kept because the grid layouts are stored per roster type; see GridLayoutKey.
        idRosterType_ = roster->FieldByName("idRosterType")->GetAsInteger();
        // The flag alone is not enough: without a business unit there is nothing to constrain by,
        // so a NULL or 0 id leaves the resources unconstrained.
        dRoster_->SetConstrainResources(roster->FieldByName("ConstrainResources")->GetAsString() == "Y" &&
                                        roster->FieldByName("idBusinessUnit")->GetAsInteger() > 0);
        dRoster_->DefaultSlotLength = rst->GetDefaultSlotLength();
        TDateTime begin = 0, end = 0;
        {
            // The lock holds the chart's updates back until all bounds are in. A bound taken from
            // the row compares equal in rstChangeDTBegin or rstChangeDTEnd, so loading it does not
            // put the row into edit. A bound that is NULL in the row leaves the chart's own value.
            TRosterUpdateLock lock(*rst);
            if (ReadMoment(roster, "DateBegin", "TimeBegin", begin)) {
                rst->SetDTBegin(begin);
                rst->SetDTBeginView(begin);
            }
            if (ReadMoment(roster, "DateEnd", "TimeEnd", end)) rst->SetDTEnd(end);
            rst->SetLimitHours(roster->FieldByName("LimitHours")->GetAsString() == "Y");
            if (rst->GetLimitHours()) {
                rst->SetLimitHoursBegin(roster->FieldByName("LimitHoursBegin")->GetAsDateTime());
                rst->SetLimitHoursEnd(roster->FieldByName("LimitHoursEnd")->GetAsDateTime());
            }
        }
        {
            // SetConstrainResources has just read the resources for this row.
            TRestore<bool> bound(bindingHeader_, true);
            BindHeaderControls(dRoster_->dasSelect);
        }
        lcmRosterType->SetListSource(dRoster_->dasRosterType);
        lcmRosterStatus->SetListSource(dRoster_->dasRosterStatus);
        TOdQuery* slots = dRoster_->qryRosterSlot;
        // The parameter takes effect only when the query is opened, hence close, set, open. The
        // chart was emptied at the top, so no slot still holds a bookmark into the rows being
        // dropped.
        slots->Close();
        slots->ParamByName("idRoster")->SetAsInteger(roster->FieldByName("idRoster")->GetAsInteger());
        slots->Open();
        dbgRosterResource->SetDataSource(dRoster_->dasRosterResource);
    } else {
        idRosterType_ = 0;
        // dRoster_ is already null at this point, so change events raised by the unbinding return
        // at once in their handlers.
        BindHeaderControls(nullptr);
        lcmRosterType->SetListSource(nullptr);
        lcmRosterStatus->SetListSource(nullptr);
        dbgRosterResource->SetDataSource(nullptr);
    }
    // Entering the checked view again, though it has not changed, is what brings the new roster
    // into it.
    if (actViewGraph->GetChecked())
        actViewGraphExecute();
    else
        actViewGridExecute();
}

// Binds or, with nullptr, unbinds every header control and the watcher dsc in one place. The
// lookups' list sources are not set here; AssignRoster does that for both cases, because they come
// from other data sources of the module.
void TMRosterEdit::BindHeaderControls(TDataSource* dataSource) {
    dsc->SetDataSet(dataSource ? dataSource->GetDataSet() : nullptr);
    const std::pair<TADBLookupComboBox*, const char*> lookups[] = {{lcmRosterType, "idRosterType"},
                                                                   {lcmRosterStatus, "idRosterStatus"}};
    for (const auto& [combo, field] : lookups) {
        combo->SetDataSource(dataSource);
        combo->SetDataField(dataSource ? field : "");
        combo->SetKeyField(field);
        combo->SetListField("Display");
    }
    const std::pair<TDBDateTimeSpin*, const char*> spins[] = {{dtsDateBegin, "DateBegin"},
                                                              {dtsTimeBegin, "TimeBegin"},
                                                              {dtsDateEnd, "DateEnd"},
                                                              {dtsTimeEnd, "TimeEnd"},
                                                              {dbdLimitHoursBegin, "LimitHoursBegin"},
                                                              {dbdLimitHoursEnd, "LimitHoursEnd"}};
    for (const auto& [edit, field] : spins) {
        edit->SetDataSource(dataSource);
        edit->SetDataField(dataSource ? field : "");
    }
    dbcLimitHours->SetDataSource(dataSource);
    dbcLimitHours->SetDataField(dataSource ? "LimitHours" : "");
}

// ---- rows and chart slots --------------------------------------------------------------------

void TMRosterEdit::FreeChartSlots() {
    // An empty chart needs no lock or redraw. Otherwise Clear frees the slots, and rstSlotFree
    // releases the bookmark of each one that has it.
    if (rst->GetSlots()->GetCount() == 0) return;
    TRosterUpdateLock lock(*rst);
    rst->GetSlots()->Clear();
}

void TMRosterEdit::LoadSlots(TOdQuery* query) {
    // The three name lists are filled before any slot is read, so the ids that ReadCurrentRow puts
    // into the slots already have names to be shown by.
    LoadStringsFromDataSet(rst->GetSlotReason(), dRoster_->qryStandInReasonType, "idStandInReasonType",
                           "Display");
    LoadStringsFromDataSet(rst->GetSlotStatus(), dRoster_->qryResourceAllocationStatus,
                           "idResourceAllocationStatus", "Display");
    LoadStringsFromDataSet(rst->GetSlotType(), dRoster_->qryResourceAllocationType,
                           "idResourceAllocationType", "Display");
    TRosterUpdateLock lock(*rst);
    rst->GetSlots()->Clear();
    // Bound controls would otherwise follow every step of the loop. Each DisableControls needs
    // exactly one EnableControls, which is why both the error path and the normal path call it.
    query->DisableControls();
    try {
        for (query->First(); !query->GetEof(); query->Next()) {
            TRosterSlot* slot = rst->GetSlots()->Add();
            // The slot owns this block from now on. It is released either in rstSlotFree or, when
            // the slot's row is deleted, in rstBeforeSlotDelete.
            slot->Bookmark = const_cast<char*>(query->GetBookmark());
            ReadCurrentRow(query, slot);
        }
    } catch (...) {
        query->EnableControls();
        throw;
    }
    query->EnableControls();
}

void TMRosterEdit::ReadSlot(TRosterSlot* slot) {
    if (!slot->Bookmark) throw Exception("Slot.Bookmark not assigned.");
    TOdQuery* query = dRoster_->qryRosterSlot;
    // This moves the query's current row to the slot's and leaves it there. LoadSlots calls
    // ReadCurrentRow directly because it is already on the right row.
    query->GotoBookmark(static_cast<TBookmark>(slot->Bookmark));
    ReadCurrentRow(query, slot);
}

void TMRosterEdit::ReadCurrentRow(TOdQuery* query, TRosterSlot* slot) {
    TDateTime value = 0;
    // The end first: the slot keeps its begin before its end.
    if (ReadMoment(query, "DateEnd", "TimeEnd", value)) slot->SetDTEnd(value);
    if (ReadMoment(query, "DateBegin", "TimeBegin", value)) slot->SetDTBegin(value);
    slot->SetId(IdOf(query->FieldByName("idRosterSlot")));
    slot->SetResourceAllocationStatus(IdOf(query->FieldByName("idResourceAllocationStatus")));
    slot->SetResourceAllocationType(IdOf(query->FieldByName("idResourceAllocationType")));
    slot->SetStandInReasonType(IdOf(query->FieldByName("idStandInReasonType")));
    const int rostered = IdOf(query->FieldByName("idResource_Rostered"));
    const int standIn = IdOf(query->FieldByName("idResource_StandIn"));
    slot->SetResource(0, ResourceDisplayName(rostered), rostered);
    slot->SetResource(1, ResourceDisplayName(standIn), standIn);
}

std::string TMRosterEdit::ResourceDisplayName(int id) const {
    if (!dRoster_ || id == 0) return "";
    return dRoster_->ResourceLookupName(id);
}

void TMRosterEdit::WriteSlot(TRosterSlot* slot) {
    TOdQuery* query = dRoster_->qryRosterSlot;
    // The bookmark decides between changing an existing row and inserting one. WriteChangedSlots
    // uses the same test when it counts how many new ids to reserve.
    if (slot->Bookmark)
        query->GotoBookmark(static_cast<TBookmark>(slot->Bookmark));
    else
        query->Insert();
    WriteSlotFields(query, slot);
    // Taken after WriteSlotFields has posted the row, so that the next write of this slot finds
    // the row and does not insert a second one.
    if (!slot->Bookmark) slot->Bookmark = const_cast<char*>(query->GetBookmark());
    // Reached only if the post went through. If a write throws, the slot stays marked as changed,
    // and HasChanges and the next Save still see it.
    slot->SetIsChanged(false);
}

void TMRosterEdit::WriteSlotFields(TOdQuery* query, TRosterSlot* slot) {
    // After the Insert in WriteSlot the row is already open, and Edit is called only for an
    // existing row.
    if (!Editing(query)) query->Edit();
    WriteMoment(query, "DateBegin", "TimeBegin", slot->GetDTBegin());
    WriteMoment(query, "DateEnd", "TimeEnd", slot->GetDTEnd());
    TRosterResources* resources = slot->GetResources();
    // A slot may hold fewer than two resources. A missing one counts as id 0, which WriteId stores
    // as NULL.
    WriteId(query->FieldByName("idResource_Rostered"),
            resources->GetCount() > 0 ? resources->GetItem(0)->GetId() : 0);
    WriteId(query->FieldByName("idResource_StandIn"),
            resources->GetCount() > 1 ? resources->GetItem(1)->GetId() : 0);
    WriteId(query->FieldByName("idResourceAllocationType"), slot->GetResourceAllocationType());
    WriteId(query->FieldByName("idResourceAllocationStatus"), slot->GetResourceAllocationStatus());
    WriteId(query->FieldByName("idStandInReasonType"), slot->GetStandInReasonType());
    query->Post();
    // Read back after the post so that a slot that was new in the chart now carries its row's id.
    slot->SetId(query->FieldByName("idRosterSlot")->GetAsInteger());
}

void TMRosterEdit::WriteChangedSlots() {
    TScreenCursor hourglass;
    TRosterSlots* slots = rst->GetSlots();
    int fresh = 0;
    // Counts the slots that WriteSlot will insert: changed and without a bookmark. With five
    // changed slots, two of them new, a block of two ids is reserved.
    for (int i = 0; i < slots->GetCount(); ++i)
        if (slots->GetItem(i)->GetIsChanged() && !slots->GetItem(i)->Bookmark) ++fresh;
    // The new rows take their ids as one block.
    if (fresh > 0) dRoster_->ReserveSlotIds(fresh);
    // The rows' calculated and lookup fields are computed once per row, not once per field written.
    TOdQuery* query = dRoster_->qryRosterSlot;
    // The old setting is remembered and put back on both ways out, since the grid depends on the
    // calculated fields being kept up afterwards.
    const bool autoCalcFields = query->GetAutoCalcFields();
    query->SetAutoCalcFields(false);
    query->DisableControls();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterSlot* slot = slots->GetItem(i);
        if (!slot->GetIsChanged()) continue;
        // The slots before a refused one are already posted and no longer marked. If the third of
        // five changed slots is refused, the next Save goes on with that one and the two after it.
        try {
            WriteSlot(slot);
        } catch (...) {
            // The refused row is given up; the slot stays changed and selected for the user to mend.
            query->Cancel();
            query->EnableControls();
            query->SetAutoCalcFields(autoCalcFields);
            rst->DeselectAll();
            slot->SetSelected(true);
            throw;
        }
    }
    query->EnableControls();
    query->SetAutoCalcFields(autoCalcFields);
}

// A change can be in one of three places: a row still being typed, a posted row waiting to be
// applied, or a chart slot not yet written to its row. All three are asked, and a closed query is
// passed over. Save, closing, validation and reports all go by this answer.
bool TMRosterEdit::HasChanges() const {
    if (!dRoster_) return false;
    for (TOdQuery* query : {dRoster_->qrySelect, dRoster_->qryRosterSlot})
        if (query->GetActive() && (Editing(query) || query->GetUpdatesPending())) return true;
    return rst->GetChangeCount() >= 1;
}

// ---- header and chart in step ----------------------------------------------------------------

void TMRosterEdit::DTBeginChange() {
    // While either half is empty there is no moment to give the chart, so it keeps its last begin
    // until the user has completed both.
    if (dtsDateBegin->GetIsNull() || dtsTimeBegin->GetIsNull()) return;
    rst->SetDTBegin(DateOfRounded(dtsDateBegin->GetDateTime()) + TimeOfRounded(dtsTimeBegin->GetDateTime()));
    // The view follows the begin so that the changed edge stays in sight; DTEndChange leaves the
    // view where it is.
    rst->SetDTBeginView(rst->GetDTBegin());
}

void TMRosterEdit::DTEndChange() {
    if (dtsDateEnd->GetIsNull() || dtsTimeEnd->GetIsNull()) return;
    rst->SetDTEnd(DateOfRounded(dtsDateEnd->GetDateTime()) + TimeOfRounded(dtsTimeEnd->GetDateTime()));
}

void TMRosterEdit::rstChangeDTBegin() {
    if (!dRoster_) return;
    TOdQuery* roster = dRoster_->qrySelect;
    TDateTime begin = 0;
    // This comparison ends the circle in which a header edit moves the chart, the chart reports
    // back and the row changes the header again. WriteMoment rounds to the second, so a chart
    // begin of 08:00:00.4 against a row with 08:00:00 is no change. A NULL in the row skips the
    // comparison and is filled in.
    if (ReadMoment(roster, "DateBegin", "TimeBegin", begin) &&
        std::abs(begin - rst->GetDTBegin()) < oneSecond)
        return;
    if (!Editing(roster)) roster->Edit();
    WriteMoment(roster, "DateBegin", "TimeBegin", rst->GetDTBegin());
}

void TMRosterEdit::rstChangeDTEnd() {
    if (!dRoster_) return;
    TOdQuery* roster = dRoster_->qrySelect;
    TDateTime end = 0;
    // The same stop as in rstChangeDTBegin: without it, merely loading the end would open the row
    // for editing and make the roster look changed.
    if (ReadMoment(roster, "DateEnd", "TimeEnd", end) && std::abs(end - rst->GetDTEnd()) < oneSecond) return;
    if (!Editing(roster)) roster->Edit();
    WriteMoment(roster, "DateEnd", "TimeEnd", rst->GetDTEnd());
}

void TMRosterEdit::dscDataChange(TField* field) {
    if (!dRoster_) return;
    // A null field means that the record as a whole changed and not one value. It gives an empty
    // name here, and the flag test below tells a real change from the one caused by binding the
    // controls.
    const std::string name = field ? field->GetFieldName() : "";
    if (name == "LimitHours" || name == "LimitHoursBegin" || name == "LimitHoursEnd")
        ApplyLimitHoursToChart();
    else if ((!field && !bindingHeader_) || name == "DateBegin" || name == "TimeBegin" || name == "DateEnd" ||
             name == "TimeEnd")
        dRoster_->RefreshRosterResources();
}

void TMRosterEdit::dbcLimitHoursClick() {
    if (!dRoster_) return;
    TField* field = dRoster_->qrySelect->FieldByName("LimitHours");
    const std::string value = dbcLimitHours->GetChecked() ? "Y" : "N";
    // The field is written only if it differs, so a click event that merely follows the row's own
    // value does not open the row for editing. The chart is brought into step in either case.
    if (field->GetAsString() != value) {
        if (!Editing(dRoster_->qrySelect)) dRoster_->qrySelect->Edit();
        field->SetAsString(value);
    }
    ApplyLimitHoursToChart();
}

void TMRosterEdit::ApplyLimitHoursToChart() {
    if (!dRoster_) return;
    TOdQuery* roster = dRoster_->qrySelect;
    TField* begin = roster->FieldByName("LimitHoursBegin");
    TField* end = roster->FieldByName("LimitHoursEnd");
    // Begin, end and the switch change under one lock. A limit that is NULL in the row leaves the
    // chart's current one, which the difference below then uses.
    TRosterUpdateLock lock(*rst);
    if (!begin->IsNull()) rst->SetLimitHoursBegin(TimeOfRounded(begin->GetAsDateTime()));
    if (!end->IsNull()) rst->SetLimitHoursEnd(TimeOfRounded(end->GetAsDateTime()));
    // Limits that lie a minute or less apart would leave no hours to show, so the limit is then
    // off even with the box checked: 08:00 to 08:00 shows the whole day. The absolute value lets
    // 22:00 to 06:00 count as well.
    rst->SetLimitHours(dbcLimitHours->GetChecked() &&
                       std::abs(rst->GetLimitHoursEnd() - rst->GetLimitHoursBegin()) > 60 * oneSecond);
}

// ---- chart events that touch rows -----------------------------------------------------------

void TMRosterEdit::rstBeforeSlotDelete(TRosterSlot* slot) {
    // A slot without a bookmark was never written to a row, so there is nothing to delete but the
    // slot itself.
    if (!slot->Bookmark || !dRoster_) return;
    TOdQuery* query = dRoster_->qryRosterSlot;
    query->GotoBookmark(static_cast<TBookmark>(slot->Bookmark));
    query->FreeBookmark(static_cast<TBookmark>(slot->Bookmark));
    // Cleared so that rstSlotFree, which runs when the slot itself goes, does not release the same
    // block again.
    slot->Bookmark = nullptr;
    // This deletes the row in the cache only. The database changes at Save, and Cancel brings the
    // row back.
    query->Delete();
}

void TMRosterEdit::rstSlotNew(TRosterSlot* slot) {
    // The new slot is kept only if the user confirms its properties. Otherwise it is freed at
    // once, and the shapes are worked out again without it.
    if (EditSlot(slot)) return;
    slot->Free();
    rst->UpdateShapes({rsdValid}, true);
}

void TMRosterEdit::rstSlotFree(TRosterSlot* slot) {
    if (!slot->Bookmark) return;
    // Bookmarks are blocks the dataset handed out; releasing one needs no open dataset.
    delete[] static_cast<const char*>(slot->Bookmark);
    slot->Bookmark = nullptr;
}

// ---- Save, Cancel, closing ------------------------------------------------------------------

void TMRosterEdit::actFileSaveExecute() {
    if (!dRoster_) return;
    std::vector<TWinControl*> bound{lcmRosterType, lcmRosterStatus,    dtsDateBegin,
                                    dtsTimeBegin,  dtsDateEnd,         dtsTimeEnd,
                                    dbcLimitHours, dbdLimitHoursBegin, dbdLimitHoursEnd};
    // The destructor enables the controls again on every way out, including an exception from the
    // writes. It holds a reference to bound, which is declared first and so outlives it.
    struct Reenable {
        std::vector<TWinControl*>& Controls;
        ~Reenable() {
            for (TWinControl* control : Controls)
                control->SetEnabled(true);
        }
    } reenable{bound};
    for (TWinControl* control : bound)
        control->SetEnabled(false);
    // The apply works on rows only, so changes still held in the chart must be posted to their
    // rows first. If a slot is refused, the exception ends the save before anything is applied.
    WriteChangedSlots();
    // Header and slots as one unit: a failure writes nothing and keeps every change pending.
    dRoster_->ApplyUpdates();
    // Both checks run only after the apply has succeeded, so they look at the roster as it was
    // written.
    dRoster_->CheckSlotsInRange(rst->GetDTBegin(), rst->GetDTEnd());
    dRoster_->CheckSlotAllocationDates(dRoster_->qrySelect->FieldByName("idRoster")->GetAsInteger());
}

void TMRosterEdit::actFileCancelExecute() {
    if (!dRoster_) return;
    for (TOdQuery* query : {dRoster_->qryRosterSlot, dRoster_->qrySelect}) {
        if (!query->GetActive()) continue;
        // A row still being typed is abandoned first, and then the posted changes waiting in the
        // cache are dropped. The second step alone would leave an open edit behind.
        if (Editing(query)) query->Cancel();
        if (query->GetUpdatesPending()) query->CancelAllUpdates();
    }
}

void TMRosterEdit::FormCloseQuery(bool& canClose) {
    // canClose is left as it came in, so an unchanged roster closes without a question.
    if (!HasChanges()) return;
    switch (MessageDlg("Do you want to save changes ?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel},
                       0)) {
    case mrYes:
        try {
            actFileSaveExecute();
        } catch (const Exception&) {
            // The editor stays open with every change; the error is shown as any other.
            canClose = false;
            Application->HandleException(this);
        }
        break;
    case mrNo:
        actFileCancelExecute();
        break;
    // Cancel, or shutting the question without an answer, keeps the editor open with its changes
    // still pending.
    default:
        canClose = false;
    }
}

void TMRosterEdit::FormShow() {
    // The form storage has restored the stored values again as the window shows.
    KeepRosterPreferencesInRange(rst);
    // Without a module there is no roster type, and without DMain nowhere to read a layout from.
    // In both cases the grids keep their built-in columns.
    if (dRoster_ && DMain) {
        DMain->LoadGridLayout(dbg, GridLayoutKey(dbg));
        DMain->LoadGridLayout(dbgRosterResource, GridLayoutKey(dbgRosterResource));
    }
    actResourceColumns->SetChecked(false);
    // The grouping marks are read only now because a loaded layout may have shown or hidden the
    // group panels.
    actResourceGrouping->SetChecked(dbgRosterResource->GetShowGroupPanel());
    actViewGridGrouping->SetChecked(dbg->GetShowGroupPanel());
}

void TMRosterEdit::FormClose() {
    if (!dRoster_ || !DMain) return;
    try {
        DMain->SaveGridLayout(dbg, GridLayoutKey(dbg));
        DMain->SaveGridLayout(dbgRosterResource, GridLayoutKey(dbgRosterResource));
    } catch (const Exception&) {
        // A layout that cannot be stored is no reason to keep the roster open.
        Application->HandleException(this);
    }
}

void TMRosterEdit::FormActivate() {
    if (dRoster_) {
        // Names of roster types changed elsewhere appear.
        dRoster_->qryRosterType->Close();
        // Closing and opening is what reads the rows again; the list would otherwise keep showing
        // what it read first.
        dRoster_->qryRosterType->Open();
    }
    actViewGraphLimitHoursCollapse->SetChecked(rst->GetLimitHoursCollapse());
    // The chart's shortcuts are turned on only while the chart is the current view, so that they
    // do not act on it while the user works in the grid.
    if (actViewGraph->GetChecked()) rst->EnableShortCuts();
}

std::string TMRosterEdit::GridLayoutKey(TCustomqmDBGrid* grid) const {
    // For roster type 3 the resource list's key is MRosterEdit\3\dbgRosterResource. The type is
    // the one remembered by AssignRoster, so changing the roster's type while editing does not
    // store the layout under another key than it was loaded from.
    return GetName() + "\\" + std::to_string(idRosterType_) + "\\" + grid->GetName();
}

void TMRosterEdit::ResourceStartDrag() {
    // On an empty list the drag fields stay as they are, and ResourceEndDrag then finds no name
    // and leaves the list alone.
    if (!dRoster_ || dRoster_->qryRosterResource->IsEmpty()) return;
    TOdQuery* resources = dRoster_->qryRosterResource;
    // The id and name are handed to the chart through these two fields, not through the drag
    // object. They are valid only until ResourceEndDrag clears them.
    rst->DragResourceId = IdOf(resources->FieldByName("idRosterResource"));
    rst->DragResourceName = resources->FieldByName("Display")->GetAsString();
}

void TMRosterEdit::ResourceEndDrag() {
    // Both values are copied before they are cleared, because the row is still to be found by its
    // id. The name, not the id, tells whether a drag had really started.
    const int dragged = rst->DragResourceId;
    const bool wasDragging = !rst->DragResourceName.empty();
    rst->DragResourceId = 0;
    rst->DragResourceName.clear();
    // The drag focused the list's rows it passed over; the resource dragged is the current one again.
    if (wasDragging && dRoster_)
        dRoster_->qryRosterResource->Locate("idRosterResource", Variant(dragged), {});
}

// ---- available resources --------------------------------------------------------------------

namespace {

using TResourceModule = std::unique_ptr<TDRosterResource, TObjectFree>;

// A resources data module for one operation, on the resource of id.
TResourceModule ResourceModule(TComponent* owner, int id) {
    TResourceModule resources(new TDRosterResource(owner));
    // The module is already held by the smart pointer, so it is freed when this throws. The
    // resource can be missing if it was deleted after the list was read.
    if (!resources->qrySelect->Locate("idRosterResource", Variant(id), {}))
        throw Exception("Could not locate resource.");
    return resources;
}

} // namespace

void TMRosterEdit::actResourceEditExecute() {
    TResourceModule resources =
        ResourceModule(this, IdOf(dRoster_->qryRosterResource->FieldByName("idRosterResource")));
    // The dialog is declared after the module it is bound to and is therefore destroyed before it.
    // Swapping the two would leave the dialog bound to a freed module.
    std::unique_ptr<TMRosterResourceEdit, TObjectFree> dialog(new TMRosterResourceEdit(this));
    dialog->SetDataModule(resources.get());
    dialog->ShowModal();
    // The list is read again however the dialog was closed.
    dRoster_->RefreshRosterResources();
}

void TMRosterEdit::actResourceInsertExecute() {
    TResourceModule resources(new TDRosterResource(this));
    resources->qrySelect->Insert();
    std::unique_ptr<TMRosterResourceEdit, TObjectFree> dialog(new TMRosterResourceEdit(this));
    dialog->SetDataModule(resources.get());
    // If the dialog is not confirmed, the inserted row goes with its module and the list is not
    // read again.
    if (dialog->ShowModal() != mrOk) return;
    // The id is taken from the dialog's module before the refresh, and the list is then moved to
    // the new resource so that the user sees what was added.
    const Variant id = resources->qrySelect->FieldByName("idRosterResource")->GetAsVariant();
    // Reading the lists again also refreshes the slot rows' lookups; the slot rows stay open.
    dRoster_->RefreshRosterResources();
    dRoster_->qryRosterResource->Locate("idRosterResource", id, {});
}

void TMRosterEdit::actResourceDeleteExecute() {
    const int id = IdOf(dRoster_->qryRosterResource->FieldByName("idRosterResource"));
    TResourceModule resources = ResourceModule(this, id);
    // The check comes before the delete, and what it finds is reported as a plain refusal.
    if (ResourceInUse(id))
        throw Exception("You are not allowed to delete this resource while it is still in use.");
    resources->qrySelect->Delete();
    // This deletion reaches the database at once, through a module of its own. It does not wait
    // for the roster's Save, and the editor's Cancel does not bring the resource back.
    resources->ApplyUpdates();
    dRoster_->RefreshRosterResources();
}

bool TMRosterEdit::ResourceInUse(int id) {
    // The chart is searched first because its slots may hold resources that have not been written
    // to any row yet. The rows are searched as well, since the grid may have changed them without
    // the chart knowing.
    TRosterSlots* slots = rst->GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterResources* resources = slots->GetItem(i)->GetResources();
        for (int item = 0; item < resources->GetCount(); ++item)
            if (resources->GetItem(item)->GetId() == id) return true;
    }
    // Rows not yet saved would otherwise fail at Save on the missing resource.
    TOdQuery* query = dRoster_->qryRosterSlot;
    // An edit still open in the grid is settled first, since walking the rows would move the query
    // off it.
    query->CheckBrowseMode();
    // The bookmark is a block that the caller must release, which the deleter does on every way
    // out. It may be null, and the position is then not restored.
    std::unique_ptr<const char, void (*)(const char*)> position(
        query->GetBookmark(), [](const char* bookmark) { delete[] bookmark; });
    bool used = false;
    query->DisableControls();
    try {
        for (query->First(); !used && !query->GetEof(); query->Next())
            used = IdOf(query->FieldByName("idResource_Rostered")) == id ||
                   IdOf(query->FieldByName("idResource_StandIn")) == id;
        if (position) query->GotoBookmark(position.get());
    } catch (...) {
        query->EnableControls();
        throw;
    }
    query->EnableControls();
    return used;
}

void ShowRosterEdit(TDRoster* dRoster) {
    std::unique_ptr<TMRosterEdit, TObjectFree> editor(new TMRosterEdit(nullptr));
    editor->AssignRoster(dRoster);
    TEPluginManager* plugins = MMain ? MMain->EPM : nullptr;
    // Takes the roster id away from the plug-ins again on every way out, also when the editor
    // throws. It is declared before the id is set, so no exception can slip in between.
    struct PluginRoster {
        TEPluginManager* Plugins;
        ~PluginRoster() {
            if (Plugins) Plugins->RosterId = -1;
        }
    } pluginRoster{plugins};
    if (plugins)
        plugins->RosterId = dRoster ? dRoster->qrySelect->FieldByName("idRoster")->GetAsInteger() : -1;
    // A hidden form takes no active control: the status gets it as the editor shows.
    editor->OnShow = [editor = editor.get(), shown = editor->OnShow](TObject* sender) {
        // The form's own handler was copied before this one replaced it, so FormShow still runs,
        // and runs first.
        shown(sender);
        editor->SetActiveControl(editor->lcmRosterStatus);
    };
    editor->ShowModal();
}
