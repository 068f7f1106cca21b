// TqmWindowHook lets a component see, and optionally swallow, the messages of another windowed
// control without deriving from it: before-message handlers run before the control's own window
// procedure, after-message handlers after it. All hook components on one control share one
// TControlHook, which sits in the control's WindowProc chain; the process-wide THookList keeps
// them and a hidden window for the re-hook and release messages it posts to itself.
#pragma once

#include "platform/classes/Component.h"
#include "platform/classes/Lists.h"
#include "platform/forms/Messages.h"

#include <functional>
#include <memory>
#include <vector>

class TWinControl;
class TqmWindowHook;

using THookMessageEvent = std::function<void(TObject* sender, TMessage& msg, bool& handled)>;

// Messages of the hook list's window; LParam carries the TControlHook.
constexpr UINT CM_REHOOKCONTROL = CM_BASE + 82;
constexpr UINT CM_RELEASEHOOK = CM_BASE + 83;

enum THookOrder { hoBeforeMsg, hoAfterMsg };

// The hook record of one control: the hook components attached to it and the window procedure
// it replaced.
class TControlHook : public TObject {
    TL_CLASS(TControlHook, TObject)
    TControlHook();
    ~TControlHook() override;
    TControlHook(const TControlHook&) = delete;
    TControlHook& operator=(const TControlHook&) = delete;

    TWinControl* GetControl() const { return control_; }
    int GetHookCount() const { return static_cast<int>(hooks_.size()); }
    bool GetClosingDown() const { return closingDown_; }
    // True while the control's WindowProc is this record's own procedure.
    bool IsSubclassed() const;

    void Attach(TqmWindowHook* hook);
    void Detach(TqmWindowHook* hook);
    void Subclass();
    void Unsubclass();
    void SetControl(TWinControl* control);
    void CallHandlers(THookOrder order, TMessage& msg, bool& handled);
    // The control is being destroyed: forget it without touching it again.
    void ControlGone();

private:
    struct Stub;
    struct OwnProc;
    void ReplacementProc(TMessage& msg);

    TWinControl* control_ = nullptr;
    std::vector<TqmWindowHook*> hooks_;
    // The procedure installed on the control shares this with every copy of itself, so a copy
    // kept by a procedure installed later passes messages on even after this record is gone.
    std::shared_ptr<Stub> stub_;
    bool closingDown_ = false;
};

// The control hooks of the process, with a hidden window for the posted messages.
class THookList : public TList {
    TL_CLASS(THookList, TList)
    THookList();
    ~THookList() override;

    TControlHook* GetHooks(int index) const { return static_cast<TControlHook*>(TList::GetItems(index)); }
    TControlHook* FindFor(TWinControl* control) const;
    TControlHook* ObtainFor(TWinControl* control);
    HWND GetHandle() const { return handle_; }

private:
    void WndProc(TMessage& msg);
    HWND handle_ = nullptr;
};

// The process's hook list, created on first use.
THookList* HookListInstance();
// The hook list when it exists (nullptr otherwise).
THookList* HookListIfExists();
// Frees the hook list (and every control hook) now; a later use creates a new one. Without it
// the list lives until the program ends.
void FreeHookList();

class TqmWindowHook : public TComponent {
    TL_CLASS(TqmWindowHook, TComponent)
    explicit TqmWindowHook(TComponent* owner);
    ~TqmWindowHook() override;

    bool GetActive() const { return active_; }
    void SetActive(bool value);
    TWinControl* GetWinControl() const;
    void SetWinControl(TWinControl* value);

    void Attach();
    void Detach();
    void FireBefore(TMessage& msg, bool& handled);
    void FireAfter(TMessage& msg, bool& handled);

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void DefineProperties(TFiler* filer) override;
    TControlHook* ReleaseControlHook();

private:
    friend class TControlHook;
    bool IsForm() const;

    bool active_ = true;
    TControlHook* controlHook_ = nullptr;
    TWinControl* control_ = nullptr;
};
