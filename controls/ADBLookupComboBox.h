// The lookup combo box whose Delete key empties the looked-up field.
#pragma once

#include "platform/dbctrls/DBCtrls.h"

class TADBLookupComboBox : public TDBLookupComboBox {
    TL_CLASS(TADBLookupComboBox, TDBLookupComboBox)
    using TDBLookupComboBox::TDBLookupComboBox;

protected:
    void KeyUp(WORD& key, TShiftState shift) override;
};
