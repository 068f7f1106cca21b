// Form placement and form storage. A store object exists only during one save, restore or single
// read or write. Tracking sizes and "prevent resize" work twice over: through the form's
// WM_GETMINMAXINFO (a window hook after the form's own procedure), which the windowing layer asks
// when the user sizes the window, and through the form's size constraints, which hold for every
// other change of size.
#include "controls/Placement.h"

#include "controls/PropsStorage.h"
#include "controls/QmUtils.h"
#include "controls/StoreUtils.h"
#include "controls/WindowHook.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/registry/IniFiles.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <exception>

// The unnamed parameter serves only to select the overload. The table is a function-local static,
// built on the first call, so the returned reference stays valid and later calls share one object.
const TEnumInfo& EnumInfoOf(TPlacementOption) {
    static const TEnumInfo info("TPlacementOption", {"fpState", "fpPosition", "fpActiveControl"});
    return info;
}

const TEnumInfo& EnumInfoOf(TPlacementRegRoot) {
    static const TEnumInfo info("TPlacementRegRoot", {"prCurrentUser", "prLocalMachine", "prCurrentConfig",
                                                      "prClassesRoot", "prUsers", "prDynData"});
    return info;
}

namespace {

// These setters all go through SetValue, so a value set by way of this table also reaches
// MinMaxInfoChanged of the placement, just as one set in code does.
const TPublished<TWinMinMaxInfo> minMaxInfoProperties{
    {"MaxPosLeft", &TWinMinMaxInfo::GetMaxPosLeft, &TWinMinMaxInfo::SetMaxPosLeft},
    {"MaxPosTop", &TWinMinMaxInfo::GetMaxPosTop, &TWinMinMaxInfo::SetMaxPosTop},
    {"MaxSizeHeight", &TWinMinMaxInfo::GetMaxSizeHeight, &TWinMinMaxInfo::SetMaxSizeHeight},
    {"MaxSizeWidth", &TWinMinMaxInfo::GetMaxSizeWidth, &TWinMinMaxInfo::SetMaxSizeWidth},
    {"MaxTrackHeight", &TWinMinMaxInfo::GetMaxTrackHeight, &TWinMinMaxInfo::SetMaxTrackHeight},
    {"MaxTrackWidth", &TWinMinMaxInfo::GetMaxTrackWidth, &TWinMinMaxInfo::SetMaxTrackWidth},
    {"MinTrackHeight", &TWinMinMaxInfo::GetMinTrackHeight, &TWinMinMaxInfo::SetMinTrackHeight},
    {"MinTrackWidth", &TWinMinMaxInfo::GetMinTrackWidth, &TWinMinMaxInfo::SetMinTrackWidth},
};

// The getters of IniFileName and IniSection return the stored text while designing, even when it
// is empty. A computed default therefore does not show up there as if it had been set.
const TPublished<TFormPlacement> placementProperties{
    {"Active", &TFormPlacement::GetActive, &TFormPlacement::SetActive},
    {"IniFileName", [](TFormPlacement& p) { return p.GetIniFileName(); }, &TFormPlacement::SetIniFileName},
    {"IniSection", [](TFormPlacement& p) { return p.GetIniSection(); }, &TFormPlacement::SetIniSection},
    {"MinMaxInfo", &TFormPlacement::GetMinMaxInfo, &TFormPlacement::SetMinMaxInfo},
    {"Options", &TFormPlacement::GetOptions, &TFormPlacement::SetOptions},
    {"PreventResize", &TFormPlacement::GetPreventResize, &TFormPlacement::SetPreventResize},
    {"RegistryRoot", &TFormPlacement::GetRegistryRoot, &TFormPlacement::SetRegistryRoot},
    {"UseRegistry", &TFormPlacement::GetUseRegistry, &TFormPlacement::SetUseRegistry},
    {"Version", &TFormPlacement::GetVersion, &TFormPlacement::SetVersion},
};

const TPublished<TFormStorage> formStorageProperties{
    {"StoredProps", &TFormStorage::GetStoredProps, &TFormStorage::SetStoredProps},
    {"StoredValues", &TFormStorage::GetStoredValues, &TFormStorage::SetStoredValues},
};

const TPublished<TStoredValue> storedValueProperties{
    {"Name", &TStoredValue::GetName, &TStoredValue::SetName},
    {"Value", &TStoredValue::GetValue, &TStoredValue::SetValue},
    {"KeyString", &TStoredValue::GetKeyString, &TStoredValue::SetKeyString},
};

bool IsDestroying(const TComponent* component) {
    return component->GetComponentState().Contains(csDestroying);
}

bool IsDesigning(const TComponent* component) {
    return component->GetComponentState().Contains(csDesigning);
}

// The default branch covers prCurrentUser as well as a value outside the enumeration, so the
// result is a usable root key in either case.
HKEY RootKeyOf(TPlacementRegRoot root) {
    switch (root) {
    case prLocalMachine:
        return HKEY_LOCAL_MACHINE;
    case prCurrentConfig:
        return HKEY_CURRENT_CONFIG;
    case prClassesRoot:
        return HKEY_CLASSES_ROOT;
    case prUsers:
        return HKEY_USERS;
    case prDynData:
        return HKEY_DYN_DATA;
    default:
        return HKEY_CURRENT_USER;
    }
}

// Exceptions of the automatic save and restore go to the application, not to the form's caller.
template <typename Body> void GuardedByApplication(TObject* sender, Body&& body) {
    try {
        body();
    } catch (...) {
        // Without an application object there is nobody to report to, so the exception goes on to
        // the caller after all.
        if (!Application) throw;
        Application->HandleException(sender);
    }
}

} // namespace

