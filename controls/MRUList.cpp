// The recent-files list and its menu. Every change of the list rebuilds the menu (with
// AutoUpdate); the manager frees only the menu items it created, and an item whose click is
// running is taken out of the menu and freed at the next rebuild, never inside its own click.
#include "controls/MRUList.h"

#include "controls/Placement.h"
#include "controls/StoreUtils.h"
#include "platform/classes/Properties.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// The names stand in the order of the enum's values, rmInsert as 0 and rmAppend as 1, so a value
// added to the enum needs its name at the same place here.
const TEnumInfo& EnumInfoOf(TRecentMode) {
    static const TEnumInfo info("TRecentMode", {"rmInsert", "rmAppend"});
    return info;
}

const TEnumInfo& EnumInfoOf(TAccelDelimiter) {
    static const TEnumInfo info("TAccelDelimiter", {"adTab", "adSpace"});
    return info;
}

namespace {

// Each published name is tied to its getter and setter, so a value set by name gets the same
// trimming and menu rebuilds as one set from code. Capacity and Mode are kept by the string list,
// not by the manager.
const TPublished<TMRUManager> mruProperties{
    {"AccelDelimiter", &TMRUManager::GetAccelDelimiter, &TMRUManager::SetAccelDelimiter},
    {"AutoEnable", &TMRUManager::GetAutoEnable, &TMRUManager::SetAutoEnable},
    {"AutoUpdate", &TMRUManager::GetAutoUpdate, &TMRUManager::SetAutoUpdate},
    {"Capacity", &TMRUManager::GetCapacity, &TMRUManager::SetCapacity},
    {"Mode", &TMRUManager::GetMode, &TMRUManager::SetMode},
    {"RemoveOnSelect", &TMRUManager::GetRemoveOnSelect, &TMRUManager::SetRemoveOnSelect},
    {"IniStorage", &TMRUManager::GetIniStorage, &TMRUManager::SetIniStorage},
    {"SeparateSize", &TMRUManager::GetSeparateSize, &TMRUManager::SetSeparateSize},
    {"RecentMenu", &TMRUManager::GetRecentMenu, &TMRUManager::SetRecentMenu},
    {"ShowAccelChar", &TMRUManager::GetShowAccelChar, &TMRUManager::SetShowAccelChar},
    {"StartAccel", &TMRUManager::GetStartAccel, &TMRUManager::SetStartAccel},
};

// The user value travels inside the pointer itself and the result must never be dereferenced.
// Widening through intptr_t keeps the sign, so -1 comes back as -1 from ObjectToUser on 32-bit and
// 64-bit builds alike.
TObject* UserToObject(int userData) {
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(userData));
}

int ObjectToUser(const TObject* object) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(object));
}

// The part of text before the first "|" (all of it without one), and the part after it (all of
// it without one).
std::string CaptionPart(const std::string& text) {
    const std::size_t bar = text.find('|');
    return bar == std::string::npos ? text : text.substr(0, bar);
}

// UpdateRecentMenu feeds one string to both functions: "a.txt|C:\a.txt" gives the caption "a.txt"
// and the hint "C:\a.txt". Only the first bar splits, so later bars stay in the hint.
std::string HintPart(const std::string& text) {
    const std::size_t bar = text.find('|');
    return bar == std::string::npos ? text : text.substr(bar + 1);
}

