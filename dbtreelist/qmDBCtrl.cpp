// The data-aware base: the data link that forwards the dataset's notifications, the registry of
// live controls behind the shared change lock, the field map and the default-fields columns,
// loading one node from the current record, the editing rules and the footer summaries.
#include "dbtreelist/qmDBCtrl.h"

#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Dialogs.h"

#include <algorithm>

namespace {

// Never destroyed: a control freed by a static object at the program's end still leaves it.
std::vector<TCustomqmDBTreeListControl*>& LiveControls() {
    // Built on the first call, so a control registered while other static objects are still being
    // initialized finds a ready vector.
    static auto& controls = *new std::vector<TCustomqmDBTreeListControl*>;
    return controls;
}

// Relies on the declaration order of TFieldType: the binary and memo types lie between ftBytes and
// ftTypedBinary, and ftAutoInc, which falls inside that range, is taken out by hand.
bool IsBlobType(TFieldType type) {
    return type >= ftBytes && type <= ftTypedBinary && type != ftAutoInc;
}

} // namespace

// The lock is shared through the dataset: one registered control holding it is enough for the
// answer to be true for whoever asks about the same dataset. A control that has not called
// RegisterDBControl does not count.
bool IsDataSetChangeLocked(TDataSet* dataSet) {
    if (!dataSet) return false;
    for (TCustomqmDBTreeListControl* control : LiveControls())
        if (control->GetDataSet() == dataSet && control->IsDataChangeLocked()) return true;
    return false;
}

bool ConfirmDeleteRecords(bool selected) {
    const int answer = MessageBox(nullptr, selected ? "Delete all selected records?" : "Delete record?",
                                  "Confirm", MB_OKCANCEL | MB_ICONQUESTION);
    return answer != IDCANCEL;
}

// --- Data link ----------------------------------------------------------------------------------

TqmDBTreeListControlDataLink::TqmDBTreeListControlDataLink(TCustomqmDBTreeListControl* control)
    : control_(control) {
    SetVisualControl(true);
}

void TqmDBTreeListControlDataLink::ActiveChanged() {
    control_->ActiveChanged(GetActive());
}

// The flag is cleared after the control has reacted, so code running inside the control's
// DataSetChanged still sees whether an edit was pending.
void TqmDBTreeListControlDataLink::DataSetChanged() {
    control_->DataSetChanged();
    modified_ = false;
}

// The direction is turned round for the control: a distance of 3 from the link arrives there as
// -3.
void TqmDBTreeListControlDataLink::DataSetScrolled(int distance) {
    control_->DataSetScrolled(-distance);
}

void TqmDBTreeListControlDataLink::RecordChanged(TField* field) {
    control_->RecordChanged(field);
    modified_ = false;
}

void TqmDBTreeListControlDataLink::UpdateData() {
    // The flag stays set while the control hides its editor: the editor writes its value only then.
    if (modified_) control_->UpdateData();
    // Not reached when the control's UpdateData throws, so the edit stays marked as pending and a
    // later call tries to write it again.
    modified_ = false;
}

// Works in two steps. With an edit pending, RecordChanged(nullptr) refreshes the control from the
// record and clears the flag, leaving the dataset's state alone; with none pending, the dataset's
// own changes are cancelled. Two calls in a row therefore undo first the typed text, then the
// record.
void TqmDBTreeListControlDataLink::Reset() {
    if (modified_)
        RecordChanged(nullptr);
    else if (TDataSet* dataSet = GetDataSet())
        dataSet->Cancel();
}

// Adds one entry per call even when the name matches no field, with -1 as its index, so positions
// in the map keep step with the caller's sequence. The field's index is kept, not its pointer;
// GetMappedField looks the field up anew.
void TqmDBTreeListControlDataLink::AddFieldMapping(const std::string& fieldName) {
    TDataSet* dataSet = GetDataSet();
    TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    fieldMap_.push_back(field ? field->GetIndex() : -1);
    if (field) field->FreeNotification(control_);
}

// Answers null for a position outside the map, for an entry of -1 and for an index past the
// dataset's present field count, which can happen when fields were removed after the map was
// built.
TField* TqmDBTreeListControlDataLink::GetMappedField(int index) const {
    TDataSet* dataSet = GetDataSet();
    if (!dataSet || index < 0 || index >= GetFieldMapCount() || fieldMap_[index] < 0) return nullptr;
    return fieldMap_[index] < dataSet->GetFieldCount() ? dataSet->GetFields()->GetFields(fieldMap_[index])
                                                       : nullptr;
}

// Must be asked with a real field: a null one would match an entry that maps to nothing.
// RecalcFieldLayout tests the column's field before it calls this.
bool TqmDBTreeListControlDataLink::IsFieldMapped(const TField* field) const {
    for (int i = 0; i < GetFieldMapCount(); ++i)
        if (GetMappedField(i) == field) return true;
    return false;
}

// --- Node ---------------------------------------------------------------------------------------

TqmDBTreeListControlNode::TqmDBTreeListControlNode(TCustomqmTreeList* owner) : TqmTreeListTextNode(owner) {}

// When the nodes are freed from the destructor of a base class of the control, the data-aware part
// is already gone; dynamic_cast then gives null and the callback into it is skipped.
TqmDBTreeListControlNode::~TqmDBTreeListControlNode() {
    if (auto* control = dynamic_cast<TCustomqmDBTreeListControl*>(GetOwner())) control->NodeDestroyed(this);
}

// --- Control ------------------------------------------------------------------------------------

TCustomqmDBTreeListControl::TCustomqmDBTreeListControl(TComponent* owner) : TCustomqmTreeListControl(owner) {}

TCustomqmDBTreeListControl::~TCustomqmDBTreeListControl() = default;

void TCustomqmDBTreeListControl::RegisterDBControl() {
    LiveControls().push_back(this);
}

// Puts the dataset back on the remembered record at scope exit, unless told to stay or no bookmark
// was taken. A bookmark that is no longer valid leaves the dataset where it is. The catch is
// needed because an exception leaving a destructor ends the program.
TDataSetReturn::~TDataSetReturn() {
    if (stay_ || bookmark_.empty()) return;
    try {
        if (dataSet_->BookmarkValid(bookmark_.c_str())) dataSet_->SetBookmarkStr(bookmark_);
    } catch (const Exception&) {}
}

