// Delete empties the key field, through the field link's edit: nothing happens where the link
// cannot edit (read-only, no automatic edit) or the field is required.
#include "controls/ADBLookupComboBox.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

void TADBLookupComboBox::KeyUp(WORD& key, TShiftState shift) {
    TDataSet* dataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    TField* field = dataSet ? dataSet->FindField(GetDataField()) : nullptr;
    if (key == VK_DELETE && field && !field->GetRequired() && dataSet->GetActive()) {
        auto* link = reinterpret_cast<TFieldDataLink*>(Perform(CM_GETDATALINK));
        if (link && link->Edit()) field->Clear();
    }
    TDBLookupComboBox::KeyUp(key, shift);
}
