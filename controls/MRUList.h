// The recent-files list: TRecentStrings keeps a capacity-limited list of names, each with a
// 32-bit user value, newest at the top (or bottom); TMRUManager shows them as numbered items under
// a menu item, reports clicks on them and stores them whenever its form placement saves or restores.
#pragma once

#include "platform/classes/Component.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormPlacement;
class TIniLink;
class TMenuItem;

enum TRecentMode { rmInsert, rmAppend };
enum TAccelDelimiter { adTab, adSpace };
const TEnumInfo& EnumInfoOf(TRecentMode);
const TEnumInfo& EnumInfoOf(TAccelDelimiter);

// Names compare ignoring case; each carries its user value in the object slot.
class TRecentStrings : public TStringList {
    TL_CLASS(TRecentStrings, TStringList)
    TRecentStrings() = default;

    int GetCapacity() const override { return capacity_; }
    // At least 1; the surplus is cut at once.
    void SetCapacity(int value) override;
    TRecentMode GetMode() const { return mode_; }
    void SetMode(TRecentMode value) { mode_ = value; }

    // Adds the name at the top (rmInsert) or bottom (rmAppend), or moves it there when present;
    // answers its index.
    int Add(const std::string& text) override;
    int AddObject(const std::string& text, TObject* object) override;
    void AddStrings(const TStrings* source);
    void RemoveString(const std::string& text);
    void TrimToCapacity();

    int GetUserValue(int index) const;

private:
    int capacity_ = 10;
    TRecentMode mode_ = rmInsert;
};

using TClickMenuEvent = std::function<void(TObject* sender, const std::string& recentName,
                                           const std::string& caption, int userData)>;
using TGetItemEvent =
    std::function<void(TObject* sender, std::string& caption, TShortCut& shortCut, int userData)>;
using TReadItemEvent = std::function<void(TObject* sender, TObject* iniFile, const std::string& section,
                                          int index, std::string& recentName, int& userData)>;
using TWriteItemEvent = std::function<void(TObject* sender, TObject* iniFile, const std::string& section,
                                           int index, const std::string& recentName, int userData)>;

class TMRUManager : public TComponent {
    TL_CLASS(TMRUManager, TComponent)
    explicit TMRUManager(TComponent* owner);
    ~TMRUManager() override;

    // Adds (or moves) the name and sets its user value; answers its index.
    int Add(const std::string& recentName, int userData);
    void Remove(const std::string& recentName);
    TRecentStrings* GetStrings() const { return strings_.get(); }

    TAccelDelimiter GetAccelDelimiter() const { return accelDelimiter_; }
    void SetAccelDelimiter(TAccelDelimiter value);
    bool GetAutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool value);
    bool GetAutoUpdate() const { return autoUpdate_; }
    void SetAutoUpdate(bool value) { autoUpdate_ = value; }
    int GetCapacity() const { return strings_->GetCapacity(); }
    void SetCapacity(int value) { strings_->SetCapacity(value); }
    TRecentMode GetMode() const { return strings_->GetMode(); }
    void SetMode(TRecentMode value) { strings_->SetMode(value); }
    bool GetRemoveOnSelect() const { return removeOnSelect_; }
    void SetRemoveOnSelect(bool value) { removeOnSelect_ = value; }
    TFormPlacement* GetIniStorage() const;
    void SetIniStorage(TFormPlacement* value);
    WORD GetSeparateSize() const { return separateSize_; }
    void SetSeparateSize(WORD value);
    TMenuItem* GetRecentMenu() const { return recentMenu_; }
    void SetRecentMenu(TMenuItem* value);
    bool GetShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    unsigned GetStartAccel() const { return startAccel_; }
    void SetStartAccel(unsigned value);

    void UpdateRecentMenu();
    void ClearRecentMenu();
    void LoadFromIni(TObject* iniFile, const std::string& section);
    void SaveToIni(TObject* iniFile, const std::string& section);

    TNotifyEvent OnChange;
    TClickMenuEvent OnClick;
    TGetItemEvent OnGetItemData;
    TReadItemEvent OnReadItem;
    TWriteItemEvent OnWriteItem;

protected:
    virtual void DoChange();
    virtual void DoGetItemData(std::string& caption, TShortCut& shortCut, int userData);
    virtual void DoClick(const std::string& recentName, const std::string& caption, int userData);
    virtual void DoReadItem(TObject* iniFile, const std::string& section, int index, std::string& recentName,
                            int& userData);
    virtual void DoWriteItem(TObject* iniFile, const std::string& section, int index,
                             const std::string& recentName, int userData);
    void Notification(TComponent* component, TOperation operation) override;

private:
    void StringsChanged();
    void MenuItemClick(TObject* sender);
    void AddMenuItem(TMenuItem* item);
    void AddSeparator();
    void RebuildWhenAutoUpdate();
    void IniSave();
    void IniLoad();
    std::string StorageSection() const;

    std::unique_ptr<TRecentStrings> strings_;
    std::vector<TMenuItem*> items_;
    std::unique_ptr<TIniLink> iniLink_;
    WORD separateSize_ = 0;
    bool autoEnable_ = true;
    bool autoUpdate_ = true;
    bool showAccelChar_ = true;
    bool removeOnSelect_ = false;
    unsigned startAccel_ = 1;
    TAccelDelimiter accelDelimiter_ = adTab;
    TMenuItem* recentMenu_ = nullptr;
    // The item whose click is running, and items taken out of the menu while their click ran;
    // they are freed at the next rebuild.
    TMenuItem* clickingItem_ = nullptr;
    std::vector<TMenuItem*> retired_;
};