// Removes each entry equal to this control and does nothing when there is none, so it may be
// called for a control that was never registered.
void TCustomqmDBTreeListControl::UnregisterDBControl() {
    std::erase(LiveControls(), this);
}

// Drops the pointers to a dying node. A selection entry stays in the list with a null Node, so
// code walking selected_ must expect null there; the watch list loses the node, which is how
// FocusCollapsingNode learns that it is gone.
void TCustomqmDBTreeListControl::NodeDestroyed(TqmTreeListNode* node) {
    UnwatchNode(node);
    for (TSelectedEntry& entry : selected_)
        if (entry.Node == node) entry.Node = nullptr;
}

TDataSource* TCustomqmDBTreeListControl::GetDataSource() const {
    return GetDataLink()->GetDataSource();
}

TDataSet* TCustomqmDBTreeListControl::GetDataSet() const {
    return GetDataLink()->GetDataSet();
}

bool TCustomqmDBTreeListControl::IsDataSetEditing() const {
    const TDataSet* dataSet = GetDataSet();
    if (!dataSet) return false;
    const TDataSetState state = dataSet->GetState();
    return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// Opens the editor on the first visible column bound to the field. The caller's pointer is set to
// null only when focus was really taken, and before the editor opens, so the caller can tell that
// the request was met. The search ends at the first match even if focus was refused.
void TCustomqmDBTreeListControl::EditFieldColumn(TField** field) {
    // A record being added is edited in the new-item row, when the control shows one.
    SetNewItemRowActive(true);
    for (int i = 0; i < GetColumnCount(); ++i) {
        TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column || !column->GetVisible() || column->GetField() != *field) continue;
        SetFocusedColumn(GetHeaderVisibleIndex(i));
        if (TakeFocus()) {
            *field = nullptr;
            ShowEditor();
        }
        return;
    }
}

// A new key field goes through ActiveChanged with the link's present state, the same path as
// opening or closing the dataset. The early return spares that work when the name is unchanged.
void TCustomqmDBTreeListControl::SetKeyField(const std::string& value) {
    if (keyFieldName_ == value) return;
    keyFieldName_ = value;
    ActiveChanged(GetDataLink()->GetActive());
}

void TCustomqmDBTreeListControl::SetPreviewFieldName(const std::string& value) {
    if (previewFieldName_ == value) return;
    previewFieldName_ = value;
    ActiveChanged(GetDataLink()->GetActive());
}

void TCustomqmDBTreeListControl::SetGrIndicatorWidth(int value) {
    // Limited before the comparison: asking for 5 when the width is already 12 changes nothing and
    // causes no new layout.
    value = std::max(value, 12);
    if (grIndicatorWidth_ == value) return;
    grIndicatorWidth_ = value;
    LayoutChanged();
}

// Null for a column that is not data-aware, which is why the loops in this class test the result
// before using it.
TqmDBTreeListColumn* TCustomqmDBTreeListControl::GetDBColumn(int index) const {
    return dynamic_cast<TqmDBTreeListColumn*>(GetColumn(index));
}

// The search ends at the first name that matches, ignoring case. If that column is not data-aware
// the answer is null, even when a later column has the same name.
TqmDBTreeListColumn* TCustomqmDBTreeListControl::ColumnByName(const std::string& name) const {
    for (int i = 0; i < GetColumnCount(); ++i)
        if (CompareText(GetColumn(i)->GetName(), name) == 0) return GetDBColumn(i);
    return nullptr;
}

// Several columns may show the same field; the one with the lowest index is returned.
TqmDBTreeListColumn* TCustomqmDBTreeListControl::ColumnByFieldName(const std::string& fieldName) const {
    for (int i = 0; i < GetColumnCount(); ++i)
        if (TqmDBTreeListColumn* column = GetDBColumn(i))
            if (AnsiCompareText(column->GetFieldName(), fieldName) == 0) return column;
    return nullptr;
}

TComponentClass TCustomqmDBTreeListControl::GetDefaultColumnClass() const {
    return TComponentClass::Of<TqmDBTreeListColumn>();
}

TComponentClass TCustomqmDBTreeListControl::GetColumnClassForField(TField*) const {
    return TComponentClass::Of<TqmDBTreeListColumn>();
}

TqmDBTreeListColumn* TCustomqmDBTreeListControl::CreateColumnEx(const TComponentClass& columnClass,
                                                                TComponent* owner) {
    // With default fields on, RecalcFieldLayout creates and frees columns to follow the dataset,
    // so columns made by a caller are refused.
    if (GetDefaultFields()) throw Exception("");
    if (!columnClass.InheritsFrom(TqmDBTreeListColumn::StaticClass()))
        throw Exception("Column class " + columnClass.ClassName() + " is not a data-aware column");
    // The class test above is what makes this static_cast valid.
    return static_cast<TqmDBTreeListColumn*>(CreateColumn(columnClass, owner));
}

// Adds to the columns already there and replaces none. A hidden field also gets a column, made
// invisible, unlike the default-fields mode, where BuildFieldMap leaves hidden fields out.
void TCustomqmDBTreeListControl::CreateColumnsForFields(TDataSet* dataSet, TComponent* owner) {
    if (!dataSet) return;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetFields(i);
        TqmDBTreeListColumn* column = CreateColumnEx(GetColumnClassForField(field), owner ? owner : this);
        column->SetFieldName(field->GetFieldName());
        column->SetVisible(field->GetVisible());
    }
}

void TCustomqmDBTreeListControl::DestroyColumns() {
    // Default columns belong to the control and may be removed only during its own rebuild, which
    // sets columnRebuild_, or while it is being loaded or destroyed.
    if (GetDefaultFields() && !columnRebuild_ && !IsDestroying() && !IsLoading()) throw Exception("");
    TqmTreeListUpdate update(this);
    // Freeing from the end spares the remaining columns a change of index. The loop ends only
    // because a freed column leaves the control's list.
    while (GetColumnCount() > 0)
        GetColumn(GetColumnCount() - 1)->Free();
}

