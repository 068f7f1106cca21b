// The data-aware combo boxes of the edit dialogs. With EnableValues the field holds the entry of
// Values at the chosen position, so the list shows words while the record stores codes.
#include "controls/qmDBComb.h"

#include "platform/classes/Properties.h"
#include "platform/db/Fields.h"
#include "platform/forms/WinApi.h"

namespace {

const TPublished<TqmDBComboBox> comboProperties{
    {"Values", &TqmDBComboBox::GetValues, &TqmDBComboBox::SetValues},
    {"EnableValues", &TqmDBComboBox::GetEnableValues, &TqmDBComboBox::SetEnableValues},
    {"Style", &TqmDBComboBox::GetStyle, &TqmDBComboBox::SetStyle},
    {"Items", &TqmDBComboBox::GetItems, &TqmDBComboBox::SetItems},
};

// These two styles let the user type text that need not be an entry of the list.
bool IsTextStyle(TComboBoxStyle style) {
    return style == csDropDown || style == csSimple;
}

} // namespace

TCustomDBComboBox::TCustomDBComboBox(TComponent* owner) : TDBComboBox(owner) {
    SetControlStyle(GetControlStyle() + csReplicatable);
}

// Edit is asked for Backspace and for key codes 32 to 255, so a typed character also tries to
// start editing. When it refuses, only Up (38) and Down (40) are zeroed here.
void TCustomDBComboBox::KeyDown(WORD& key, TShiftState shift) {
    TDBComboBox::KeyDown(key, shift);
    if ((key == VK_BACK || (key >= 32 && key <= 255)) && !GetDataLink()->Edit() &&
        (key == VK_UP || key == VK_DOWN))
        key = 0;
}

void TCustomDBComboBox::KeyPress(char& key) {
    TField* field = GetField();
    // The cast matters where char is signed: a byte such as 0xE9 would compare as negative and
    // escape the check. Control characters below 32, such as Backspace, go straight to the
    // inherited handling.
    if (static_cast<unsigned char>(key) >= 32 && field && !field->IsValidChar(key)) {
        MessageBeep(0);
        key = 0;
        return;
    }
    // Noted before the inherited call, which gets the key by reference and may change it.
    const bool escape = key == 0x1B;
    TDBComboBox::KeyPress(key);
    if (escape) SelectAll();
}

void TCustomDBComboBox::DoExit() {
    try {
        TDBComboBox::DoExit();
    } catch (...) {
        // When leaving fails, the text is selected for retyping and the exception still goes on to
        // the caller.
        SelectAll();
        throw;
    }
}

TqmDBComboBox::TqmDBComboBox(TComponent* owner)
    : TCustomDBComboBox(owner), values_(std::make_unique<TStringList>()) {
    values_->OnChange = [this](TObject*) {
        if (enableValues_) FieldChanged();
    };
}

TqmDBComboBox::~TqmDBComboBox() {
    // The handler captures this, so it is taken off before the members are destroyed.
    values_->OnChange = nullptr;
}

void TqmDBComboBox::FieldChanged() {
    GetDataLink()->Reset();
}

void TqmDBComboBox::SetValues(TStrings* value) {
    values_->Assign(value);
}

void TqmDBComboBox::SetItems(TStrings* value) {
    TCustomDBComboBox::SetItems(value);
    FieldChanged();
}

void TqmDBComboBox::SetEnableValues(bool value) {
    if (value == enableValues_) return;
    // Typed text would have no position in Values, so the style is changed before the mapping is
    // switched on.
    if (value && IsTextStyle(GetStyle())) TCustomDBComboBox::SetStyle(csDropDownList);
    enableValues_ = value;
    FieldChanged();
}

void TqmDBComboBox::SetStyle(TComboBoxStyle value) {
    if (enableValues_ && IsTextStyle(value)) value = csDropDownList;
    TCustomDBComboBox::SetStyle(value);
}

std::string TqmDBComboBox::ComboValue() const {
    if (!enableValues_) return TCustomDBComboBox::ComboValue();
    const int index = GetItemIndex();
    // With two Values and three Items, choosing the third gives index 2 and so an empty value.
    if (index < 0 || index >= values_->GetCount()) return "";
    return values_->GetStrings(index);
}

void TqmDBComboBox::ShowComboValue(const std::string& value) {
    if (value == ComboValue()) return;
    if (GetStyle() != csDropDown) {
        // With Values "A", "B", "C" and only two Items, "C" is found at 2, which has no entry to
        // show, so the index becomes -1 and the selection is cleared.
        int index = value.empty() ? -1 : enableValues_ ? values_->IndexOf(value) : GetItems()->IndexOf(value);
        if (enableValues_ && index >= GetItems()->GetCount()) index = -1;
        SetItemIndex(index);
        if (index >= 0) return;
    }
    if (IsTextStyle(GetStyle())) SetText(value);
}
