// Form placement storage: TFormPlacement saves a form's window placement under a section of a
// registry key or INI file and restores it, when its form (its owner) is shown, closed and
// destroyed, whether made in the form's code or loaded with it, or when the form's code asks; it also keeps
// the form within tracking sizes (TWinMinMaxInfo) and can stop resizing. Other objects save and load their
// own data at the same moments through a TIniLink. TFormStorage adds chosen properties of the form's
// components (StoredProps) and named values (StoredValues), stored in the same section.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormPlacement;
class TIniFile;
class TRegIniFile;
class TStringList;
class TStrings;
class TqmWindowHook;

enum TPlacementOption { fpState, fpPosition, fpActiveControl };
using TPlacementOptions = TSet<TPlacementOption>;
enum TPlacementRegRoot { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };
const TEnumInfo& EnumInfoOf(TPlacementOption);
const TEnumInfo& EnumInfoOf(TPlacementRegRoot);

// Tracking sizes and the maximised size and position of a form; 0 leaves a value to the window.
class TWinMinMaxInfo : public TPersistent {
    TL_CLASS(TWinMinMaxInfo, TPersistent)
    explicit TWinMinMaxInfo(TFormPlacement* placement);

    int GetMaxPosLeft() const { return info_.ptMaxPosition.X; }
    void SetMaxPosLeft(int value);
    int GetMaxPosTop() const { return info_.ptMaxPosition.Y; }
    void SetMaxPosTop(int value);
    int GetMaxSizeHeight() const { return info_.ptMaxSize.Y; }
    void SetMaxSizeHeight(int value);
    int GetMaxSizeWidth() const { return info_.ptMaxSize.X; }
    void SetMaxSizeWidth(int value);
    int GetMaxTrackHeight() const { return info_.ptMaxTrackSize.Y; }
    void SetMaxTrackHeight(int value);
    int GetMaxTrackWidth() const { return info_.ptMaxTrackSize.X; }
    void SetMaxTrackWidth(int value);
    int GetMinTrackHeight() const { return info_.ptMinTrackSize.Y; }
    void SetMinTrackHeight(int value);
    int GetMinTrackWidth() const { return info_.ptMinTrackSize.X; }
    void SetMinTrackWidth(int value);

    const TMinMaxInfo& GetInfo() const { return info_; }
    // True when any of the eight values is not 0.
    bool HasMinMaxInfo() const;
    void Assign(TPersistent* source) override;

private:
    void SetValue(int& field, int value);
    TFormPlacement* placement_;
    TMinMaxInfo info_;
};

// The link through which another object saves and loads its data in a placement's store.
class TIniLink : public TPersistent {
    TL_CLASS(TIniLink, TPersistent)
    TIniLink() = default;
    ~TIniLink() override;

    TFormPlacement* GetPlacement() const { return placement_; }
    // Detaches from the old placement and attaches at the end of the new one's links.
    void SetPlacement(TFormPlacement* value);
    // The placement's open store, or nullptr.
    TObject* GetStorageObject() const;
    // The placement's IniSection as set, followed by "\" when not empty.
    std::string GetBaseSection() const;

    TNotifyEvent OnSave;
    TNotifyEvent OnLoad;

private:
    friend class TFormPlacement;
    void SaveToIni();
    void LoadFromIni();
    TFormPlacement* placement_ = nullptr;
};

class TFormPlacement : public TComponent {
    TL_CLASS(TFormPlacement, TComponent)
    explicit TFormPlacement(TComponent* owner);
    ~TFormPlacement() override;

    bool GetActive() const { return active_; }
    void SetActive(bool value) { active_ = value; }
    // The name as set; when empty, DefaultRegistryKey (UseRegistry) or DefaultIniFileName.
    std::string GetIniFileName() const;
    void SetIniFileName(const std::string& value) { iniFileName_ = value; }
    // The section as set; when empty, the owner's DefaultStorageSection.
    std::string GetIniSection() const;
    void SetIniSection(const std::string& value) { iniSection_ = value; }
    const std::string& GetIniSectionAsSet() const { return iniSection_; }
    bool GetUseRegistry() const { return useRegistry_; }
    void SetUseRegistry(bool value) { useRegistry_ = value; }
    TPlacementRegRoot GetRegistryRoot() const { return registryRoot_; }
    void SetRegistryRoot(TPlacementRegRoot value) { registryRoot_ = value; }
    TPlacementOptions GetOptions() const { return options_; }
    void SetOptions(TPlacementOptions value) { options_ = value; }
    int GetVersion() const { return version_; }
    void SetVersion(int value) { version_ = value; }
    bool GetPreventResize() const { return preventResize_; }
    void SetPreventResize(bool value);
    TWinMinMaxInfo* GetMinMaxInfo() const { return minMaxInfo_.get(); }
    void SetMinMaxInfo(TWinMinMaxInfo* value);
    bool GetWasSaved() const { return wasSaved_; }
    bool GetWasRestored() const { return wasRestored_; }

    // Saves only after a restore, or when not Active, so a placement never restored does not
    // overwrite what is stored.
    void SaveFormState();
    void RestoreFormState();