// Column names built on the control's name follow it: when Tree1 becomes Tree2, a column
// Tree1Price becomes Tree2Price. Nothing is renamed when the control had no name before or when
// its name did not change.
void TCustomqmDBTreeListControl::SetName(const std::string& name) {
    const std::string oldName = GetName();
    TCustomqmTreeListControl::SetName(name);
    if (oldName.empty() || oldName == GetName()) return;
    for (int i = 0; i < GetColumnCount(); ++i) {
        TqmTreeListColumn* column = GetColumn(i);
        const std::string& columnName = column->GetName();
        // Only columns with the same owner as the control are touched, and a name must be longer
        // than the old prefix, so that something remains to tell the columns apart. The prefix is
        // compared without regard to case.
        if (column->GetOwner() != GetOwner() || columnName.size() <= oldName.size() ||
            CompareText(columnName.substr(0, oldName.size()), oldName) != 0)
            continue;
        // A new name may already be in use by another component; that column then keeps its old
        // name and the loop goes on with the rest.
        try {
            column->SetName(GetName() + columnName.substr(oldName.size()));
        } catch (const EComponentError&) {}
    }
}

bool TCustomqmDBTreeListControl::ExecuteAction(TBasicAction* action) {
    return TCustomqmTreeListControl::ExecuteAction(action) ||
           (GetDataLink() && GetDataLink()->ExecuteAction(action));
}

bool TCustomqmDBTreeListControl::UpdateAction(TBasicAction* action) {
    return TCustomqmTreeListControl::UpdateAction(action) ||
           (GetDataLink() && GetDataLink()->UpdateAction(action));
}

// --- Field map and layout -----------------------------------------------------------------------

void TCustomqmDBTreeListControl::BuildFieldMap() {
    // The map is emptied before the link is checked, so an inactive link leaves no stale entries
    // behind.
    TqmDBTreeListControlDataLink* link = GetDataLink();
    link->ClearFieldMap();
    if (!link->GetActive()) return;
    TDataSet* dataSet = link->GetDataSet();
    // In default-fields mode the map lists the visible fields and decides which columns exist;
    // otherwise the columns exist already and the map follows them.
    if (GetDefaultFields()) {
        for (int i = 0; i < dataSet->GetFieldCount(); ++i)
            if (TField* field = dataSet->GetFields()->GetFields(i); field->GetVisible())
                link->AddFieldMapping(field->GetFieldName());
    } else {
        // A column that is not data-aware still adds an entry, so that entry i keeps standing for
        // column i.
        for (int i = 0; i < GetColumnCount(); ++i)
            link->AddFieldMapping(GetDBColumn(i) ? GetDBColumn(i)->GetFieldName() : std::string());
    }
}

void TCustomqmDBTreeListControl::BindPreviewField() {
    // Cleared first, so each early return below leaves no pointer to a field of an earlier
    // dataset.
    previewField_ = nullptr;
    TqmDBTreeListControlDataLink* link = GetDataLink();
    if (previewFieldName_.empty() || !link->GetActive()) return;
    TField* field = link->GetDataSet()->FindField(previewFieldName_);
    // A graphic or other binary field shows no preview.
    if (field && field->IsBlob() && field->GetDataType() != ftBlob && field->GetDataType() != ftMemo &&
        field->GetDataType() != ftFmtMemo)
        field = nullptr;
    previewField_ = field;
    // Asks to be told when the field is freed; Notification then clears the pointer before a later
    // load could use it.
    if (field) field->FreeNotification(this);
}

void TCustomqmDBTreeListControl::Notification(TComponent* component, TOperation operation) {
    TCustomqmTreeListControl::Notification(component, operation);
    if (operation == opRemove && component == previewField_) previewField_ = nullptr;
}

// Brings map, preview field and columns in line with the dataset. Without default fields the
// columns stay and have their field names set again. With them, columns whose field is not mapped
// are freed, then each map entry gets its column at the same position; a column that still fits is
// reused, and so keeps its settings.
void TCustomqmDBTreeListControl::RecalcFieldLayout() {
    // The editor belongs to a column that may be freed or bound anew below, so it is closed first.
    if (GetState() == tsEditing) HideEditor();
    BuildFieldMap();
    BindPreviewField();
    TqmDBTreeListControlDataLink* link = GetDataLink();
    if (!GetDefaultFields()) {
        for (int i = 0; i < GetColumnCount(); ++i)
            if (TqmDBTreeListColumn* column = GetDBColumn(i)) column->SetFieldName(column->GetFieldName());
        return;
    }
    TqmTreeListUpdate update(this);
    // Lets DestroyColumns pass its check for default fields and is put back at scope exit, also
    // after an exception.
    TRestore<bool> rebuilding(columnRebuild_, true);
    if (!link->GetActive()) {
        DestroyColumns();
        return;
    }
    // Runs backward because each Free shifts the indexes of the columns after it.
    for (int i = GetColumnCount() - 1; i >= 0; --i) {
        TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column || !column->GetField() || !link->IsFieldMapped(column->GetField())) GetColumn(i)->Free();
    }
    // Positions below n are settled, so the search for a match starts at n. With the map A, B, C
    // and the columns A, C: A stays at 0, B is not found and is made and moved to 1, and C, pushed
    // to 2, is found there.
    for (int n = 0; n < link->GetFieldMapCount(); ++n) {
        TField* field = link->GetMappedField(n);
        TqmDBTreeListColumn* column = nullptr;
        for (int i = n; i < GetColumnCount() && !column; ++i)
            if (GetDBColumn(i) && GetDBColumn(i)->GetField() == field) column = GetDBColumn(i);
        if (!column) {
            // The pointer owns the new column until the tree list has it, so a column of an
            // unsuitable class, or one whose SetTreeList throws, is freed here.
            std::unique_ptr<TComponent, TObjectFree> made(
                (field ? GetColumnClassForField(field) : GetDefaultColumnClass()).Create(this));
            column = dynamic_cast<TqmDBTreeListColumn*>(made.get());
            if (!column) continue;
            column->SetTreeList(this);
            made.release();
            if (field) column->SetFieldName(field->GetFieldName());
        }
        // The qualified call goes straight to the base version of SetIndex, past any override in
        // the data-aware class.
        if (column->GetIndex() != n) column->TqmTreeListColumn::SetIndex(n);
    }
}

// --- Loading a node -----------------------------------------------------------------------------

int TqmLookupSlots::Of(const TqmTreeListColumn* column) const {
    // Released slots hold null, so a search for a null column could succeed; the test of column
    // below turns that into -1.
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    return column && found != columns_.end() ? static_cast<int>(found - columns_.begin()) : -1;
}

