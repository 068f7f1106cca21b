// Window procedure hooks in the control's WindowProc chain. A control hook is never removed or
// freed while its procedure may be running: when the control's window goes, the hook re-installs
// itself through a message posted to the hook list's window, and an unused control hook is freed
// the same way, a turn of the loop later.
#include "controls/WindowHook.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <algorithm>

namespace {

const TPublished<TqmWindowHook> windowHookProperties{
    {"Active", &TqmWindowHook::GetActive, &TqmWindowHook::SetActive},
    {"WinControl", &TqmWindowHook::GetWinControl, &TqmWindowHook::SetWinControl},
};

THookList* hookList = nullptr;

bool IsDestroying(const TComponent* component) {
    return component->GetComponentState().Contains(csDestroying);
}

void HandleHookException(TObject* sender) {
    if (!Application) throw;
    Application->HandleException(sender);
}

} // namespace

struct TControlHook::Stub {
    TControlHook* owner = nullptr;
    TWndMethod previous; // the procedure replaced
};

// The procedure installed in the control's WindowProc; known by its type and stub, so the chain
// can tell whether it is still on top. Once its record is gone it only passes messages on.
struct TControlHook::OwnProc {
    std::shared_ptr<Stub> stub;
    void operator()(TMessage& msg) const {
        const std::shared_ptr<Stub> keep = stub; // the chain may be changed while this runs
        if (keep->owner)
            keep->owner->ReplacementProc(msg);
        else if (keep->previous)
            keep->previous(msg);
    }
};

// ---------------------------------------------------------------------------------------------
// TControlHook

TControlHook::TControlHook() : stub_(std::make_shared<Stub>()) {
    stub_->owner = this;
}

TControlHook::~TControlHook() {
    closingDown_ = true;
    if (hookList) hookList->Remove(this);
    while (!hooks_.empty()) {
        TqmWindowHook* hook = hooks_.back();
        hooks_.pop_back();
        hook->controlHook_ = nullptr;
        hook->active_ = false;
    }
    SetControl(nullptr);
    stub_->owner = nullptr;
}

bool TControlHook::IsSubclassed() const {
    if (!control_) return false;
    const OwnProc* own = control_->WindowProc.target<OwnProc>();
    return own && own->stub == stub_;
}

void TControlHook::Attach(TqmWindowHook* hook) {
    if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) {
        hooks_.push_back(hook);
        hook->controlHook_ = this;
        SetControl(hook->control_);
    }
    Subclass();
}

void TControlHook::Detach(TqmWindowHook* hook) {
    hook->controlHook_ = nullptr;
    std::erase(hooks_, hook);
    if (!hooks_.empty()) return;
    Unsubclass();
    // Nobody watches the control for this record any more, so it must not keep it: the record
    // is freed a turn later, and until then only passes messages on.
    control_ = nullptr;
    if (hookList && !closingDown_)
        PostMessage(hookList->GetHandle(), CM_RELEASEHOOK, 0, reinterpret_cast<LPARAM>(this));
}

void TControlHook::Subclass() {
    if (!control_ || closingDown_) return;
    const TComponentState& state = control_->GetComponentState();
    if (state.Contains(csDesigning) || state.Contains(csDestroying)) return;
    // Still in the chain (under a procedure installed later): nothing to install.
    if (IsSubclassed() || stub_->previous) return;
    stub_->previous = control_->WindowProc;
    control_->WindowProc = OwnProc{stub_};
}

void TControlHook::Unsubclass() {
    if (!control_ || !stub_->previous) {
        stub_->previous = nullptr;
        return;
    }
    // Under a procedure installed later the chain stays as it is, and this one keeps passing
    // messages on to the procedure it replaced.
    if (!IsSubclassed()) return;
    control_->WindowProc = stub_->previous;
    stub_->previous = nullptr;
}

void TControlHook::SetControl(TWinControl* control) {
    if (control == control_) return;
    Unsubclass();
    control_ = control;
    if (!hooks_.empty()) Subclass();
}

void TControlHook::ControlGone() {
    stub_->previous = nullptr;
    control_ = nullptr;
}

void TControlHook::CallHandlers(THookOrder order, TMessage& msg, bool& handled) {
    if (hooks_.empty() || !control_ || closingDown_ || IsDestroying(control_)) return;
    // Handlers may detach hooks; walk by index and re-check the bounds.
    for (int i = static_cast<int>(hooks_.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(hooks_.size())) continue;
        TqmWindowHook* hook = hooks_[static_cast<std::size_t>(i)];
        try {
            if (order == hoBeforeMsg)
                hook->FireBefore(msg, handled);
            else
                hook->FireAfter(msg, handled);
        } catch (...) {
            HandleHookException(hook);
        }
        if (handled) break;
    }
}

void TControlHook::ReplacementProc(TMessage& msg) {
    if (!control_) {
        if (stub_->previous) stub_->previous(msg);
        return;
    }
    bool handled = false;
    if (msg.Msg != WM_QUIT) CallHandlers(hoBeforeMsg, msg, handled);
    if (!handled || msg.Msg == WM_DESTROY) {
        // A copy: the chain may be changed while the previous procedure runs.
        const TWndMethod previous = stub_->previous;
        try {
            if (previous)
                previous(msg);
            else
                control_->DefaultHandler(msg);
        } catch (...) {
            bool afterHandled = false;
            CallHandlers(hoAfterMsg, msg, afterHandled);
            throw;
        }
        bool afterHandled = false;
        CallHandlers(hoAfterMsg, msg, afterHandled);
    }
    if (msg.Msg == WM_DESTROY) {
        TWinControl* control = control_;
        Unsubclass();
        if (hookList && !closingDown_ && control && !IsDestroying(control))
            PostMessage(hookList->GetHandle(), CM_REHOOKCONTROL, 0, reinterpret_cast<LPARAM>(this));
    }
}