    // Values in IniSection; without an open store the store is opened for the one call.
    std::string ReadString(const std::string& ident, const std::string& defaultValue);
    void WriteString(const std::string& ident, const std::string& value);
    int ReadInteger(const std::string& ident, int defaultValue);
    void WriteInteger(const std::string& ident, int value);
    // The open registry or INI object, or nullptr.
    TObject* GetStorageObject() const;

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

    // Called by TWinMinMaxInfo when a value changes.
    void MinMaxInfoChanged();

protected:
    virtual void SavePlacement();
    virtual void RestorePlacement();
    virtual std::string DoReadString(const std::string& section, const std::string& ident,
                                     const std::string& defaultValue);
    virtual void DoWriteString(const std::string& section, const std::string& ident,
                               const std::string& value);

    void Loaded() override;
    TCustomForm* GetForm() const;
    void OpenStorage(bool readOnly);
    void CloseStorage();
    // Erases a section of the open store.
    void EraseStorageSection(const std::string& section);
    void SetWasRestored(bool value) { wasRestored_ = value; }

private:
    friend class TIniLink;
    class StorageScope;
    enum TLinkAction { laSave, laLoad };
    void TellLinks(TLinkAction action);
    void AddLink(TIniLink* link);
    void RemoveLink(TIniLink* link);
    void CheckMinMaxHook();
    void ApplyConstraints();
    void AdjustMaximizedPosition();
    void ApplyResizeIcons();
    void HookedMessage(TObject* sender, TMessage& msg, bool& handled);
    // Restores when the form shows, saves when it closes or, unsaved, when it goes.
    void FollowForm();
    void FormShow();
    void FormClose();
    void FormDestroy();

    bool active_ = true;
    std::string iniFileName_;
    std::string iniSection_;
    std::unique_ptr<TIniFile, TObjectFree> iniStore_;
    bool useRegistry_ = false;
    std::unique_ptr<TRegIniFile, TObjectFree> registryStore_;
    TPlacementRegRoot registryRoot_ = prCurrentUser;
    std::vector<TIniLink*> links_;
    TPlacementOptions options_;
    int version_ = 0;
    bool wasSaved_ = false;
    bool wasRestored_ = false;
    bool savingOnDestroy_ = false;
    bool preventResize_ = false;
    std::unique_ptr<TWinMinMaxInfo> minMaxInfo_;
    bool hadMaximizeIcon_ = false;
    bool constraintsApplied_ = false;
    std::unique_ptr<TqmWindowHook, TObjectFree> windowHook_;
    std::vector<int> momentHandlers_;
};

class TStoredValue;
using TStoredValueEvent = std::function<void(TStoredValue* sender, Variant& value)>;

// One named value saved in the placement's section (XOR-encoded as hex when KeyString is set).
class TStoredValue : public TCollectionItem {
    TL_CLASS(TStoredValue, TCollectionItem)
    explicit TStoredValue(TCollection* collection);

    const std::string& GetName() const { return name_; }
    // A name another item has already (ignoring case) raises "String list does not allow duplicates".
    void SetName(const std::string& value);
    const Variant& GetValue() const { return value_; }
    void SetValue(const Variant& value) { value_ = value; }
    const std::string& GetKeyString() const { return keyString_; }
    void SetKeyString(const std::string& value) { keyString_ = value; }
    // Value becomes unassigned.
    void Clear();
    std::string GetDisplayName() const override;
    void Assign(TPersistent* source) override;

    virtual void Save();
    virtual void Restore();

    TStoredValueEvent OnSave;
    TStoredValueEvent OnRestore;

private:
    TFormPlacement* GetStorage() const;
    std::string name_;
    Variant value_;
    std::string keyString_;
};

class TStoredValues : public TOwnedCollection {
    TL_CLASS(TStoredValues, TOwnedCollection)
    explicit TStoredValues(TPersistent* owner);

    TFormPlacement* GetStorage() const { return storage_; }
    void SetStorage(TFormPlacement* value) { storage_ = value; }
    TStoredValue* GetItems(int index) const {
        return static_cast<TStoredValue*>(TCollection::GetItems(index));
    }
    TStoredValue* Add() { return static_cast<TStoredValue*>(TCollection::Add()); }
    // The first item whose name equals name (ignoring case), or -1.
    int IndexOf(const std::string& name) const;
    virtual void SaveAll();
    virtual void RestoreAll();

private:
    TFormPlacement* storage_ = nullptr;
};

class TFormStorage : public TFormPlacement {
    TL_CLASS(TFormStorage, TFormPlacement)
    explicit TFormStorage(TComponent* owner);
    ~TFormStorage() override;

    // Items "component.property" of components owned by the storage's owner; each carries the
    // component it names while in use (items added at run time are attached on first use).
    TStrings* GetStoredProps() const;
    void SetStoredProps(TStrings* value);
    TStoredValues* GetStoredValues() const { return storedValues_.get(); }
    void SetStoredValues(TStoredValues* value);

    void WriteState(TWriter* writer) override;

protected:
    virtual void SaveProps();
    virtual void RestoreProps();
    void SavePlacement() override;
    void RestorePlacement() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void AttachStoredComponents();
    std::unique_ptr<TStringList> storedProps_;
    std::unique_ptr<TStoredValues> storedValues_;
};