// Opens the store when none is open and closes it again on every path out; Close() closes on
// the normal path, where the store's write errors may still reach the caller.
class TFormPlacement::StorageScope {
public:
    // When a store is open already, the scope uses it, leaves opened_ false and does not close it;
    // readOnly then has no effect. This is what lets WriteInteger run inside SaveFormState on the
    // same store. opened_ is set only after OpenStorage has returned, so a failed opening is not
    // followed by a close.
    StorageScope(TFormPlacement* placement, bool readOnly) : placement_(placement) {
        if (placement_->GetStorageObject()) return;
        placement_->OpenStorage(readOnly);
        opened_ = true;
    }
    ~StorageScope() {
        try {
            Close();
        } catch (...) {
            // Already leaving by an exception, or the store reports its own failure.
        }
    }
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;
    void Close() {
        if (!opened_) return;
        // Cleared before the store is closed: if CloseStorage raises, the destructor finds nothing
        // left to do and does not close a second time.
        opened_ = false;
        placement_->CloseStorage();
    }

private:
    TFormPlacement* placement_;
    bool opened_ = false;
};

// ---------------------------------------------------------------------------------------------
// TWinMinMaxInfo

TWinMinMaxInfo::TWinMinMaxInfo(TFormPlacement* placement) : placement_(placement) {}

// field refers to one coordinate inside info_. Setting the value it already has is without effect,
// which spares the hook and the form's constraints a needless update.
void TWinMinMaxInfo::SetValue(int& field, int value) {
    if (field == value) return;
    field = value;
    if (placement_) placement_->MinMaxInfoChanged();
}

void TWinMinMaxInfo::SetMaxPosLeft(int value) {
    SetValue(info_.ptMaxPosition.X, value);
}
void TWinMinMaxInfo::SetMaxPosTop(int value) {
    SetValue(info_.ptMaxPosition.Y, value);
}
void TWinMinMaxInfo::SetMaxSizeHeight(int value) {
    SetValue(info_.ptMaxSize.Y, value);
}
void TWinMinMaxInfo::SetMaxSizeWidth(int value) {
    SetValue(info_.ptMaxSize.X, value);
}
void TWinMinMaxInfo::SetMaxTrackHeight(int value) {
    SetValue(info_.ptMaxTrackSize.Y, value);
}
void TWinMinMaxInfo::SetMaxTrackWidth(int value) {
    SetValue(info_.ptMaxTrackSize.X, value);
}
void TWinMinMaxInfo::SetMinTrackHeight(int value) {
    SetValue(info_.ptMinTrackSize.Y, value);
}
void TWinMinMaxInfo::SetMinTrackWidth(int value) {
    SetValue(info_.ptMinTrackSize.X, value);
}

// Zero stands for "not set", so one non-zero value among the eight is enough. With MinTrackWidth
// at 300 and the rest at 0 the result is true.
bool TWinMinMaxInfo::HasMinMaxInfo() const {
    return info_.ptMaxPosition.X != 0 || info_.ptMaxPosition.Y != 0 || info_.ptMaxSize.X != 0 ||
           info_.ptMaxSize.Y != 0 || info_.ptMaxTrackSize.X != 0 || info_.ptMaxTrackSize.Y != 0 ||
           info_.ptMinTrackSize.X != 0 || info_.ptMinTrackSize.Y != 0;
}

