// What the edit dialogs of the application share. When one is made, its form storage points at the main
// window's registry key with the form's name as section, is restored and switched on (it saves when the
// dialog closes or goes); then the dialog keeps its designed height and can only be widened. OK posts the row
// the dialog edits and Cancel cancels it; closing the dialog any other way leaves the row as it was.
#pragma once

#include "controls/Placement.h"
#include "platform/forms/Forms.h"

#include <functional>
#include <initializer_list>

class TButton;
class TDataSet;
class TLabel;

// Made once the dialog's controls stand at their designed size; the storage is named "fms" and also keeps
// the properties storedProps names ("chkName.Checked").
TFormStorage* CreateEditDialogStorage(TForm* form, TPlacementOptions options = {fpState, fpPosition},
                                      std::initializer_list<const char*> storedProps = {});

// The dataset holds an edit or an insert.
bool IsEditing(const TDataSet* dataSet);
// OK: posts a pending edit or insert, then closes the dialog with OK. A refused post raises and the
// dialog stays open with what was typed.
void EditDialogOK(TForm* dialog, TDataSet* dataSet);
// Cancel: cancels the row's changes and closes the dialog with Cancel.
void EditDialogCancel(TForm* dialog, TDataSet* dataSet);
// Shows the dialog modally; an edit or insert still pending when it closes (Escape, the close box, an
// error) is cancelled. Answers the modal result.
int ShowEditDialog(TForm* dialog, TDataSet* dataSet);

// A control of the dialog at its designed place, with its anchors.
template <typename T>
T* PlaceControl(TForm* form, const char* name, int left, int top, int width, int height,
                TAnchors anchors = {akLeft, akTop}) {
    T* control = PlaceControl<T>(form, form, name, left, top, width, height);
    control->SetAnchors(anchors);
    return control;
}
// A caption at the left of a row whose accelerator focuses control.
TLabel* PlaceLabel(TForm* form, const char* name, const char* caption, int top, TWinControl* control);
// "&OK" (default) and "&Cancel" (cancel) at the dialog's lower right, staying there when it widens; they
// run EditDialogOK and EditDialogCancel on the dataset that dataSet answers at the click.
void PlaceEditDialogButtons(TForm* dialog, const std::function<TDataSet*()>& dataSet, TButton*& ok,
                            TButton*& cancel);
