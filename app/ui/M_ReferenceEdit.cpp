// The reference row dialog. OK posts the row, which writes it at once; a post the database refuses raises
// here, so the dialog stays open with what was typed. Closing it any other way cancels the row.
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

template <typename T>
T* Place(TForm* form, const char* name, int left, int top, int width, int height, TAnchors anchors) {
    auto* control = new T(form);
    control->SetName(name);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    control->SetAnchors(anchors);
    return control;
}

// The table index of the data source's current row; 0 when there is none.
int TableIndexOf(TDataSource* dataSource) {
    TDataSet* dataSet = dataSource ? dataSource->GetDataSet() : nullptr;
    TField* field = dataSet ? dataSet->FindField("TableIndex") : nullptr;
    if (!field || field->IsNull()) return 0;
    const int index = field->GetAsInteger();
    return index >= 1 && index <= ReferenceTableCount ? index : 0;
}

bool IsEditing(TDataSet* dataSet) {
    return dataSet && (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert);
}

// Cancels an edit or insert still pending when it goes.
struct TCancelPending {
    TDataSet* DataSet;
    ~TCancelPending() {
        if (IsEditing(DataSet)) DataSet->Cancel();
    }
};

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
    const TAnchors right{akTop, akRight};
    lblName = Place<TLabel>(this, "lblName", 8, 12, 72, 16, {akLeft, akTop});
    lblName->SetCaption("&Name");
    dbeName = Place<TDBEdit>(this, "dbeName", 88, 8, 256, 21, widening);
    dbeName->SetDataField("Name");
    lblName->SetFocusControl(dbeName);
    lblDescription = Place<TLabel>(this, "lblDescription", 8, 40, 72, 16, {akLeft, akTop});
    lblDescription->SetCaption("&Description");
    dbeDescription = Place<TDBEdit>(this, "dbeDescription", 88, 36, 256, 21, widening);
    dbeDescription->SetDataField("Description");
    lblDescription->SetFocusControl(dbeDescription);
    btnOK = Place<TButton>(this, "btnOK", 188, 66, 75, 25, right);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](TObject*) { btnOKClick(); };
    btnCancel = Place<TButton>(this, "btnCancel", 269, 66, 75, 25, right);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };
    fms = CreateEditDialogStorage(this);
    SetHelpKey(this, [this] { FormHelp(); });
}

void TMReferenceEdit::SetDataSource(TDataSource* value) {
    dbeName->SetDataSource(value);
    dbeDescription->SetDataSource(value);
}

bool TMReferenceEdit::FormHelp() {
    const int index = TableIndexOf(dbeName->GetDataSource());
    return ShowHelpTopic(index < static_cast<int>(std::size(helpPages)) ? helpPages[index] : helpPages[0]);
}

void TMReferenceEdit::btnOKClick() {
    TDataSet* dataSet = dbeName->GetDataSource() ? dbeName->GetDataSource()->GetDataSet() : nullptr;
    if (IsEditing(dataSet)) dataSet->Post();
    SetModalResult(mrOk);
}

void TMReferenceEdit::btnCancelClick() {
    TDataSet* dataSet = dbeName->GetDataSource() ? dbeName->GetDataSource()->GetDataSet() : nullptr;
    if (dataSet) dataSet->Cancel();
    SetModalResult(mrCancel);
}

void EditReference(TDataSource* dataSource) {
    std::unique_ptr<TMReferenceEdit, TObjectFree> dialog(new TMReferenceEdit(nullptr));
    if (const int index = TableIndexOf(dataSource)) dialog->SetCaption(ReferenceTables[index].Caption);
    dialog->SetDataSource(dataSource);
    // Closed by Escape, the close box or an error, the row is left as it was; OK posted it already.
    TCancelPending cancel{dataSource ? dataSource->GetDataSet() : nullptr};
    dialog->ShowModal();
}