// ---------------------------------------------------------------------------------------------
// THookList

THookList::THookList() {
    handle_ = AllocateHWnd([this](TMessage& msg) { WndProc(msg); });
}

THookList::~THookList() {
    while (GetCount() > 0)
        static_cast<TControlHook*>(Last())->Free();
    DeallocateHWnd(handle_);
}

TControlHook* THookList::FindFor(TWinControl* control) const {
    if (!control) return nullptr;
    for (int i = 0; i < GetCount(); ++i)
        if (GetHooks(i)->GetControl() == control) return GetHooks(i);
    return nullptr;
}

TControlHook* THookList::ObtainFor(TWinControl* control) {
    if (TControlHook* found = FindFor(control)) return found;
    auto* controlHook = new TControlHook;
    try {
        Add(controlHook);
    } catch (...) {
        controlHook->Free();
        throw;
    }
    controlHook->SetControl(control);
    return controlHook;
}

void THookList::WndProc(TMessage& msg) {
    try {
        auto* controlHook = reinterpret_cast<TControlHook*>(msg.LParam);
        switch (msg.Msg) {
        case CM_REHOOKCONTROL:
            if (IndexOf(controlHook) >= 0) controlHook->Subclass();
            break;
        case CM_RELEASEHOOK:
            if (IndexOf(controlHook) >= 0 && controlHook->GetHookCount() == 0) controlHook->Free();
            break;
        default:
            msg.Result = 0;
        }
    } catch (...) {
        HandleHookException(this);
    }
}

THookList* HookListInstance() {
    if (!hookList) hookList = new THookList;
    return hookList;
}

THookList* HookListIfExists() {
    return hookList;
}

void FreeHookList() {
    THookList* doomed = hookList;
    if (!doomed) return;
    doomed->Free();
    hookList = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TqmWindowHook

TqmWindowHook::TqmWindowHook(TComponent* owner) : TComponent(owner) {}

TqmWindowHook::~TqmWindowHook() {
    SetActive(false);
    SetWinControl(nullptr);
}

void TqmWindowHook::SetActive(bool value) {
    if (value == active_) return;
    if (value)
        Attach();
    else
        Detach();
}

TWinControl* TqmWindowHook::GetWinControl() const {
    return controlHook_ ? controlHook_->GetControl() : control_;
}

void TqmWindowHook::SetWinControl(TWinControl* value) {
    if (value == GetWinControl()) return;
    const bool wasActive = active_;
    TControlHook* old = ReleaseControlHook();
    if (control_ && !IsDestroying(this)) control_->RemoveFreeNotification(this);
    control_ = value;
    if (control_) control_->FreeNotification(this);
    if (old && old->GetHookCount() == 0 && HookListIfExists())
        PostMessage(HookListIfExists()->GetHandle(), CM_RELEASEHOOK, 0, reinterpret_cast<LPARAM>(old));
    if (wasActive) Attach();
}

void TqmWindowHook::Attach() {
    if (control_ && !IsDestroying(this)) HookListInstance()->ObtainFor(control_)->Attach(this);
    active_ = true;
}

TControlHook* TqmWindowHook::ReleaseControlHook() {
    TControlHook* left = controlHook_;
    if (controlHook_) controlHook_->Detach(this);
    active_ = false;
    return left;
}

void TqmWindowHook::Detach() {
    ReleaseControlHook();
    active_ = false;
}

void TqmWindowHook::FireBefore(TMessage& msg, bool& handled) {
    if (BeforeMessage) BeforeMessage(this, msg, handled);
}

void TqmWindowHook::FireAfter(TMessage& msg, bool& handled) {
    if (AfterMessage) AfterMessage(this, msg, handled);
}

void TqmWindowHook::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    const bool hooked = component == GetWinControl() || component == control_;
    if (!hooked && component != GetOwner() && GetOwner()) return;
    // A control in its destruction no longer has a window procedure to put back.
    if (hooked && IsDestroying(component)) {
        if (controlHook_ && controlHook_->GetControl() == component) controlHook_->ControlGone();
        control_ = nullptr;
        const bool wasActive = active_;
        TControlHook* old = ReleaseControlHook();
        if (old && old->GetHookCount() == 0 && HookListIfExists())
            PostMessage(HookListIfExists()->GetHandle(), CM_RELEASEHOOK, 0, reinterpret_cast<LPARAM>(old));
        active_ = wasActive;
        return;
    }
    SetWinControl(nullptr);
}

bool TqmWindowHook::IsForm() const {
    return GetWinControl() && GetWinControl() == GetOwner() && dynamic_cast<TCustomForm*>(GetOwner());
}

void TqmWindowHook::DefineProperties(TFiler* filer) {
    TComponent::DefineProperties(filer);
    bool hasData = IsForm();
    if (auto* ancestor = dynamic_cast<TqmWindowHook*>(filer->GetAncestor()))
        hasData = IsForm() != ancestor->IsForm();
    filer->DefineProperty(
        "IsForm",
        [this](TReader* reader) {
            if (reader->ReadBoolean())
                if (auto* form = dynamic_cast<TCustomForm*>(GetOwner())) SetWinControl(form);
        },
        [this](TWriter* writer) { writer->WriteBoolean(IsForm()); }, hasData);
}