// Takes over the eight values at once and tells the placement a single time, instead of once per
// value as the setters would. placement_ is not copied: the object goes on serving its own
// placement.
void TWinMinMaxInfo::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TWinMinMaxInfo*>(source)) {
        info_ = other->info_;
        if (placement_) placement_->MinMaxInfoChanged();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// TIniLink

TIniLink::~TIniLink() {
    // The handlers go first, so that leaving the placement cannot call into an owner that is
    // itself being torn down. SetPlacement(nullptr) then takes the link out of the placement's
    // list, which holds plain pointers and would otherwise keep a dead one.
    OnSave = nullptr;
    OnLoad = nullptr;
    SetPlacement(nullptr);
}

// Keeps both sides in step: a link is in the list of exactly the placement it points to. The
// placement's destructor relies on this when it detaches its links through this method.
void TIniLink::SetPlacement(TFormPlacement* value) {
    if (value == placement_) return;
    if (placement_) placement_->RemoveLink(this);
    placement_ = value;
    if (placement_) placement_->AddLink(this);
}

TObject* TIniLink::GetStorageObject() const {
    return placement_ ? placement_->GetStorageObject() : nullptr;
}

// The result is meant to be put in front of a subsection name: "Main" gives "Main\". An empty
// section stays empty, so no name begins with a lone backslash.
std::string TIniLink::GetBaseSection() const {
    if (!placement_) return {};
    const std::string& section = placement_->GetIniSectionAsSet();
    return section.empty() ? section : section + "\\";
}

void TIniLink::SaveToIni() {
    if (OnSave) OnSave(this);
}

void TIniLink::LoadFromIni() {
    if (OnLoad) OnLoad(this);
}

// ---------------------------------------------------------------------------------------------
// TFormPlacement

TFormPlacement::TFormPlacement(TComponent* owner)
    : TComponent(owner), minMaxInfo_(std::make_unique<TWinMinMaxInfo>(this)),
      windowHook_(new TqmWindowHook(nullptr)) {
    // Only a placement owned by a form starts with state and position switched on; with another
    // owner options_ keeps its initial value.
    if (dynamic_cast<TCustomForm*>(owner)) options_ = {fpState, fpPosition};
    windowHook_->AfterMessage = [this](TObject* sender, TMessage& msg, bool& handled) {
        HookedMessage(sender, msg, handled);
    };
    FollowForm();
}

TFormPlacement::~TFormPlacement() {
    try {
        CloseStorage();
    } catch (...) {
        // A store left open by a failed operation; its failure was reported there.
    }
    // SetPlacement(nullptr) calls RemoveLink, which shrinks links_ during the loop. Taking the
    // last element anew each time avoids iterators that the removal would invalidate, and the loop
    // ends when the list is empty.
    while (!links_.empty())
        links_.back()->SetPlacement(nullptr);
    if (!IsDesigning(this)) windowHook_->SetActive(false);
    // A form in its destruction has let go of its handlers already.
    if (TCustomForm* form = GetForm(); form && !IsDestroying(form))
        for (int id : momentHandlers_)
            form->RemoveMomentHandler(id);
}

// Gives nullptr when the owner is no form. The methods that work on the form test for this, and
// the storage of strings and numbers works without one.
TCustomForm* TFormPlacement::GetForm() const {
    return dynamic_cast<TCustomForm*>(GetOwner());
}

// A name that was set wins. While designing, an empty name is returned as it is; at run time it is
// replaced by a default, a registry key or an ini file name according to useRegistry_.
std::string TFormPlacement::GetIniFileName() const {
    if (!iniFileName_.empty() || IsDesigning(this)) return iniFileName_;
    return useRegistry_ ? DefaultRegistryKey() : DefaultIniFileName();
}

std::string TFormPlacement::GetIniSection() const {
    if (!iniSection_.empty() || IsDesigning(this)) return iniSection_;
    return DefaultStorageSection(GetOwner());
}

// At most one of the two stores exists at a time, because OpenStorage returns early when this
// method finds one. The result is nullptr between operations.
TObject* TFormPlacement::GetStorageObject() const {
    if (registryStore_) return registryStore_.get();
    return iniStore_.get();
}

void TFormPlacement::OpenStorage(bool readOnly) {
    if (GetStorageObject()) return;
    if (useRegistry_) {
        // The registry object stays in a local pointer until its key is open. If changing the root
        // or opening the key raises, it is freed here and registryStore_ remains empty, so the
        // next attempt starts afresh.
        std::unique_ptr<TRegIniFile, TObjectFree> registry(
            new TRegIniFile(GetIniFileName(), readOnly ? KEY_READ : KEY_ALL_ACCESS));
        // The constructor is given the path before another root can be chosen, so for a root other
        // than the current user the key has to be opened again after SetRootKey. A missing key may
        // be created only when the store is opened for writing.
        if (registryRoot_ != prCurrentUser) {
            registry->SetRootKey(RootKeyOf(registryRoot_));
            registry->OpenKey(GetIniFileName(), !readOnly);
        }
        registryStore_ = std::move(registry);
    } else {
        iniStore_.reset(new TIniFile(GetIniFileName()));
    }
}

void TFormPlacement::CloseStorage() {
    if (registryStore_) {
        // Closing writes the store; a failure is reported to the caller, and the object goes anyway.
        std::unique_ptr<TRegIniFile, TObjectFree> registry = std::move(registryStore_);
        registry->CloseKey();
    }
    iniStore_.reset();
}

// This method, DoReadString and DoWriteString work on the store that is open now and do not open
// one themselves. Call them inside an operation that holds a StorageScope; ReadString and
// WriteString bring their own.
void TFormPlacement::EraseStorageSection(const std::string& section) {
    StoreEraseSection(GetStorageObject(), section);
}

std::string TFormPlacement::DoReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue) {
    return StoreReadText(GetStorageObject(), section, ident, defaultValue);
}