// A new column is put at the end, even when an earlier slot was released: the nodes store their
// keys by slot number, so a number once given is not handed to another column until the list is
// cleared.
void TqmLookupSlots::Give(const TqmTreeListColumn* column) {
    if (Of(column) < 0) columns_.push_back(column);
}

// The slot is emptied rather than erased, so the ones after it keep their numbers. Releasing A
// from A, B, C leaves null, B, C, and B is still found at 1 in each loaded node.
void TqmLookupSlots::Release(const TqmTreeListColumn* column) {
    std::replace(columns_.begin(), columns_.end(), column, static_cast<const TqmTreeListColumn*>(nullptr));
}

int TCustomqmDBTreeListControl::LookupSlot(int column) const {
    return lookupSlots_.Of(GetColumn(column));
}

// An Empty result means that the column has no slot; a key that is really Null in the record is
// stored as Null, so the two can be told apart.
Variant TCustomqmDBTreeListControl::GetLookupKey(TqmTreeListNode* node, int column) const {
    const int slot = LookupSlot(column);
    return slot >= 0 ? DBNode(node)->LookupKeys.Get(static_cast<size_t>(slot)) : Variant();
}

// The key field list is looked up as one single name, so a lookup over several fields gives null
// here unless a field bears that whole name. The dataset is used only after the column has proved
// to have a field.
TField* TCustomqmDBTreeListControl::LookupKeyField(const TqmDBTreeListColumn* column) const {
    const TField* field = column->GetField();
    return field && field->GetLookup() && !field->GetKeyFields().empty()
               ? GetDataSet()->FindField(field->GetKeyFields())
               : nullptr;
}

// Must run before a load plan is made, since PlanCell only reads the slots. They are numbered
// afresh only when the tree has no nodes; otherwise loaded nodes still hold keys under the old
// numbers.
void TCustomqmDBTreeListControl::GiveLookupSlots() {
    if (GetCount() == 0) lookupSlots_.Clear();
    for (int i = 0; i < GetColumnCount(); ++i)
        if (const TqmDBTreeListColumn* column = GetDBColumn(i); column && LookupKeyField(column))
            lookupSlots_.Give(column);
}

// Settles once per column what loading needs to know, so that the decision is not repeated for
// each record.
TqmLoadPlan::TCell TCustomqmDBTreeListControl::PlanCell(TqmDBTreeListColumn* column) const {
    const size_t index = static_cast<size_t>(column->GetIndex());
    TqmLoadPlan::TCell cell{column, index, column->GetField(), false, nullptr, lookupSlots_.Of(column)};
    TField* field = cell.Field;
    if (!field) return cell;
    const TFieldType type = field->GetDataType();
    // A value is held where the text cannot stand in for it: numbers, dates and the other types in
    // the range, and strings whose shown text may differ because of a handler or an edit mask. A
    // plain string is not stored twice; GetCellValue falls back on its text. The range test relies
    // on the declaration order of TFieldType.
    cell.HoldsValue = (type >= ftSmallint && type <= ftDateTime) || type == ftAutoInc || type == ftLargeint ||
                      (type == ftString && (field->OnGetText || !field->GetEditMask().empty())) ||
                      column->NeedsFieldValue();
    // Stays null when a column with a slot is no longer a lookup on one key field; LoadCell then
    // empties the key left from before.
    if (cell.LookupSlot >= 0) cell.LookupKey = LookupKeyField(column);
    return cell;
}

TqmLoadPlan TCustomqmDBTreeListControl::MakeLoadPlan() const {
    TqmLoadPlan plan;
    for (int i = 0; i < GetColumnCount(); ++i) {
        TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column) continue;
        // A column without a field is left out of the plan, so its cells keep their text. It can
        // still have a footer, because the footer test below does not depend on the field.
        if (column->GetField() && column->GetIndex() >= 0) plan.Add(PlanCell(column));
        if (column->GetSummaryFooterType() != cstNone) plan.Footers.push_back(column);
    }
    return plan;
}

// The cell's text; its value and lookup key go into the node, whose Values reach past the cell's index
// and LookupKeys past a lookup cell's slot.
std::string TCustomqmDBTreeListControl::LoadCell(TqmDBTreeListControlNode* node,
                                                 const TqmLoadPlan::TCell& cell) {
    // Empty marks a value not held, so a field that answers Empty is held as Null.
    auto hold = [](TPackedVariants& values, size_t index, TField* field) {
        const Variant value = field->GetAsVariant();
        values.Set(index, value.IsEmpty() ? Null : value);
    };
    // When the plan holds no value, the old one must be emptied, or GetCellValue would go on
    // preferring it to the new text.
    if (cell.HoldsValue)
        hold(node->Values, cell.Index, cell.Field);
    else
        node->Values.Set(cell.Index, Variant());
    // Without a slot, -1 turns into a huge number here. It is never used then: PlanCell sets
    // LookupKey only for a real slot, and the other branch tests the slot first.
    const size_t slot = static_cast<size_t>(cell.LookupSlot);
    if (cell.LookupKey)
        hold(node->LookupKeys, slot, cell.LookupKey);
    else if (cell.LookupSlot >= 0 && slot < node->LookupKeys.Count())
        node->LookupKeys.Set(slot, Variant());
    return cell.Column->VariantToText(Variant(cell.Column->GetDisplayText()));
}

// For one node on its own. The slots are given before the plan is made, as PlanCell reads them; a
// caller loading many nodes can make one plan and pass it to the other overload.
void TCustomqmDBTreeListControl::LoadNodeValues(TqmDBTreeListControlNode* node) {
    GiveLookupSlots();
    LoadNodeValues(node, MakeLoadPlan());
}

// Loads a single cell from the current record. It gives no lookup slots, so a key is stored only
// if the column already has one.
void TCustomqmDBTreeListControl::LoadNodeValue(TqmDBTreeListControlNode* node, TqmDBTreeListColumn* column) {
    if (column->GetIndex() < 0) return;
    const TqmLoadPlan::TCell cell = PlanCell(column);
    node->Strings.Set(cell.Index, LoadCell(node, cell));
}

