// The side bar's groups and items in the registry. Loading is lenient: a missing or mistyped
// number keeps the value the group or item already has, a mistyped text reads as empty, and a count past any
// sensible layout leaves the side bar as it was, so a damaged key never hangs or raises out of loading.
#include "controls/SideBar.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Strings.h"

#include <string>

namespace {

// More groups or items than any side bar could show: the key is damaged.
constexpr int maxStoredCount = 1000;

// A value read with read, or fallback when it is missing or of another type.
template <typename T>
T ReadOr(const TRegistry& registry, const std::string& name, T fallback,
         T (TRegistry::*read)(const std::string&) const) {
    if (!registry.ValueExists(name)) return fallback;
    try {
        return (registry.*read)(name);
    } catch (const ERegistryException&) {
        return fallback;
    }
}

int ReadIntegerOr(const TRegistry& registry, const std::string& name, int fallback) {
    return ReadOr(registry, name, fallback, &TRegistry::ReadInteger);
}

bool ReadBoolOr(const TRegistry& registry, const std::string& name, bool fallback) {
    return ReadOr(registry, name, fallback, &TRegistry::ReadBool);
}

// A missing text reads as empty, as the registry reads it.
std::string ReadText(const TRegistry& registry, const std::string& name) {
    return ReadOr(registry, name, std::string(), &TRegistry::ReadString);
}

// Closes the open key on every path out.
class OpenKeyScope {
public:
    OpenKeyScope(TRegistry& registry, const std::string& key, bool canCreate)
        : registry_(registry), open_(registry.OpenKey(key, canCreate)) {}
    ~OpenKeyScope() {
        if (open_) registry_.CloseKey();
    }
    OpenKeyScope(const OpenKeyScope&) = delete;
    OpenKeyScope& operator=(const OpenKeyScope&) = delete;
    explicit operator bool() const { return open_; }

private:
    TRegistry& registry_;
    bool open_;
};

} // namespace

TqmStoredSideItem* TqmSideBar::FindStoredItemByName(const std::string& name) const {
    if (name.empty() || !store_) return nullptr;
    for (TqmStoredSideItem* item : store_->items_)
        if (SameText(item->GetName(), name)) return item;
    return nullptr;
}

void TqmSideBar::LoadFromRegistry(const std::string& path) {
    if (path.empty()) return;
    std::unique_ptr<TRegistry, TObjectFree> registry(new TRegistry);
    int groupCount = 0;
    {
        OpenKeyScope key(*registry, path, false);
        if (!key) return;
        groupCount = ReadIntegerOr(*registry, "GroupCount", 0);
    }
    if (groupCount <= 0 || groupCount > maxStoredCount) return;
    groups_->Clear();
    for (int g = 0; g < groupCount; ++g) {
        TqmSideGroup* group = groups_->Add();
        const std::string groupKey = path + "\\Group" + std::to_string(g);
        int itemCount = 0;
        {
            OpenKeyScope key(*registry, groupKey, false);
            if (!key) continue;
            group->SetCaption(ReadText(*registry, "Caption"));
            const int iconType = ReadIntegerOr(*registry, "IconType", group->GetIconType());
            if (iconType == qmsgLargeIcon || iconType == qmsgSmallIcon)
                group->SetIconType(static_cast<TqmSideGroupIconType>(iconType));
            itemCount = ReadIntegerOr(*registry, "ItemCount", 0);
        }
        if (itemCount < 0 || itemCount > maxStoredCount) continue;
        for (int i = 0; i < itemCount; ++i) {
            OpenKeyScope key(*registry, groupKey + "\\Item" + std::to_string(i), false);
            if (!key) continue;
            TqmSideBarItem* item = group->GetItems()->Add();
            if (store_) item->SetStoredItem(FindStoredItemByName(ReadText(*registry, "StoredItem")));
            item->SetCaption(ReadText(*registry, "Caption"));
            item->SetCustomData(ReadText(*registry, "CustomData"));
            item->SetHint(ReadText(*registry, "Hint"));
            item->SetIsDefault(ReadBoolOr(*registry, "IsDefault", item->GetIsDefault()));
            item->SetLargeImage(ReadIntegerOr(*registry, "LargeImage", item->GetLargeImage()));
            item->SetSmallImage(ReadIntegerOr(*registry, "SmallImage", item->GetSmallImage()));
            item->SetTag(ReadIntegerOr(*registry, "Tag", item->GetTag()));
        }
    }
}

void TqmSideBar::SaveToRegistry(const std::string& path) {
    if (path.empty()) return;
    std::unique_ptr<TRegistry, TObjectFree> registry(new TRegistry);
    {
        OpenKeyScope key(*registry, path, true);
        if (!key) return;
        // The old layout goes first, so no group or item of a longer one stays behind.
        std::vector<std::string> old;
        registry->GetKeyNames(old);
        for (const std::string& name : old)
            registry->DeleteKey(name);
        registry->WriteInteger("GroupCount", groups_->GetCount());
    }
    for (int g = 0; g < groups_->GetCount(); ++g) {
        TqmSideGroup* group = groups_->GetItem(g);
        const std::string groupKey = path + "\\Group" + std::to_string(g);
        {
            OpenKeyScope key(*registry, groupKey, true);
            if (!key) continue;
            registry->WriteString("Caption", group->GetCaption());
            registry->WriteInteger("IconType", group->GetIconType());
            registry->WriteInteger("ItemCount", group->ItemCount());
        }
        for (int i = 0; i < group->ItemCount(); ++i) {
            OpenKeyScope key(*registry, groupKey + "\\Item" + std::to_string(i), true);
            if (!key) continue;
            TqmSideBarItem* item = group->GetItems()->GetItem(i);
            registry->WriteString("Caption", item->GetCaption());
            registry->WriteString("CustomData", item->GetCustomData());
            registry->WriteString("Hint", item->GetHint());
            registry->WriteBool("IsDefault", item->GetIsDefault());
            registry->WriteInteger("LargeImage", item->GetLargeImage());
            registry->WriteInteger("SmallImage", item->GetSmallImage());
            registry->WriteInteger("Tag", item->GetTag());
            if (item->GetStoredItem()) registry->WriteString("StoredItem", item->GetStoredItem()->GetName());
        }
    }
}