void TFormPlacement::DoWriteString(const std::string& section, const std::string& ident,
                                   const std::string& value) {
    StoreWriteText(GetStorageObject(), section, ident, value);
}

std::string TFormPlacement::ReadString(const std::string& ident, const std::string& defaultValue) {
    StorageScope scope(this, true);
    std::string value = DoReadString(GetIniSection(), ident, defaultValue);
    // Closed explicitly, because the destructor swallows exceptions: a failure to close reaches
    // the caller only from here. The other single reads and writes follow the same pattern.
    scope.Close();
    return value;
}

void TFormPlacement::WriteString(const std::string& ident, const std::string& value) {
    StorageScope scope(this, false);
    DoWriteString(GetIniSection(), ident, value);
    scope.Close();
}

int TFormPlacement::ReadInteger(const std::string& ident, int defaultValue) {
    StorageScope scope(this, true);
    const int value = StoreReadNumber(GetStorageObject(), GetIniSection(), ident, defaultValue);
    scope.Close();
    return value;
}

void TFormPlacement::WriteInteger(const std::string& ident, int value) {
    StorageScope scope(this, false);
    StoreWriteNumber(GetStorageObject(), GetIniSection(), ident, value);
    scope.Close();
}

void TFormPlacement::SaveFormState() {
    // An active placement that has not yet restored does not save, since the form's present state
    // would overwrite the stored one before it was ever read. An inactive placement can still be
    // saved by a direct call.
    if (!wasRestored_ && active_) return;
    // This scope spans the whole save, so the nested WriteInteger and WriteString calls, the links
    // and the event handler share one store instead of opening and closing it for each value.
    StorageScope scope(this, false);
    WriteInteger("FormVersion", version_);
    SavePlacement();
    if (OnSavePlacement) OnSavePlacement(this);
    scope.Close();
    // Reached only when writing and closing both succeeded. After a failed save in FormClose the
    // flag is still false, and FormDestroy tries again.
    wasSaved_ = true;
}

void TFormPlacement::SavePlacement() {
    if (TCustomForm* form = GetForm()) {
        WriteFormPlacementValues(form, GetStorageObject(), GetIniSection());
        if (options_.Contains(fpActiveControl) && form->GetActiveControl())
            WriteString("ActiveControl", form->GetActiveControl()->GetName());
        WriteInteger("Visible", savingOnDestroy_ ? 1 : 0);
    }
    // The links are told while the store is still open, so their handlers can write through
    // GetStorageObject.
    TellLinks(laSave);
}

void TFormPlacement::RestoreFormState() {
    // A new showing begins a new round: without this reset, a form that was closed and shown again
    // would count as saved, and FormDestroy would skip it.
    wasSaved_ = false;
    {
        StorageScope scope(this, true);
        // Stored data older than version_ is ignored. With version_ 2 and a stored 1 nothing is
        // read. A missing entry counts as 0, so with version_ 0 the restore runs even when nothing
        // was stored, and with version_ 1 it does not.
        if (ReadInteger("FormVersion", 0) >= version_) {
            RestorePlacement();
            wasRestored_ = true;
            if (OnRestorePlacement) OnRestorePlacement(this);
            if (TCustomForm* form = GetForm(); form && options_.Contains(fpActiveControl)) {
                const std::string name = ReadString("ActiveControl", "");
                auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
                // The stored name may belong to a control that no longer exists, is no window
                // control or cannot take the focus now; the form's active control is then left as
                // it is.
                if (control && control->CanFocus()) form->SetActiveControl(control);
            }
        }
        // Also set when the stored version was too old. Otherwise SaveFormState would refuse to
        // save an active placement, and the outdated data would never be replaced.
        wasRestored_ = true;
        scope.Close();
    }
    AdjustMaximizedPosition();
}

