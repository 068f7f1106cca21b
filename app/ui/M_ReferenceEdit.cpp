// The reference row dialog. OK posts the row, which writes it at once; a post the database refuses raises
// there, so the dialog stays open with what was typed.
#include "app/ui/M_ReferenceEdit.h"

#include "app/data/D_Reference.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <iterator>
#include <memory>

namespace {

// By table index; the constraint types (7) have no page of their own.
const char* const helpPages[] = {"Overview.html",
                                 "DefBusinessUnitType.html",
                                 "DefResourceType.html",
                                 "DefResourceAllocationType.html",
                                 "DefStandInReasonType.html",
                                 "DefRosterStatus.html",
                                 "DefResourceAllocationStatus.html"};

// The table index of the data source's current row; 0 when there is none.
int TableIndexOf(TDataSource* dataSource) {
    // A missing source, dataset or TableIndex field each ends as a null field, so one test below
    // covers all three along with a null value.
    TDataSet* dataSet = dataSource ? dataSource->GetDataSet() : nullptr;
    TField* field = dataSet ? dataSet->FindField("TableIndex") : nullptr;
    if (!field || field->IsNull()) return 0;
    const int index = field->GetAsInteger();
    // EditReference uses the result as a subscript into ReferenceTables, so an index outside 1 to
    // ReferenceTableCount must become 0, which callers read as no table.
    return index >= 1 && index <= ReferenceTableCount ? index : 0;
}

} // namespace

TMReferenceEdit::TMReferenceEdit(TComponent* owner) : TForm(owner) {
    SetName("MReferenceEdit");
    SetCaption("Reference Data");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(352);
    SetClientHeight(97);
    SetHelpContext(1);
    const TAnchors widening{akLeft, akTop, akRight};
    dbeName = PlaceControl<TDBEdit>(this, "dbeName", 88, 8, 256, 21, widening);
    dbeName->SetDataField("Name");
    lblName = PlaceLabel(this, "lblName", "&Name", 8, dbeName);
    dbeDescription = PlaceControl<TDBEdit>(this, "dbeDescription", 88, 36, 256, 21, widening);
    dbeDescription->SetDataField("Description");
    lblDescription = PlaceLabel(this, "lblDescription", "&Description", 36, dbeDescription);
    // The dataset is passed as a function because the edits have no data source during
    // construction; SetDataSource binds it later, and the lambda then finds the current one.
    PlaceEditDialogButtons(
        this, [this] { return GetDataSet(); }, btnOK, btnCancel);
    fms = CreateEditDialogStorage(this);
    SetHelpKey(this, [this] { FormHelp(); });
}

// Both edits must share one source: GetDataSet and FormHelp look only at dbeName, so a different
// source on dbeDescription would go unnoticed by them.
void TMReferenceEdit::SetDataSource(TDataSource* value) {
    dbeName->SetDataSource(value);
    dbeDescription->SetDataSource(value);
}

bool TMReferenceEdit::FormHelp() {
    const int index = TableIndexOf(dbeName->GetDataSource());
    // helpPages has seven entries, 0 to 6. Index 3 gives DefResourceAllocationType.html, while 7
    // fails the test 7 < 7 and falls back to the overview page, as does 0 for no current row.
    return ShowHelpTopic(index < static_cast<int>(std::size(helpPages)) ? helpPages[index] : helpPages[0]);
}

TDataSet* TMReferenceEdit::GetDataSet() const {
    TDataSource* source = dbeName->GetDataSource();
    return source ? source->GetDataSet() : nullptr;
}

void EditReference(TDataSource* dataSource) {
    std::unique_ptr<TMReferenceEdit, TObjectFree> dialog(new TMReferenceEdit(nullptr));
    // With index 0 the dialog keeps the general caption set by its constructor.
    if (const int index = TableIndexOf(dataSource)) dialog->SetCaption(ReferenceTables[index].Caption);
    // The source must be bound before the next line, since GetDataSet reaches the dataset through
    // dbeName and gives null without a source.
    dialog->SetDataSource(dataSource);
    ShowEditDialog(dialog.get(), dialog->GetDataSet());
}