// Appended to a fresh string: GCC's Release warnings misread "&" + a string (-Wrestrict).
std::string AccelPrefix(unsigned number) {
    // Numbers 0 to 9 show as digits, and 10 to 35 as the letters A to Z: 55 + 10 is 65, "A", and
    // 55 + 35 is 90, "Z". Above 100 the item gets a blank and no accelerator.
    if (number > 100) return " ";
    std::string prefix = "&";
    if (number < 10)
        prefix += std::to_string(number);
    else
        prefix += static_cast<char>(55 + number);
    return prefix;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TRecentStrings

void TRecentStrings::SetCapacity(int value) {
    if (value == capacity_) return;
    // The floor of 1 matters to Add: the trim that follows an insertion can then never cut the
    // name just added.
    capacity_ = std::max(1, value);
    TrimToCapacity();
}

int TRecentStrings::Add(const std::string& text) {
    const int index = IndexOf(text);
    if (index < 0) {
        // The insertion and the trim are bracketed so that listeners hear of one change, and never
        // see the list above its capacity. The catch block keeps the update count balanced when
        // either step throws.
        BeginUpdate();
        try {
            TStringList::Insert(mode_ == rmInsert ? 0 : GetCount(), text);
            TrimToCapacity();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    } else if (mode_ == rmInsert) {
        Move(index, 0);
    } else {
        Move(index, GetCount() - 1);
    }
    // The index is worked out after the trim. With a capacity of 10 and a full list in rmAppend,
    // the name goes in at 10, entry 0 is cut, and the answer is 9.
    return mode_ == rmInsert ? 0 : GetCount() - 1;
}

// Because Add also answers the index of a name that was already present, adding a known name again
// replaces its object.
int TRecentStrings::AddObject(const std::string& text, TObject* object) {
    const int index = Add(text);
    SetObjects(index, object);
    return index;
}

void TRecentStrings::AddStrings(const TStrings* source) {
    BeginUpdate();
    try {
        // Only the first entries of the source, up to the capacity, are taken. In rmInsert they
        // are added from last to first, since each goes to the top: for a, b, c the calls add c,
        // b, a and the list starts a, b, c. The entries already present move toward the end that
        // is trimmed.
        const int count = std::min(source->GetCount(), capacity_);
        if (mode_ == rmAppend)
            for (int i = 0; i < count; ++i)
                AddObject(source->GetStrings(i), source->GetObjects(i));
        else
            for (int i = count - 1; i >= 0; --i)
                AddObject(source->GetStrings(i), source->GetObjects(i));
        TrimToCapacity();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TRecentStrings::RemoveString(const std::string& text) {
    const int index = IndexOf(text);
    if (index >= 0) Delete(index);
}

// Cuts at the end opposite to where Add puts names, so the oldest go first. With five entries and
// a capacity of 3, rmAppend deletes index 0 twice, while rmInsert deletes indexes 4 and 3.
void TRecentStrings::TrimToCapacity() {
    BeginUpdate();
    if (mode_ == rmAppend)
        while (GetCount() > capacity_)
            Delete(0);
    else
        for (int i = GetCount() - 1; i >= capacity_; --i)
            Delete(i);
    EndUpdate();
}

int TRecentStrings::GetUserValue(int index) const {
    return ObjectToUser(GetObjects(index));
}

// ---------------------------------------------------------------------------------------------
// TMRUManager

TMRUManager::TMRUManager(TComponent* owner)
    : TComponent(owner), strings_(std::make_unique<TRecentStrings>()),
      iniLink_(std::make_unique<TIniLink>()) {
    strings_->OnChange = [this](TObject*) { StringsChanged(); };
    iniLink_->OnSave = [this](TObject*) { IniSave(); };
    iniLink_->OnLoad = [this](TObject*) { IniLoad(); };
}

TMRUManager::~TMRUManager() {
    // The menu items go first, while recentMenu_ is still set, because ClearRecentMenu frees only
    // items whose parent is that menu.
    ClearRecentMenu();
    // The list is moved out before the loop because Notification erases freed items from retired_,
    // which would otherwise change the vector being walked.
    for (TMenuItem* item : std::exchange(retired_, {}))
        item->Free();
    // The link goes before the strings because its save and load callbacks use them. OnChange is
    // then cleared so that the dying list cannot call back into the manager.
    iniLink_.reset();
    strings_->OnChange = nullptr;
    strings_.reset();
}

int TMRUManager::Add(const std::string& recentName, int userData) {
    return strings_->AddObject(recentName, UserToObject(userData));
}

void TMRUManager::Remove(const std::string& recentName) {
    strings_->RemoveString(recentName);
}

void TMRUManager::RebuildWhenAutoUpdate() {
    if (autoUpdate_) UpdateRecentMenu();
}

void TMRUManager::SetAccelDelimiter(TAccelDelimiter value) {
    if (value == accelDelimiter_) return;
    accelDelimiter_ = value;
    // The delimiter appears only between the accelerator and the name, so without accelerators the
    // menu would come out the same.
    if (showAccelChar_) RebuildWhenAutoUpdate();
}

void TMRUManager::SetAutoEnable(bool value) {
    if (value == autoEnable_) return;
    autoEnable_ = value;
    // Turning the option off leaves the menu item enabled or disabled as it was.
    if (autoEnable_ && recentMenu_) recentMenu_->SetEnabled(recentMenu_->GetCount() > 0);
}

TFormPlacement* TMRUManager::GetIniStorage() const {
    return iniLink_->GetPlacement();
}

void TMRUManager::SetIniStorage(TFormPlacement* value) {
    if (value == GetIniStorage()) return;
    // The old placement must be released before SetPlacement, since GetIniStorage reads it from
    // the link. The notification asked for on the new one lets Notification drop the link when the
    // placement is destroyed.
    if (GetIniStorage()) GetIniStorage()->RemoveFreeNotification(this);
    iniLink_->SetPlacement(value);
    if (value) value->FreeNotification(this);
}

void TMRUManager::SetSeparateSize(WORD value) {
    if (value == separateSize_) return;
    separateSize_ = value;
    RebuildWhenAutoUpdate();
}

void TMRUManager::SetRecentMenu(TMenuItem* value) {
    if (value == recentMenu_) return;
    // Must run while recentMenu_ still names the old menu: ClearRecentMenu compares each item's
    // parent with it, and after the switch it would forget the old items without freeing them.
    ClearRecentMenu();
    if (recentMenu_) recentMenu_->RemoveFreeNotification(this);
    recentMenu_ = value;
    if (recentMenu_) recentMenu_->FreeNotification(this);
    // Filled directly, whatever AutoUpdate says, so a newly assigned menu shows the list at once.
    UpdateRecentMenu();
}

void TMRUManager::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    RebuildWhenAutoUpdate();
}

void TMRUManager::SetStartAccel(unsigned value) {
    if (value == startAccel_) return;
    startAccel_ = value;
    RebuildWhenAutoUpdate();
}

// OnChange runs before the rebuild, so its handler still finds the old menu items.
void TMRUManager::StringsChanged() {
    DoChange();
    RebuildWhenAutoUpdate();
}

void TMRUManager::DoChange() {
    if (OnChange) OnChange(this);
}

void TMRUManager::DoGetItemData(std::string& caption, TShortCut& shortCut, int userData) {
    if (OnGetItemData) OnGetItemData(this, caption, shortCut, userData);
}

void TMRUManager::DoClick(const std::string& recentName, const std::string& caption, int userData) {
    if (OnClick) OnClick(this, recentName, caption, userData);
}

void TMRUManager::AddMenuItem(TMenuItem* item) {
    recentMenu_->Add(item);
    items_.push_back(item);
}

void TMRUManager::AddSeparator() {
    auto* separator = new TMenuItem(this);
    separator->SetCaption("-");
    AddMenuItem(separator);
}

void TMRUManager::UpdateRecentMenu() {
    ClearRecentMenu();
    if (!recentMenu_) return;
    // Our own items are gone by now, so the count covers only what others put in the menu. The
    // separator sets the recent names apart from those and is left out when there are none.
    if (strings_->GetCount() > 0 && recentMenu_->GetCount() > 0) AddSeparator();
    for (int i = 0; i < strings_->GetCount(); ++i) {
        // With a size of 3, separators come before indexes 3, 6 and so on. A size of 0 turns
        // grouping off and also keeps the remainder from dividing by zero.
        if (separateSize_ > 0 && i > 0 && i % separateSize_ == 0) AddSeparator();
        std::string caption = strings_->GetStrings(i);
        TShortCut shortCut = 0;
        // The handler may rewrite the caption and set a shortcut for this item. It works on a
        // copy, so the stored name stays as it is.
        DoGetItemData(caption, shortCut, strings_->GetUserValue(i));
        auto* item = new TMenuItem(this);
        item->SetCaption(CaptionPart(caption));
        item->SetShortCut(shortCut);
        item->SetHint(HintPart(caption));
        item->OnClick = [this](TObject* sender) { MenuItemClick(sender); };
        // With startAccel_ at 1, the first item becomes "&1", the delimiter and the caption, and
        // the tenth gets "&A".
        if (showAccelChar_)
            item->SetCaption(AccelPrefix(static_cast<unsigned>(i) + startAccel_) +
                             (accelDelimiter_ == adTab ? "\t" : " ") + item->GetCaption());
        // The tag is the item's index in the list; MenuItemClick uses it to find the name again.
        item->SetTag(i);
        AddMenuItem(item);
    }
    if (autoEnable_) recentMenu_->SetEnabled(recentMenu_->GetCount() > 0);
}

void TMRUManager::ClearRecentMenu() {
    for (auto it = retired_.begin(); it != retired_.end();) {
        // The running click may rebuild the menu more than once, so its item stays in retired_
        // until a rebuild that comes after the click.
        if (*it == clickingItem_) {
            ++it;
            continue;
        }
        (*it)->Free();
        it = retired_.erase(it);
    }
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        // Taken off the list before it is freed, so the loop holds no pointer to a dead item and
        // is not upset when Notification erases from items_.
        items_.pop_back();
        // Items that are no longer under recentMenu_ are only forgotten. This also covers the call
        // from Notification, where recentMenu_ is already null and the menu itself frees its
        // sub-items.
        if (recentMenu_ && item->GetParent() == recentMenu_) {
            if (item == clickingItem_) {
                recentMenu_->Remove(item);
                retired_.push_back(item);
            } else {
                item->Free();
            }
        }
    }
    if (recentMenu_ && autoEnable_) recentMenu_->SetEnabled(recentMenu_->GetCount() > 0);
}

void TMRUManager::MenuItemClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    const int index = item->GetTag();
    // With AutoUpdate off the menu can be older than the list, so a tag may point past the end.
    if (index < 0 || index >= strings_->GetCount()) return;
    // Copied because the click handler may change the list and with it the entry.
    const std::string recentName = strings_->GetStrings(index);
    clickingItem_ = item;
    // The cleanup sits in a destructor so that it also runs when the handler throws. Remove can
    // rebuild the menu, so clickingItem_ is cleared only after it; otherwise the item would be
    // freed inside its own click.
    struct AfterClick {
        TMRUManager* manager;
        std::string recentName;
        ~AfterClick() {
            if (manager->removeOnSelect_) {
                try {
                    manager->Remove(recentName);
                } catch (...) {
                    // The handler's own exception is the one that goes on.
                }
            }
            manager->clickingItem_ = nullptr;
        }
    } afterClick{this, recentName};
    // The handler gets both the stored name and the caption as shown, accelerator prefix included.
    DoClick(recentName, item->GetCaption(), strings_->GetUserValue(index));
}

std::string TMRUManager::StorageSection() const {
    return iniLink_->GetBaseSection() + DefaultStorageSection(const_cast<TMRUManager*>(this));
}

void TMRUManager::IniSave() {
    // A manager without a name stores and loads nothing, nor does one whose link has no storage
    // object.
    if (GetName().empty() || !iniLink_->GetStorageObject()) return;
    SaveToIni(iniLink_->GetStorageObject(), StorageSection());
}

void TMRUManager::IniLoad() {
    if (GetName().empty() || !iniLink_->GetStorageObject()) return;
    LoadFromIni(iniLink_->GetStorageObject(), StorageSection());
}

void TMRUManager::SaveToIni(TObject* iniFile, const std::string& section) {
    // Erased first so that a list that has shrunk leaves nothing behind: after going from five
    // names to three, Item_3 and Item_4 would otherwise come back at the next load.
    StoreEraseSection(iniFile, section);
    for (int i = 0; i < strings_->GetCount(); ++i)
        DoWriteItem(iniFile, section, i, strings_->GetStrings(i), strings_->GetUserValue(i));
}

void TMRUManager::LoadFromIni(TObject* iniFile, const std::string& section) {
    const TRecentMode mode = strings_->GetMode();
    strings_->BeginUpdate();
    // Restores the mode and ends the update even when reading throws. The mode goes back first, so
    // listeners told by EndUpdate see the list's own mode.
    struct Restore {
        TRecentStrings* strings;
        TRecentMode mode;
        ~Restore() {
            strings->SetMode(mode);
            strings->EndUpdate();
        }
    } restore{strings_.get(), mode};
    strings_->Clear();
    // Reading from the highest index down and inserting at the top rebuilds the stored order in
    // either mode: Item_1 "b" goes in first, then Item_0 "a" above it, giving a, b. Empty names
    // are skipped, so gaps in the storage close up.
    strings_->SetMode(rmInsert);
    for (int i = strings_->GetCapacity() - 1; i >= 0; --i) {
        std::string name;
        int userData = 0;
        DoReadItem(iniFile, section, i, name, userData);
        if (!name.empty()) Add(name, userData);
    }
}

void TMRUManager::DoReadItem(TObject* iniFile, const std::string& section, int index, std::string& recentName,
                             int& userData) {
    // A handler replaces the standard storage entirely. If it leaves the name empty, LoadFromIni
    // takes the entry as absent.
    if (OnReadItem) {
        OnReadItem(this, iniFile, section, index, recentName, userData);
        return;
    }
    recentName = StoreReadText(iniFile, section, Format("Item_%d", {index}), recentName);
    userData = StoreReadNumber(iniFile, section, Format("User_%d", {index}), userData);
}

void TMRUManager::DoWriteItem(TObject* iniFile, const std::string& section, int index,
                              const std::string& recentName, int userData) {
    if (OnWriteItem) {
        OnWriteItem(this, iniFile, section, index, recentName, userData);
        return;
    }
    StoreWriteText(iniFile, section, Format("Item_%d", {index}), recentName);
    // Zero is not written, because LoadFromIni starts each user value at 0 and passes that as the
    // default for a missing number.
    if (userData != 0)
        StoreWriteNumber(iniFile, section, Format("User_%d", {index}), userData);
    else
        StoreDeleteValue(iniFile, section, Format("User_%d", {index}));
}

void TMRUManager::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        // An item destroyed by someone else must leave both lists and clickingItem_, or the next
        // ClearRecentMenu would touch a dead pointer.
        std::erase(items_, item);
        std::erase(retired_, item);
        if (item == clickingItem_) clickingItem_ = nullptr;
    }
    if (component == recentMenu_) {
        // The menu frees its sub-items (ours among them) before it goes.
        recentMenu_ = nullptr;
        ClearRecentMenu();
    }
    // The link is tested because the destructor resets it while the component itself still exists.
    if (iniLink_ && component == iniLink_->GetPlacement()) iniLink_->SetPlacement(nullptr);
}