// The options decide here whether position and state are applied. SavePlacement writes the
// placement values without asking about these two, so switching one on later finds data from
// earlier saves.
void TFormPlacement::RestorePlacement() {
    if (TCustomForm* form = GetForm())
        ReadFormPlacementValues(form, GetStorageObject(), GetIniSection(), options_.Contains(fpPosition),
                                options_.Contains(fpState));
    TellLinks(laLoad);
}

void TFormPlacement::TellLinks(TLinkAction action) {
    // A handler may detach links; walk a copy and skip those that left.
    const std::vector<TIniLink*> links = links_;
    for (TIniLink* link : links) {
        // Only the pointer is compared, so a link that was destroyed by an earlier handler is
        // skipped without being touched. A link added during the walk is not in the copy and is
        // not told this time.
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        if (action == laSave)
            link->SaveToIni();
        else
            link->LoadFromIni();
    }
}

void TFormPlacement::AddLink(TIniLink* link) {
    links_.push_back(link);
}

void TFormPlacement::RemoveLink(TIniLink* link) {
    std::erase(links_, link);
}

void TFormPlacement::SetMinMaxInfo(TWinMinMaxInfo* value) {
    minMaxInfo_->Assign(value);
}

void TFormPlacement::MinMaxInfoChanged() {
    AdjustMaximizedPosition();
    // While the properties are being loaded the values arrive one by one; the hook and the
    // constraints wait for Loaded, which sees them complete.
    if (!GetComponentState().Contains(csLoading)) CheckMinMaxHook();
}

void TFormPlacement::SetPreventResize(bool value) {
    // Without a form the setting is dropped altogether: preventResize_ keeps its old value.
    if (!GetForm() || value == preventResize_) return;
    preventResize_ = value;
    AdjustMaximizedPosition();
    ApplyResizeIcons();
}

void TFormPlacement::ApplyResizeIcons() {
    TCustomForm* form = GetForm();
    if (!form) return;
    if (!IsDesigning(this)) {
        // Remembered before the icon is taken away, so that it can come back. A form with a
        // maximize icon loses it when preventResize_ becomes true; when it becomes false,
        // hadMaximizeIcon_ is still true and the icon is added again, except on a dialog. A form
        // that never had one does not gain it.
        if (preventResize_) hadMaximizeIcon_ = form->GetBorderIcons().Contains(biMaximize);
        // Changing the icons recreates the window; the placement stays out of it meanwhile.
        const bool wasActive = active_;
        // FormShow, FormClose and FormDestroy test active_, so a show or close caused by the new
        // window neither restores nor saves. The old value is put back on the exception path as
        // well.
        active_ = false;
        try {
            TBorderIcons icons = form->GetBorderIcons();
            if (preventResize_ || !hadMaximizeIcon_ || form->GetBorderStyle() == bsDialog)
                icons -= biMaximize;
            else
                icons += biMaximize;
            form->SetBorderIcons(icons);
        } catch (...) {
            active_ = wasActive;
            throw;
        }
        active_ = wasActive;
    }
    if (!GetComponentState().Contains(csLoading)) CheckMinMaxHook();
}

// The one place that decides whether the hook runs: it needs a form and either a non-zero value or
// preventResize_. It is called after loading and after each change of these settings, and brings
// the constraints in line at the end.
void TFormPlacement::CheckMinMaxHook() {
    if (IsDesigning(this) || IsDestroying(this)) return;
    TCustomForm* form = GetForm();
    if (form && (minMaxInfo_->HasMinMaxInfo() || preventResize_)) {
        windowHook_->SetWinControl(form);
        windowHook_->SetActive(true);
    } else {
        windowHook_->SetActive(false);
    }
    ApplyConstraints();
}

