// What every edit dialog of the application does when it is made: its form storage points at the main
// window's registry key with the form's name as section, is restored and switched on; then the dialog
// keeps its designed height and can only be widened.
#pragma once

#include "controls/Placement.h"

class TForm;

// Made once the dialog's controls stand at their designed size; the storage is named "fms".
TFormStorage* CreateEditDialogStorage(TForm* form, TPlacementOptions options = {fpState, fpPosition});