void TCustomqmDBTreeListControl::LoadNodeValues(TqmDBTreeListControlNode* node, const TqmLoadPlan& plan) {
    // Sized once: grown cell by cell, each list would be made again for every cell.
    if (node->Values.Count() < plan.Width) node->Values.Resize(plan.Width);
    if (node->LookupKeys.Count() < plan.LookupWidth) node->LookupKeys.Resize(plan.LookupWidth);
    // The texts are joined first (a cell the plan does not load keeps its text), so the node's list
    // is made once, from a buffer that outlives the record.
    plan.Joined.clear();
    plan.Ends.clear();
    // The plan's cells are merged with the running index in one pass, so they must be in ascending
    // order of Index: a cell whose index has been passed would never match and would block those
    // after it.
    auto cell = plan.Cells.begin();
    // Goes on to the longer of plan and node, so texts beyond the plan survive. With cells 0 and 2
    // planned, a width of 3 and a node of four texts, 0 and 2 are loaded while 1 and 3 are copied
    // over.
    for (size_t i = 0; i < std::max(plan.Width, node->Strings.Count()); ++i) {
        if (cell != plan.Cells.end() && cell->Index == i)
            plan.Joined += LoadCell(node, *cell++);
        else
            plan.Joined += node->Strings.Get(i);
        // Records where each text ends in the joined buffer: the texts "ab", nothing and "cde"
        // give the ends 2, 2 and 5.
        plan.Ends.push_back(plan.Joined.size());
    }
    node->Strings.AssignJoined(plan.Joined, plan.Ends);
    // Without a key field each node gets a Null key, and CompareNodeKeys then calls them all
    // equal.
    node->Key = keyField_ ? keyField_->GetAsVariant() : Null;
    if (!previewField_) return;
    try {
        // Text supplied by the field's handler is taken whole; only the raw field text is cut to
        // the preview length.
        if (previewField_->OnGetText)
            node->PreviewText = previewField_->GetDisplayText();
        else
            node->PreviewText = CutPreviewText(previewField_->GetAsString());
    } catch (const Exception&) {
        // A preview that cannot be read keeps its previous text.
    }
}

// Counts UTF-8 characters by their lead bytes. For "aéb" and a count of 2 the position goes to 1,
// then 3, so three bytes are returned and cut is true. A count of zero or less gives an empty
// result, with cut true if there was any text.
std::string FirstCharacters(const std::string& text, int count, bool* cut) {
    size_t position = 0;
    int characters = 0;
    while (position < text.size() && characters < count) {
        const unsigned char lead = static_cast<unsigned char>(text[position]);
        // The lead byte tells the length of the character; a stray continuation byte counts as one
        // character of one byte, so the loop always advances.
        position += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        ++characters;
    }
    if (cut) *cut = position < text.size();
    // The position can run past the end when the last character is incomplete; the whole text is
    // returned then and not reported as cut.
    return position >= text.size() ? text : text.substr(0, position);
}

// Gives edited text the line-break style of the stored text. If that has no CR LF pair, "a\r\nb"
// becomes "a\nb", which also applies when it has no line break at all. A CR without a following LF
// is kept.
std::string KeepLineBreaks(const std::string& edited, const std::string& stored) {
    if (stored.find("\r\n") != std::string::npos) return edited;
    std::string text;
    text.reserve(edited.size());
    for (size_t i = 0; i < edited.size(); ++i)
        if (!(edited[i] == '\r' && i + 1 < edited.size() && edited[i + 1] == '\n')) text += edited[i];
    return text;
}

std::string TCustomqmDBTreeListControl::CutPreviewText(const std::string& text) const {
    // Zero or a negative maximum means no limit.
    if (previewMaxLength_ <= 0) return text;
    // Characters, not bytes: a cut never splits one.
    bool cut = false;
    std::string shown = FirstCharacters(text, previewMaxLength_, &cut);
    // The dots come on top of the limit: with a maximum of 5, "abcdefg" is shown as "abcde...".
    return cut ? shown + "..." : shown;
}

std::string TCustomqmDBTreeListControl::GetPreviewText(TqmTreeListNode* node) {
    // The handler works on a copy, so what it changes is shown but not stored in the node.
    std::string text = DBNode(node)->PreviewText;
    if (OnGetPreviewText) OnGetPreviewText(this, node, text);
    return text;
}

void TCustomqmDBTreeListControl::DoRefreshNodeData(TqmTreeListNode* node) {
    if (OnRefreshNodeData) OnRefreshNodeData(this, node);
}

// Prefers the value kept from the field and falls back on the cell's text. An empty string is
// turned into Null, so an empty cell and a Null field compare alike.
Variant TCustomqmDBTreeListControl::GetCellValue(TqmTreeListNode* node, int column) {
    const TqmDBTreeListControlNode* held = DBNode(node);
    Variant value = held->HoldsValue(column) ? held->GetHeldValue(column) : GetNodeVariant(node, column);
    if (VarType(value) == varString && value.AsString().empty()) return Null;
    return value;
}

// Only a value of a numeric or date type counts. Text gives 0 even when it looks like a number, as
// do Null and a negative column.
double TCustomqmDBTreeListControl::GetCellNumber(TqmTreeListNode* node, int column) {
    if (column < 0) return 0;
    const Variant value = GetCellValue(node, column);
    const TVarType type = VarType(value);
    return (type >= varSmallint && type <= varDate) || type == varByte || type == varInt64 ? value.AsDouble()
                                                                                           : 0;
}

void TCustomqmDBTreeListControl::DeleteNodeColumnValue(TqmTreeListNode* node, int column) {
    if (column >= 0) {
        DBNode(node)->Values.Delete(static_cast<size_t>(column));
        // The slot stays, emptied: the other lookup columns keep theirs.
        TPackedVariants& keys = DBNode(node)->LookupKeys;
        // The slot is found through the column at this index, so this must happen while the column
        // is still in the control's list.
        if (const int slot = LookupSlot(column); slot >= 0 && static_cast<size_t>(slot) < keys.Count())
            keys.Set(static_cast<size_t>(slot), Variant());
    }
    TCustomqmTreeListControl::DeleteNodeColumnValue(node, column);
}

// A node's values sit at its column's index, as its texts do; its lookup keys stay in their slots.
void TCustomqmDBTreeListControl::MoveNodeColumnValue(TqmTreeListNode* node, int fromIndex, int toIndex) {
    TCustomqmTreeListControl::MoveNodeColumnValue(node, fromIndex, toIndex);
    DBNode(node)->Values.Move(static_cast<size_t>(fromIndex), static_cast<size_t>(toIndex));
}