void TFormPlacement::ApplyConstraints() {
    TCustomForm* form = GetForm();
    if (!form || IsDestroying(form)) return;
    const bool wanted = minMaxInfo_->HasMinMaxInfo() || preventResize_;
    // constraintsApplied_ tells whether the form's constraints were set from here. If not, and
    // nothing is wanted, they are left to the form. When the last setting has just been switched
    // off, one more pass writes the values, which are then all zero and so lift the limits.
    if (!wanted && !constraintsApplied_) return;
    TSizeConstraints* constraints = form->GetConstraints();
    if (preventResize_) {
        // Minimum and maximum are both fixed at the present size: a form of 640 by 480 gets 640
        // for both widths and 480 for both heights.
        constraints->SetMinWidth(form->GetWidth());
        constraints->SetMaxWidth(form->GetWidth());
        constraints->SetMinHeight(form->GetHeight());
        constraints->SetMaxHeight(form->GetHeight());
    } else {
        // Only the tracking sizes have a counterpart in the constraints. The maximized size and
        // position take effect through HookedMessage alone.
        constraints->SetMinWidth(minMaxInfo_->GetMinTrackWidth());
        constraints->SetMaxWidth(minMaxInfo_->GetMaxTrackWidth());
        constraints->SetMinHeight(minMaxInfo_->GetMinTrackHeight());
        constraints->SetMaxHeight(minMaxInfo_->GetMaxTrackHeight());
    }
    constraintsApplied_ = wanted;
}

void TFormPlacement::AdjustMaximizedPosition() {
    // The windowing layer places maximised windows in the work area itself; there is no border
    // to push off the screen.
}

// Runs after the form's own procedure, so it corrects an answer that is already there.
// preventResize_ takes precedence: its branch returns before the values of minMaxInfo_ are looked
// at.
void TFormPlacement::HookedMessage(TObject*, TMessage& msg, bool&) {
    TCustomForm* form = GetForm();
    if (preventResize_ && form) {
        switch (msg.Msg) {
        case WM_GETMINMAXINFO:
            if (form->HandleAllocated() && form->GetVisible()) {
                auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
                // Smallest and largest tracking size are made equal to the current size, which
                // leaves the user no room to drag.
                info->ptMinTrackSize = Point(form->GetWidth(), form->GetHeight());
                info->ptMaxTrackSize = info->ptMinTrackSize;
            }
            msg.Result = 1;
            break;
        case WM_NCHITTEST:
            // 10 to 17 are the hit codes HTLEFT to HTBOTTOMRIGHT, and 0 is HTNOWHERE. A hit on the
            // bottom right corner, 17, becomes 0, so no sizing starts there; the caption, 2,
            // passes through and the window can still be moved.
            if (msg.Result >= 10 && msg.Result <= 17) msg.Result = 0; // sizing borders and corners
            break;
        default:
            break;
        }
        return;
    }
    if (msg.Msg != WM_GETMINMAXINFO) return;
    auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
    const TMinMaxInfo& values = minMaxInfo_->GetInfo();
    if (minMaxInfo_->HasMinMaxInfo()) {
        // A zero leaves the figure the message came with. If only MinTrackWidth is set to 300,
        // ptMinTrackSize.X becomes 300 and the other seven fields keep their contents.
        auto replace = [](int& field, int value) {
            if (value != 0) field = value;
        };
        replace(info->ptMinTrackSize.X, values.ptMinTrackSize.X);
        replace(info->ptMinTrackSize.Y, values.ptMinTrackSize.Y);
        replace(info->ptMaxTrackSize.X, values.ptMaxTrackSize.X);
        replace(info->ptMaxTrackSize.Y, values.ptMaxTrackSize.Y);
        replace(info->ptMaxSize.X, values.ptMaxSize.X);
        replace(info->ptMaxSize.Y, values.ptMaxSize.Y);
        replace(info->ptMaxPosition.X, values.ptMaxPosition.X);
        replace(info->ptMaxPosition.Y, values.ptMaxPosition.Y);
    } else {
        info->ptMaxPosition = Point(0, 0);
    }
    msg.Result = 1;
}

void TFormPlacement::Loaded() {
    TComponent::Loaded();
    if (IsDesigning(this)) return;
    // Makes up for the checks that MinMaxInfoChanged and ApplyResizeIcons skip during loading.
    CheckMinMaxHook();
}

void TFormPlacement::FollowForm() {
    // Made in a form's code or loaded with it, the storage follows the form the same way, whatever
    // the form's own events are set to later.
    auto* form = dynamic_cast<TCustomForm*>(GetOwner());
    // With an owner that is no form nothing is saved or restored automatically; SaveFormState and
    // RestoreFormState then have to be called directly.
    if (!form) return;
    momentHandlers_ = {
        form->AddMomentHandler(TCustomForm::fmShow, [this] { FormShow(); }),
        form->AddMomentHandler(TCustomForm::fmClose, [this] { FormClose(); }),
        form->AddMomentHandler(TCustomForm::fmDestroy, [this] { FormDestroy(); }),
    };
}

