// The edit dialogs' storage, size limits and their OK and Cancel. The designed size is read before the
// restore, which may bring back a stored size.
#include "app/ui/EditDialog.h"

#include "app/ui/M_Main.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/stdctrls/StdCtrls.h"

// Sets up an edit dialog's storage and buttons and ties its closing to the state of one dataset.
// OK posts and Cancel cancels, each before it sets the modal result, and ShowEditDialog cancels
// whatever is still pending once the modal loop ends. A null dataset is accepted throughout and
// counts as not editing.
TFormStorage* CreateEditDialogStorage(TForm* form, TPlacementOptions options,
                                      std::initializer_list<const char*> storedProps) {
    const int designWidth = form->GetWidth();
    const int designHeight = form->GetHeight();
    auto* storage = new TFormStorage(form);
    storage->SetName("fms");
    storage->SetActive(false);
    storage->SetOptions(options);
    storage->SetUseRegistry(true);
    storage->SetIniFileName(MMain ? MMain->GetRegistryKey() : std::string());
    storage->SetIniSection(form->GetName());
    for (const char* stored : storedProps)
        storage->GetStoredProps()->Add(stored);
    storage->RestoreFormState();
    storage->SetActive(true);
    // Uses the sizes read at the top: the form's own size may by now be a restored one, and taking
    // that would pin the wrong height. Equal minimum and maximum fix the height, while the width
    // has only a lower bound.
    TSizeConstraints* limits = form->GetConstraints();
    limits->SetMinHeight(designHeight);
    limits->SetMaxHeight(designHeight);
    limits->SetMinWidth(designWidth);
    return storage;
}

bool IsEditing(const TDataSet* dataSet) {
    return dataSet && (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert);
}

void EditDialogOK(TForm* dialog, TDataSet* dataSet) {
    // Posting comes first, so an exception from it skips the modal result.
    if (IsEditing(dataSet)) dataSet->Post();
    dialog->SetModalResult(mrOk);
}

void EditDialogCancel(TForm* dialog, TDataSet* dataSet) {
    if (IsEditing(dataSet)) dataSet->Cancel();
    dialog->SetModalResult(mrCancel);
}

int ShowEditDialog(TForm* dialog, TDataSet* dataSet) {
    // The destructor also runs when ShowModal throws. After OK or Cancel the dataset has normally
    // left its edit state, so nothing more happens.
    struct TCancelPending {
        TDataSet* DataSet;
        ~TCancelPending() {
            if (IsEditing(DataSet)) DataSet->Cancel();
        }
    } cancel{dataSet};
    return dialog->ShowModal();
}

TLabel* PlaceLabel(TForm* form, const char* name, const char* caption, int top, TWinControl* control) {
    auto* label = PlaceControl<TLabel>(form, name, 8, top + 4, 72, 16);
    label->SetCaption(caption);
    label->SetFocusControl(control);
    return label;
}

void PlaceEditDialogButtons(TForm* dialog, const std::function<TDataSet*()>& dataSet, TButton*& ok,
                            TButton*& cancel) {
    // The 164 is two buttons of 75, a gap of 6 and a right margin of 8; the 31 is the height of 25
    // and 6 below.
    const int top = dialog->GetClientHeight() - 31;
    const int left = dialog->GetClientWidth() - 164;
    ok = PlaceControl<TButton>(dialog, "btnOK", left, top, 75, 25, {akTop, akRight});
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    // The handler keeps its own copy of dataSet and calls it at each click, so whatever that
    // function captures must live as long as the dialog.
    ok->OnClick = [dialog, dataSet](TObject*) { EditDialogOK(dialog, dataSet()); };
    cancel = PlaceControl<TButton>(dialog, "btnCancel", left + 81, top, 75, 25, {akTop, akRight});
    cancel->SetCaption("&Cancel");
    cancel->SetCancel(true);
    cancel->OnClick = [dialog, dataSet](TObject*) { EditDialogCancel(dialog, dataSet()); };
}