// The slot is released after the base call, so work done there on the column's node data can still
// find it.
void TCustomqmDBTreeListControl::RemoveColumn(TqmTreeListColumn* column) {
    TCustomqmTreeListControl::RemoveColumn(column);
    lookupSlots_.Release(column);
}

// --- Footer summaries ---------------------------------------------------------------------------

void TCustomqmDBTreeListControl::PrepareSummaryFooters() {
    // Has to run before AccumulateFooters, which uses the FooterField and the emptied Footer set
    // up here. A column naming no summary field sums its own; one with no field at all counts in
    // floating point, which also suits numbers supplied by a handler.
    TDataSet* dataSet = GetDataSet();
    if (!dataSet) return;
    for (int i = 0; i < GetColumnCount(); ++i) {
        TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column) continue;
        column->FooterField =
            dataSet->FindField(column->GetSummaryFooterField().empty() ? column->GetFieldName()
                                                                       : column->GetSummaryFooterField());
        column->Footer.Reset(column->FooterField
                                 ? TqmSummaryAccumulator::KindOf(column->FooterField->GetDataType())
                                 : TqmSummaryAccumulator::skFloat);
    }
}

void TCustomqmDBTreeListControl::DoBeforeCalcSummary() {
    if (OnBeforeCalcSummary) OnBeforeCalcSummary(this);
}

void TCustomqmDBTreeListControl::AccumulateFooters(const TqmLoadPlan& plan,
                                                   const std::function<Variant(TField*)>& read) {
    TDataSet* dataSet = GetDataSet();
    for (TqmDBTreeListColumn* column : plan.Footers) {
        const TqmSummaryType type = column->GetSummaryFooterType();
        // A count needs no field value, so 0 stands in and the field is not read.
        Variant value = Variant(0);
        if (column->FooterField && type != cstCount)
            value = read ? read(column->FooterField) : column->FooterField->GetAsVariant();
        if (column->OnSummaryFooter && dataSet) {
            // The handler works on a plain number, so Null reaches it as 0 and what it leaves
            // behind is added as a number, no longer as Null.
            long double number = VarIsNull(value) ? 0 : value.AsDouble();
            column->OnSummaryFooter(column, dataSet, number);
            value = static_cast<double>(number);
        }
        column->Footer.Add(type, value);
    }
}

void TCustomqmDBTreeListControl::FinishFooters(int recordCount) {
    for (int i = 0; i < GetColumnCount(); ++i)
        if (TqmDBTreeListColumn* column = GetDBColumn(i))
            column->Footer.Finish(column->GetSummaryFooterType(), recordCount);
    // Fired after the loop, so the handler finds the final result of each column.
    if (OnCalcSummary) OnCalcSummary(this);
}

bool TCustomqmDBTreeListControl::IsExistFooterCell(int header) const {
    if (TCustomqmTreeListControl::IsExistFooterCell(header)) return true;
    const TqmDBTreeListColumn* column = GetDBColumn(header);
    return column && column->GetSummaryFooterType() != cstNone;
}

// --- Following the dataset ----------------------------------------------------------------------

void TCustomqmDBTreeListControl::RecordChanged(TField* field) {
    if (!HandleAllocated()) return;
    TqmTreeListNode* node = GetFocusedNode();
    RefreshNode(node);
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    // The editor needs attention only if it is open on the column that changed; a null field means
    // that the whole record may have changed.
    if (GetState() != tsEditing || !column || (field && column->GetField() != field)) return;
    // Compared with the text last given to or taken from the editor. DoAfterEdit stores its text
    // before writing the field, so a write that the field takes over unchanged does not reload the
    // editor.
    if (column->GetFieldText(column->GetField()) != editingText_) {
        InvalidateEditor();
        if (GetInplaceEditor()) GetInplaceEditor()->Deselect();
    }
}

// The types are compared as well, so keys of different types count as a change even if VarCompare
// finds them equal.
bool TCustomqmDBTreeListControl::TChangeState::operator==(const TChangeState& other) const {
    return VarType(Key) == VarType(other.Key) && VarCompare(Key, other.Key) == 0 &&
           Bookmark == other.Bookmark && Level == other.Level && Selected == other.Selected;
}

TCustomqmDBTreeListControl::TChangeState TCustomqmDBTreeListControl::CurrentChangeState() const {
    TChangeState state;
    TDataSet* dataSet = GetDataSet();
    if (GetDataLink()->GetActive() && dataSet && dataSet->GetActive()) {
        // The key identifies the record if there is one. Otherwise the bookmark does, but an empty
        // dataset or a record being inserted has none to give, so it is left blank.
        if (keyField_)
            state.Key = keyField_->GetAsVariant();
        else if (!dataSet->IsEmpty() && dataSet->GetState() != dsInsert)
            state.Bookmark = dataSet->GetBookmarkStr();
    }
    if (TqmTreeListNode* focused = GetFocusedNode()) {
        state.Level = focused->GetLevel();
        state.Selected = IsNodeSelected(focused);
    }
    return state;
}

void TCustomqmDBTreeListControl::CheckChangeNodeEx() {
    // While locked, the stored state is left as it was, so the difference is still there to be
    // reported by the first check after unlocking.
    if (IsLocked() || IsDestroying()) return;
    TChangeState state = CurrentChangeState();
    if (state == changeState_) return;
    // Stored before the event is fired: a handler that leads back here without a further change
    // finds equal states and causes no second event.
    changeState_ = std::move(state);
    DoChangeNodeEx();
}

void TCustomqmDBTreeListControl::DoChangeNode(TqmTreeListNode* oldNode, TqmTreeListNode* node) {
    TCustomqmTreeListControl::DoChangeNode(oldNode, node);
    CheckChangeNodeEx();
}

void TCustomqmDBTreeListControl::DoSelectedCountChange() {
    TCustomqmTreeListControl::DoSelectedCountChange();
    // A selection bracket reports once, at its end.
    if (!IsSelectionUpdating()) CheckChangeNodeEx();
}

void TCustomqmDBTreeListControl::DoChangeNodeEx() {
    if (IsLocked()) return;
    // A move that did not come from the search itself ends the search; without the two exceptions,
    // a search would end itself on focusing its first match.
    if (IsSearching() && !prefixWalk_ && !IsSearchFocusing()) EndSearch();
    if (OnChangeNodeEx && GetDataLink()->GetActive()) OnChangeNodeEx(this);
    RepaintNodeRow(GetFocusedNode());
}