void TFormPlacement::FormShow() {
    if (active_ && !IsDesigning(this)) GuardedByApplication(this, [this] { RestoreFormState(); });
}

void TFormPlacement::FormClose() {
    // Saved while the window still shows, its state (maximized) is kept.
    TCustomForm* form = GetForm();
    // Without a window handle there is no placement to read, so nothing is saved here and
    // wasSaved_ stays false.
    if (active_ && !IsDesigning(this) && form && form->HandleAllocated())
        GuardedByApplication(this, [this] { SaveFormState(); });
}

void TFormPlacement::FormDestroy() {
    // A form freed without closing (or closed by an answer that skipped CloseQuery) saves here.
    if (!active_ || wasSaved_ || IsDesigning(this)) return;
    // Read by SavePlacement during the call below, so it must be set before the save and taken
    // back after it.
    savingOnDestroy_ = true;
    GuardedByApplication(this, [this] { SaveFormState(); });
    savingOnDestroy_ = false;
}

// ---------------------------------------------------------------------------------------------
// TStoredValue, TStoredValues

TStoredValue::TStoredValue(TCollection* collection) : TCollectionItem(collection) {}

void TStoredValue::SetName(const std::string& value) {
    if (value == name_) return;
    // Names are compared without regard to case. Changing "title" to "Title" skips the search,
    // which would otherwise find this very item and report a duplicate. Empty names are exempt, so
    // several new items can exist before they are named.
    if (!value.empty() && !AnsiSameText(value, name_))
        if (auto* values = dynamic_cast<TStoredValues*>(GetCollection());
            values && values->IndexOf(value) >= 0)
            throw EStringListError("String list does not allow duplicates");
    name_ = value;
}

void TStoredValue::Clear() {
    value_ = Unassigned;
}

std::string TStoredValue::GetDisplayName() const {
    return name_.empty() ? TCollectionItem::GetDisplayName() : name_;
}

// Copies value, name and key; the OnSave and OnRestore handlers stay those of this item. The name
// goes through SetName and is therefore checked for duplicates in this item's collection.
void TStoredValue::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TStoredValue*>(source)) {
        value_ = other->value_;
        SetName(other->name_);
        keyString_ = other->keyString_;
        return;
    }
    TCollectionItem::Assign(source);
}

TFormPlacement* TStoredValue::GetStorage() const {
    auto* values = dynamic_cast<TStoredValues*>(GetCollection());
    return values ? values->GetStorage() : nullptr;
}

void TStoredValue::Save() {
    // The handler gets a copy, so OnSave can change what is written without changing value_.
    Variant value = value_;
    if (OnSave) OnSave(this, value);
    std::string text = VarToStr(value);
    if (!keyString_.empty()) text = XorHexEncode(keyString_, text);
    if (TFormPlacement* storage = GetStorage()) storage->WriteString(name_, text);
}

void TStoredValue::Restore() {
    std::string defaultText = VarToStr(value_);
    // The default is encoded too, because the text that comes back is decoded below whether it was
    // stored or is this default. With a plain default, a missing entry would come out garbled.
    if (!keyString_.empty()) defaultText = XorHexEncode(keyString_, defaultText);
    TFormPlacement* storage = GetStorage();
    std::string text = storage ? storage->ReadString(name_, defaultText) : defaultText;
    if (!keyString_.empty()) text = XorHexDecode(keyString_, text);
    // The restored value is text whatever type was saved: a number 5 comes back as "5". OnRestore
    // can convert it before it is stored in value_.
    Variant value(text);
    if (OnRestore) OnRestore(this, value);
    value_ = value;
}

TStoredValues::TStoredValues(TPersistent* owner)
    : TOwnedCollection(owner, TCollectionItemClass::Of<TStoredValue>()) {}

// Returns the first match, compared without regard to case, or -1 when there is none.
int TStoredValues::IndexOf(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (AnsiSameText(GetItems(i)->GetName(), name)) return i;
    return -1;
}

void TStoredValues::SaveAll() {
    for (int i = 0; i < GetCount(); ++i)
        GetItems(i)->Save();
}

void TStoredValues::RestoreAll() {
    for (int i = 0; i < GetCount(); ++i)
        GetItems(i)->Restore();
}

// ---------------------------------------------------------------------------------------------
// TFormStorage

TFormStorage::TFormStorage(TComponent* owner)
    : TFormPlacement(owner), storedProps_(std::make_unique<TStringList>()),
      storedValues_(std::make_unique<TStoredValues>(this)) {
    // The items reach the store through this pointer: without it TStoredValue::GetStorage gives
    // nullptr, Save writes nothing and Restore falls back to the value the item already has.
    storedValues_->SetStorage(this);
}