// --- Editing rules ------------------------------------------------------------------------------

std::string TCustomqmDBTreeListControl::GetEditMask() {
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    return GetDataLink()->GetActive() && column && column->GetField() ? column->GetField()->GetEditMask()
                                                                      : "";
}

int TCustomqmDBTreeListControl::GetEditMaxLength() {
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    return column && column->GetField() && column->GetField()->GetDataType() == ftString
               ? column->GetField()->GetSize()
               : 0;
}

// The text is remembered as well as returned, because RecordChanged compares the field with it to
// decide whether the open editor is out of date.
std::string TCustomqmDBTreeListControl::GetEditingText() {
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    editingText_ = GetDataLink()->GetActive() && column ? column->GetFieldText(column->GetField()) : "";
    return editingText_;
}

bool TCustomqmDBTreeListControl::CanEditModify() {
    TqmDBTreeListControlDataLink* link = GetDataLink();
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    TField* field = column ? column->GetField() : nullptr;
    // Every condition first: a refused change never leaves the dataset in edit state.
    if (!IsCanNavigation() || IsKeyFieldMissing() || !link->GetActive() || link->GetReadOnly() ||
        !GetFocusedNode() || !column || column->GetReadOnly() || !field || !column->CanModifyField())
        return false;
    // Binary and memo data cannot be edited as plain text, unless the field has a handler that
    // accepts text or the column is made for blobs.
    if (IsBlobType(field->GetDataType()) && !field->OnSetText && !column->IsBlobColumn()) return false;
    // Editing an empty dataset starts a new record, so it needs the right to insert.
    if (link->GetDataSet()->IsEmpty() && !IsCanInsert()) return false;
    link->Edit();
    // The request to edit can be turned down, so the state is checked before the link is marked as
    // modified.
    if (!link->GetEditing()) return false;
    link->Modified();
    return true;
}

bool TCustomqmDBTreeListControl::CanEditAcceptKey(char32_t key) {
    TqmDBTreeListColumn* column = GetDBColumn(GetFocusedAbsoluteIndex());
    TField* field = column ? column->GetField() : nullptr;
    if (!field) return true;
    if (!GetDataLink()->GetActive()) return false;
    // IsValidChar takes a single byte, so a character above 255 cannot be put to the field and is
    // judged by type: strings and memos take it, others do not.
    return key > 255 ? field->GetDataType() == ftString || field->GetDataType() == ftMemo
                     : field->IsValidChar(static_cast<char>(key));
}

TColor TCustomqmDBTreeListControl::GetEditColor() {
    TColor color = TCustomqmTreeListControl::GetEditColor();
    if (OnGetEditColor) OnGetEditColor(this, GetFocusedNode(), GetColumn(GetFocusedAbsoluteIndex()), color);
    return color;
}

void TCustomqmDBTreeListControl::DoAfterEdit(TqmTreeListNode* node, int header, const std::string& text) {
    // Stored before the field is written, since that write can come back through RecordChanged
    // while the editor is still open.
    editingText_ = text;
    TqmDBTreeListColumn* column = GetDBColumn(header);
    if (GetDataLink()->GetModified() && column && column->GetField() && IsDataSetEditing()) {
        column->SetFieldText(column->GetField(), text);
        // The cell shows the field's own display text, not what was typed, because the field may
        // have formatted or changed it.
        SetNodeString(node, header, column->VariantToText(column->GetDisplayText()));
    }
    TCustomqmTreeListControl::DoAfterEdit(node, header, text);
}

void TCustomqmDBTreeListControl::DoNewItemRowEditing(bool& allow) {
    TDataSet* dataSet = GetDataSet();
    // Refused until proved otherwise: if Insert throws, the caller is left with false.
    allow = false;
    if (!dataSet || !dataSet->GetActive() || !IsCanInsert() || !IsCanNavigation()) return;
    // A dataset already inserting is left alone, so calling this again does not start another
    // record.
    if (dataSet->GetState() != dsInsert) dataSet->Insert();
    allow = true;
    if (OnEditing) OnEditing(this, GetFocusedNode(), allow);
}

void TCustomqmDBTreeListControl::StartNewItemRow() {
    bool allow = false;
    DoNewItemRowEditing(allow);
}

// The focused node stands for the record being added, so the row has text only while the dataset
// is inserting.
std::string TCustomqmDBTreeListControl::GetNewItemRowText(int header) {
    if (!GetFocusedNode() || !GetDataSet() || GetDataSet()->GetState() != dsInsert) return "";
    return GetNodeString(GetFocusedNode(), header);
}

void TCustomqmDBTreeListControl::DoEditing(TqmTreeListNode* node, bool& allow) {
    TCustomqmTreeListControl::DoEditing(node, allow);
    allow = allow && IsCanNavigation();
}

bool TCustomqmDBTreeListControl::IsEditorActive() const {
    return TCustomqmTreeListControl::IsEditorActive() && GetFocusedNode() && GetDataLink()->GetActive();
}

// For the focused node the dataset's state outranks the selection: a selected node gives 2 while
// its record is edited and 5 only when browsing with multiple selection. Other nodes depend on the
// selection alone.
int TCustomqmDBTreeListControl::GetIndicatorKind(TqmTreeListNode* node, bool selected) {
    if (node != GetFocusedNode()) return selected ? 4 : 0;
    const TDataSet* dataSet = GetDataSet();
    if (dataSet && dataSet->GetState() == dsEdit) return 2;
    if (dataSet && dataSet->GetState() == dsInsert) return 3;
    return selected && IsMultiSelect() ? 5 : 1;
}

void TCustomqmDBTreeListControl::DoExit() {
    TqmDBTreeListControlDataLink* link = GetDataLink();
    if (link->GetActive()) {
        TDataSet* dataSet = link->GetDataSet();
        try {
            // A new record nobody has touched is dropped on leaving, if the option says so; in
            // other cases the pending edit is written to the record.
            if (dataSet->GetState() == dsInsert && !dataSet->GetModified() && !link->GetModified() &&
                IsCancelOnExit())
                dataSet->Cancel();
            else
                link->UpdateRecord();
        } catch (...) {
            // The text was not accepted, so focus returns to the control for the user to correct
            // it. The exception goes on, and the base DoExit is not run.
            if (HandleAllocated() && IsShowing()) SetFocus();
            throw;
        }
    }
    TCustomqmTreeListControl::DoExit();
}