TFormStorage::~TFormStorage() = default;

TStrings* TFormStorage::GetStoredProps() const {
    return storedProps_.get();
}

void TFormStorage::SetStoredProps(TStrings* value) {
    // The list's objects are the components its items name. Asking each for a notification lets
    // Notification drop its items before the pointer dangles.
    storedProps_->Assign(value);
    for (int i = 0; i < storedProps_->GetCount(); ++i)
        if (auto* component = static_cast<TComponent*>(storedProps_->GetObjects(i)))
            component->FreeNotification(this);
}

void TFormStorage::SetStoredValues(TStoredValues* value) {
    storedValues_->Assign(value);
}

void TFormStorage::AttachStoredComponents() {
    // Items added at run time carry no component yet: attach the owner's, dropping what names none.
    TComponent* owner = GetOwner();
    // Runs from the end because Delete moves the later items down; going upwards would skip the
    // item after a deleted one. Items that already have a component are left alone, so repeated
    // calls cost little.
    for (int i = storedProps_->GetCount() - 1; i >= 0; --i) {
        if (storedProps_->GetObjects(i)) continue;
        std::string componentName, propertyName;
        TComponent* component = nullptr;
        if (owner && SplitStoredItem(storedProps_->GetStrings(i), componentName, propertyName))
            component = owner->FindComponent(componentName);
        if (!component) {
            storedProps_->Delete(i);
            continue;
        }
        storedProps_->SetObjects(i, component);
        component->FreeNotification(this);
    }
}

void TFormStorage::SaveProps() {
    AttachStoredComponents();
    // The storage object lives only for this call, so its handlers, which capture this, cannot
    // outlive the form storage. They write to the store that SaveFormState keeps open.
    TPropsStorage storage;
    storage.SetSection(GetIniSection());
    storage.WriteHandler = [this](const std::string& section, const std::string& ident,
                                  const std::string& value) { DoWriteString(section, ident, value); };
    storage.EraseHandler = [this](const std::string& section) { EraseStorageSection(section); };
    storage.StoreListedProperties(GetOwner(), storedProps_.get());
}

void TFormStorage::RestoreProps() {
    // Properties are restored as far as possible: an exception ends here, so RestorePlacement
    // still goes on to the stored values.
    try {
        AttachStoredComponents();
        TPropsStorage storage;
        storage.SetSection(GetIniSection());
        storage.ReadHandler = [this](const std::string& section, const std::string& ident,
                                     const std::string& defaultValue) {
            return DoReadString(section, ident, defaultValue);
        };
        storage.LoadListedProperties(GetOwner(), storedProps_.get());
    } catch (...) {
        // Properties keep what they had.
    }
}

// Extends the base save, which has written the window's placement and told the links by the time
// the listed properties and stored values follow in the same store.
void TFormStorage::SavePlacement() {
    TFormPlacement::SavePlacement();
    SaveProps();
    storedValues_->SaveAll();
}

void TFormStorage::RestorePlacement() {
    TFormPlacement::RestorePlacement();
    // Set before the properties and values are read, so a failure in the stored values does not
    // block later saves.
    SetWasRestored(true);
    RestoreProps();
    storedValues_->RestoreAll();
}

void TFormStorage::Loaded() {
    TFormPlacement::Loaded();
    // Has to come before the loop, which uses each item's component without testing for nullptr.
    ResolveStoredList(GetOwner(), storedProps_.get(), true);
    for (int i = 0; i < storedProps_->GetCount(); ++i)
        static_cast<TComponent*>(storedProps_->GetObjects(i))->FreeNotification(this);
}

void TFormStorage::WriteState(TWriter* writer) {
    // Must precede the inherited call, which writes the properties and with them this list.
    ResolveStoredList(GetOwner(), storedProps_.get(), false);
    TFormPlacement::WriteState(writer);
}

void TFormStorage::Notification(TComponent* component, TOperation operation) {
    TFormPlacement::Notification(component, operation);
    // While this storage is being destroyed the list goes as a whole, so single items need no
    // removal.
    if (operation != opRemove || IsDestroying(this) || !storedProps_) return;
    // A component can have several items, one for each stored property, so the loop does not stop
    // at the first match. It runs downwards because of the deletions.
    for (int i = storedProps_->GetCount() - 1; i >= 0; --i)
        if (storedProps_->GetObjects(i) == component) storedProps_->Delete(i);
}