void TCustomqmDBTreeListControl::DoStartDrag(TDragObject*& dragObject) {
    // The open record is posted first; if that throws, the drag does not start.
    if (IsDataSetEditing()) GetDataSet()->Post();
    TCustomqmTreeListControl::DoStartDrag(dragObject);
}

// A control that cannot take focus, or is being designed, answers true so that the caller carries
// on. Otherwise the answer is whether focus arrived, either in the control or in its in-place
// editor.
bool TCustomqmDBTreeListControl::TakeFocus() {
    if (!CanFocus() || GetComponentState().Contains(csDesigning)) return true;
    SetFocus();
    return Focused() || (GetInplaceEditor() && GetInplaceEditor()->IsFocused());
}

// Moving the focus can run code that frees the node. The watch notices this through NodeDestroyed,
// so a false result tells the caller not to use the pointer again.
bool TCustomqmDBTreeListControl::FocusCollapsingNode(TqmTreeListNode* node) {
    TqmDBNodeWatch watch(this, node);
    node->SetFocused(true);
    return IsNodeWatched(node);
}

void TCustomqmDBTreeListControl::WatchNode(TqmTreeListNode* node) {
    if (node && !IsNodeWatched(node)) watched_.push_back(node);
}

// Compares pointers only and never looks inside the node, so it may be asked about one that has
// been freed.
bool TCustomqmDBTreeListControl::IsNodeWatched(TqmTreeListNode* node) const {
    return std::find(watched_.begin(), watched_.end(), node) != watched_.end();
}

void TCustomqmDBTreeListControl::UnwatchNode(TqmTreeListNode* node) {
    std::erase(watched_, node);
}

void TCustomqmDBTreeListControl::ClearSortedColumns() {
    TCustomqmTreeListControl::ClearSortedColumns();
    // Catches ungrouped data-aware columns that still carry a sort mark after the base call;
    // grouped columns are passed over.
    ClearUngroupedSorts();
}

namespace {

bool IsUngroupedSort(const TqmTreeListColumn* column) {
    const auto* dbColumn = dynamic_cast<const TqmDBTreeListColumn*>(column);
    return dbColumn && dbColumn->GetGroupIndex() == -1 && dbColumn->GetSorted() != csNone;
}

} // namespace

void TCustomqmDBTreeListControl::ClearUngroupedSorts(TqmTreeListColumn* keep) {
    // One sort pass at the end, not one by each column still sorted meanwhile.
    BeginSorting();
    // BeginSorting and EndSorting must stay paired, so the bracket is also closed when a column
    // throws.
    try {
        for (int i = 0; i < GetColumnCount(); ++i)
            if (TqmTreeListColumn* column = GetColumn(i); column != keep && IsUngroupedSort(column))
                column->SetSorted(csNone);
    } catch (...) {
        EndSorting();
        throw;
    }
    EndSorting();
}

void TCustomqmDBTreeListControl::PrepareColumnSort(TqmTreeListColumn* column) {
    const auto* dbColumn = dynamic_cast<const TqmDBTreeListColumn*>(column);
    // Sorting a grouped column, or clicking with Shift, adds to the present sort; a plain click
    // clears the other ungrouped sorts and keeps the clicked column's.
    if ((dbColumn && dbColumn->GetGroupIndex() != -1) || IsShiftSortClick() || IsSortingLocked()) return;
    ClearUngroupedSorts(column);
}

// With multiple sorting, the order of the sorted-column list decides; if nothing suitable is
// there, the columns are searched by index and the one found is reported to the base class. The
// static_cast holds because IsUngroupedSort accepts data-aware columns only.
TqmDBTreeListColumn* TCustomqmDBTreeListControl::GetFirstSortedColumn() {
    if (IsMultiSort())
        for (int i = 0; i < GetSortedColumnCount(); ++i)
            if (IsUngroupedSort(GetSortedColumn(i)))
                return static_cast<TqmDBTreeListColumn*>(GetSortedColumn(i));
    for (int i = 0; i < GetColumnCount(); ++i)
        if (IsUngroupedSort(GetColumn(i))) {
            if (IsMultiSort()) TCustomqmTreeListControl::SortedColumnChanged(GetColumn(i));
            return GetDBColumn(i);
        }
    return nullptr;
}

void TCustomqmDBTreeListControl::EnsureSingleSort() {
    // If no column is sorted, the one to keep is null, and there is nothing to clear either.
    if (!IsMultiSort()) ClearUngroupedSorts(GetFirstSortedColumn());
}

// --- Node keys ----------------------------------------------------------------------------------

Variant TCustomqmDBTreeListControl::NodeKey(const TqmTreeListNode* node) {
    // Unchecked cast: the node must be one of the data-aware kind, as a tree list's base node has
    // no Key.
    return static_cast<const TqmDBTreeListControlNode*>(node)->Key;
}

// VarCompare is a total order (Null first), so sorts and searches over keys are well defined.
int TCustomqmDBTreeListControl::CompareNodeKeys(const TqmTreeListNode* a, const TqmTreeListNode* b) {
    const int order = VarCompare(NodeKey(a), NodeKey(b));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int TCustomqmDBTreeListControl::CompareKeyWithNode(const Variant& key, const TqmTreeListNode* node) {
    const int order = VarCompare(key, NodeKey(node));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::vector<TqmTreeListNode*> TCustomqmDBTreeListControl::AllNodes() const {
    // Lists parents before their children, in tree order, with a stack instead of recursion. Items
    // are pushed last to first so that the first is popped first: for A with children A1 and A2,
    // followed by B, the result is A, A1, A2, B.
    std::vector<TqmTreeListNode*> nodes, pending;
    for (int i = GetCount() - 1; i >= 0; --i)
        pending.push_back(GetItem(i));
    while (!pending.empty()) {
        TqmTreeListNode* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        for (int i = node->GetCount() - 1; i >= 0; --i)
            pending.push_back(node->GetItem(i));
    }
    return nodes;
}

void TCustomqmDBTreeListControl::DeleteNodeAndEmptyParents(TqmTreeListNode* node) {
    // Climbs as long as the node is its parent's only child, then frees the highest such node with
    // what is below it. If C is the only child of B and B the only child of a root A, deleting C
    // frees A.
    while (node->GetParent() && node->GetParent()->GetCount() == 1)
        node = node->GetParent();
    node->Free();
}
