// The application events multiplexer. The first run-time component hooks the application's and
// screen's events; the last one to leave puts back what was there before, so the application's
// own handlers (its error dialog among them) outlive the forms that carried components.
#include "controls/AppEvents.h"

#include "platform/classes/Properties.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"

#include <algorithm>

// Lets several TAppEvents components share the single handler slots of Application and Screen.
// Each component joins one process-wide list in its constructor and leaves it in its destructor;
// the list fills the slots with lambdas that call its Dispatch methods. All of these but
// DispatchHelp run through DispatchAll, which walks the components from newest to oldest and then
// turns to the handler saved at hooking. Main window messages take another path: a run-time
// component has its own window hook, which raises OnPaintIcon and OnSettingsChanged. Hint and
// mouse settings are kept in the component's fields and, at run time, also written to Application
// and Mouse.
const TEnumInfo& EnumInfoOf(TBiDiMode) {
    // The names stand in the order of the enumerators, so bdRightToLeftNoAlign, value 2, is third
    // in both; a new enumerator needs its name at the matching place.
    static const TEnumInfo info(
        "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"});
    return info;
}

namespace {

// Access by property name uses the same getters and setters as direct calls, so it forwards to
// Application and Mouse at run time too. The compiler cannot check the strings against the methods
// beside them.
const TPublished<TAppEvents> appEventsProperties{
    {"Chained", &TAppEvents::GetChained, &TAppEvents::SetChained},
    {"HintColor", &TAppEvents::GetHintColor, &TAppEvents::SetHintColor},
    {"HintPause", &TAppEvents::GetHintPause, &TAppEvents::SetHintPause},
    {"ShowHint", &TAppEvents::GetShowHint, &TAppEvents::SetShowHint},
    {"UpdateFormatSettings", &TAppEvents::GetUpdateFormatSettings, &TAppEvents::SetUpdateFormatSettings},
    {"HintShortPause", &TAppEvents::GetHintShortPause, &TAppEvents::SetHintShortPause},
    {"HintHidePause", &TAppEvents::GetHintHidePause, &TAppEvents::SetHintHidePause},
    {"ShowMainForm", &TAppEvents::GetShowMainForm, &TAppEvents::SetShowMainForm},
    {"UpdateMetricSettings", &TAppEvents::GetUpdateMetricSettings, &TAppEvents::SetUpdateMetricSettings},
    {"HintShortCuts", &TAppEvents::GetHintShortCuts, &TAppEvents::SetHintShortCuts},
    {"BiDiMode", &TAppEvents::GetBiDiMode, &TAppEvents::SetBiDiMode},
    {"MouseDragImmediate", &TAppEvents::GetMouseDragImmediate, &TAppEvents::SetMouseDragImmediate},
    {"MouseDragThreshold", &TAppEvents::GetMouseDragThreshold, &TAppEvents::SetMouseDragThreshold},
    {"BiDiKeyboard", &TAppEvents::GetBiDiKeyboard, &TAppEvents::SetBiDiKeyboard},
    {"NonBiDiKeyboard", &TAppEvents::GetNonBiDiKeyboard, &TAppEvents::SetNonBiDiKeyboard},
};

// A static inside a function is made on first use, whatever the order in which other statics are
// initialised. The list it owns stays after the last component has left, and the next component
// joins that same list.
std::unique_ptr<TAppEventList, TObjectFree>& ListHolder() {
    static std::unique_ptr<TAppEventList, TObjectFree> list;
    return list;
}

} // namespace

// Lends the pointer; the holder keeps ownership.
TAppEventList* AppEventList() {
    return ListHolder().get();
}

// ---------------------------------------------------------------------------------------------
// TAppEvents

TAppEvents::TAppEvents(TComponent* owner) : TComponent(owner) {
    // The list has to exist before the Attach below.
    if (!ListHolder()) ListHolder().reset(new TAppEventList);
    // Without Application or at design time windowHook_ stays 0, which the destructor reads as
    // nothing to unhook.
    if (IsRunTime() && Application)
        windowHook_ =
            Application->HookMainWindow([this](TMessage& message) { return AppWindowHook(message); });
    ListHolder()->Attach(this);
}

TAppEvents::~TAppEvents() {
    // The hook's lambda captures this component, so it must go before the component does.
    if (windowHook_ && Application) Application->UnhookMainWindow(windowHook_);
    // Detach still reads the component state, which works here because the TComponent part is
    // destroyed only after this body.
    if (TAppEventList* list = AppEventList()) list->Detach(this);
}

bool TAppEvents::IsRunTime() const {
    return !GetComponentState().Contains(csDesigning);
}

// At run time the answer is the shared value, not what this component stored: if A sets one colour
// and B then another, A reads B's, while A's own field keeps the first. The other forwarding
// getters work alike.
TColor TAppEvents::GetHintColor() const {
    return IsRunTime() && Application ? Application->GetHintColor() : hintColor_;
}
// The field is written in both modes, since PushSettings later copies from the fields and the
// design-time getter reads them.
void TAppEvents::SetHintColor(TColor value) {
    hintColor_ = value;
    if (IsRunTime() && Application) Application->SetHintColor(value);
}
int TAppEvents::GetHintPause() const {
    return IsRunTime() && Application ? Application->GetHintPause() : hintPause_;
}
void TAppEvents::SetHintPause(int value) {
    hintPause_ = value;
    if (IsRunTime() && Application) Application->SetHintPause(value);
}
bool TAppEvents::GetShowHint() const {
    return IsRunTime() && Application ? Application->GetShowHint() : showHint_;
}
void TAppEvents::SetShowHint(bool value) {
    showHint_ = value;
    if (IsRunTime() && Application) Application->SetShowHint(value);
}
int TAppEvents::GetHintShortPause() const {
    return IsRunTime() && Application ? Application->GetHintShortPause() : hintShortPause_;
}
void TAppEvents::SetHintShortPause(int value) {
    hintShortPause_ = value;
    if (IsRunTime() && Application) Application->SetHintShortPause(value);
}
int TAppEvents::GetHintHidePause() const {
    return IsRunTime() && Application ? Application->GetHintHidePause() : hintHidePause_;
}
void TAppEvents::SetHintHidePause(int value) {
    hintHidePause_ = value;
    if (IsRunTime() && Application) Application->SetHintHidePause(value);
}
// The two drag settings belong to Mouse, so they depend on that object's existence and not on
// Application's.
bool TAppEvents::GetMouseDragImmediate() const {
    return IsRunTime() && Mouse ? Mouse->GetDragImmediate() : mouseDragImmediate_;
}
void TAppEvents::SetMouseDragImmediate(bool value) {
    mouseDragImmediate_ = value;
    if (IsRunTime() && Mouse) Mouse->SetDragImmediate(value);
}
int TAppEvents::GetMouseDragThreshold() const {
    return IsRunTime() && Mouse ? Mouse->GetDragThreshold() : mouseDragThreshold_;
}
void TAppEvents::SetMouseDragThreshold(int value) {
    mouseDragThreshold_ = value;
    if (IsRunTime() && Mouse) Mouse->SetDragThreshold(value);
}

void TAppEvents::PushSettings() {
    if (!IsRunTime()) return;
    // Passes the fields and not the getters: at run time a getter would answer the application's
    // current value and the push would change nothing.
    SetHintColor(hintColor_);
    SetHintPause(hintPause_);
    SetShowHint(showHint_);
    SetHintShortPause(hintShortPause_);
    SetHintHidePause(hintHidePause_);
    SetMouseDragImmediate(mouseDragImmediate_);
    SetMouseDragThreshold(mouseDragThreshold_);
    // The format, metric, main-form, shortcut-hint and bidirectional settings have no counterpart
    // in the application object here; they stay the component's own.
}

void TAppEvents::Loaded() {
    TComponent::Loaded();
    // Runs once the stored properties are in, so defaults that the layout did not mention, such as
    // a hint pause of 500, reach the application as well. With several components, the last one
    // loaded decides the shared values.
    if (IsRunTime()) PushSettings();
}

TCanvas* TAppEvents::GetCanvas() {
    // The component owns the canvas; callers get a borrowed pointer that lasts as long as the
    // component.
    if (!canvas_) canvas_ = std::make_unique<TCanvas>();
    return canvas_.get();
}

// Uses Application unchecked, so the caller must have tested it, as AppWindowHook does.
void TAppEvents::PaintIcon() {
    TPaintStruct paint;
    HWND window = Application->GetHandle();
    HDC dc = BeginPaint(window, paint);
    if (!dc) return;
    try {
        dc->GetBrush()->SetColor(clBackground);
        // fErase tells that the background still has to be erased; this comes before the handler
        // so that it draws on top.
        if (paint.fErase) dc->FillRect(paint.rcPaint);
        if (OnPaintIcon) OnPaintIcon(this);
    } catch (...) {
        // A successful BeginPaint needs its EndPaint, so an exception from the handler is held
        // until painting has ended and then passed on.
        EndPaint(window, paint);
        throw;
    }
    EndPaint(window, paint);
}

bool TAppEvents::AppWindowHook(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT:
        // Takes the paint message only when there is a handler and the main form is minimised. In
        // other cases false leaves the message to the usual processing, without a BeginPaint here.
        if (OnPaintIcon && Application && Application->GetMainForm() &&
            IsIconic(Application->GetMainForm()->GetHandle())) {
            PaintIcon();
            return true;
        }
        return false;
    case WM_WININICHANGE:
        try {
            NotifySettingsChanged();
        } catch (...) {
            // Reported here so that a failing handler does not throw out through the window's
            // message processing.
            Application->HandleException(this);
        }
        // Stays false even after the handler ran, because a settings change is news for others
        // too.
        return false;
    default:
        return false;
    }
}

void TAppEvents::NotifySettingsChanged() {
    if (OnSettingsChanged) OnSettingsChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TAppEventList

TAppEventList::~TAppEventList() {
    // The installed lambdas capture this list, so they have to leave Application and Screen before
    // it is gone.
    if (hooksInstalled_) Unhook();
}

void TAppEventList::Attach(TAppEvents* component) {
    // A second Attach changes nothing, so a component neither gets an event twice nor moves up in
    // the order.
    if (std::find(components_.begin(), components_.end(), component) != components_.end()) return;
    // Appending keeps the list in order of arrival, which is why the dispatchers walk it from the
    // back.
    components_.push_back(component);
    if (component->GetComponentState().Contains(csDesigning)) return;
    if (components_.size() == 1) InstallHooks();
}

void TAppEventList::InstallHooks() {
    // Leaves hooksInstalled_ false, so a later Unhook does nothing.
    if (!Application) return;
    // Saving must come before the assignments below. Otherwise the list's own dispatcher would be
    // saved as the earlier handler, and DispatchAll would end up calling itself without end.
    saved_.onActivate = Application->OnActivate;
    saved_.onDeactivate = Application->OnDeactivate;
    saved_.onException = Application->OnException;
    saved_.onIdle = Application->OnIdle;
    saved_.onHelp = Application->OnHelp;
    saved_.onHint = Application->OnHint;
    saved_.onMessage = Application->OnMessage;
    saved_.onMinimize = Application->OnMinimize;
    saved_.onRestore = Application->OnRestore;
    saved_.onShowHint = Application->OnShowHint;
    saved_.onActionExecute = Application->OnActionExecute;
    saved_.onActionUpdate = Application->OnActionUpdate;
    saved_.onShortCut = Application->OnShortCut;
    Application->OnActivate = [this](TObject* s) { DispatchActivate(s); };
    Application->OnDeactivate = [this](TObject* s) { DispatchDeactivate(s); };
    Application->OnException = [this](TObject* s, Exception* e) { DispatchException(s, e); };
    Application->OnIdle = [this](TObject* s, bool& done) { DispatchIdle(s, done); };
    Application->OnHelp = [this](WORD command, LONG_PTR data, bool& callHelp) {
        return DispatchHelp(command, data, callHelp);
    };
    Application->OnHint = [this](TObject* s) { DispatchHint(s); };
    Application->OnMessage = [this](TMsg& msg, bool& handled) { DispatchMessage(msg, handled); };
    Application->OnMinimize = [this](TObject* s) { DispatchMinimize(s); };
    Application->OnRestore = [this](TObject* s) { DispatchRestore(s); };
    Application->OnShowHint = [this](std::string& hint, bool& canShow, THintInfo& info) {
        DispatchShowHint(hint, canShow, info);
    };
    Application->OnActionExecute = [this](TBasicAction* a, bool& handled) {
        DispatchActionExecute(a, handled);
    };
    Application->OnActionUpdate = [this](TBasicAction* a, bool& handled) {
        DispatchActionUpdate(a, handled);
    };
    Application->OnShortCut = [this](TWMKey& key, bool& handled) { DispatchShortCut(key, handled); };
    // Without a Screen its two saved handlers stay empty.
    if (Screen) {
        saved_.onActiveControlChange = Screen->OnActiveControlChange;
        saved_.onActiveFormChange = Screen->OnActiveFormChange;
        Screen->OnActiveControlChange = [this](TObject* s) { DispatchActiveControlChange(s); };
        Screen->OnActiveFormChange = [this](TObject* s) { DispatchActiveFormChange(s); };
    }
    hooksInstalled_ = true;
}

void TAppEventList::Detach(TAppEvents* component) {
    // Takes effect at once for a walk under way, which checks this vector before it calls each
    // component. Detaching a component that is not in the list removes nothing.
    std::erase(components_, component);
    if (!component->GetComponentState().Contains(csDesigning) && components_.empty()) Unhook();
}

void TAppEventList::Unhook() {
    // Keeps a repeated call from overwriting the application's handlers with the emptied saved
    // ones.
    if (!hooksInstalled_) return;
    hooksInstalled_ = false;
    if (Application) {
        Application->OnActivate = std::move(saved_.onActivate);
        Application->OnDeactivate = std::move(saved_.onDeactivate);
        Application->OnException = std::move(saved_.onException);
        Application->OnIdle = std::move(saved_.onIdle);
        Application->OnHelp = std::move(saved_.onHelp);
        Application->OnHint = std::move(saved_.onHint);
        Application->OnMessage = std::move(saved_.onMessage);
        Application->OnMinimize = std::move(saved_.onMinimize);
        Application->OnRestore = std::move(saved_.onRestore);
        Application->OnShowHint = std::move(saved_.onShowHint);
        Application->OnActionExecute = std::move(saved_.onActionExecute);
        Application->OnActionUpdate = std::move(saved_.onActionUpdate);
        Application->OnShortCut = std::move(saved_.onShortCut);
    }
    if (Screen) {
        Screen->OnActiveControlChange = std::move(saved_.onActiveControlChange);
        Screen->OnActiveFormChange = std::move(saved_.onActiveFormChange);
    }
    // Moving from a handler does not promise to leave it empty. A fresh Saved does, so a walk
    // still under way finds no saved handler to call.
    saved_ = Saved{};
}

// The two member pointers name the same event in a component and in the saved set. Arguments go by
// reference, so what one handler changes the next one sees. With A, B and C attached in that
// order, C is called first; if B is not Chained, neither A nor the saved handler gets the event.
template <typename Handler, typename... Args>
bool TAppEventList::DispatchAll(Handler TAppEvents::*event, Handler Saved::*saved, const bool* handled,
                                Args&... args) {
    bool any = false;
    // A handler may free components; walk a copy and skip those that left.
    const std::vector<TAppEvents*> components = components_;
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        TAppEvents* component = *it;
        if (std::find(components_.begin(), components_.end(), component) == components_.end()) continue;
        if (const Handler& handler = component->*event) {
            handler(args...);
            any = true;
        }
        // Tested whether or not the component had a handler, so one that is not Chained ends the
        // walk even for events it ignores. The flag is read after the call, so the newest
        // component is called even when handled was already true on entry.
        if (!component->GetChained() || (handled && *handled)) return any;
    }
    // Reached only when no component ended the walk, so the earlier handler comes last.
    if (const Handler& handler = saved_.*saved) {
        handler(args...);
        any = true;
    }
    return any;
}

// The null flag means that only a component that is not Chained can end the walk; the other events
// without a handled argument do the same.
void TAppEventList::DispatchActivate(TObject* sender) {
    DispatchAll(&TAppEvents::OnActivate, &Saved::onActivate, nullptr, sender);
}
void TAppEventList::DispatchDeactivate(TObject* sender) {
    DispatchAll(&TAppEvents::OnDeactivate, &Saved::onDeactivate, nullptr, sender);
}
void TAppEventList::DispatchHint(TObject* sender) {
    DispatchAll(&TAppEvents::OnHint, &Saved::onHint, nullptr, sender);
}
void TAppEventList::DispatchMinimize(TObject* sender) {
    DispatchAll(&TAppEvents::OnMinimize, &Saved::onMinimize, nullptr, sender);
}
void TAppEventList::DispatchRestore(TObject* sender) {
    DispatchAll(&TAppEvents::OnRestore, &Saved::onRestore, nullptr, sender);
}
void TAppEventList::DispatchActiveControlChange(TObject* sender) {
    DispatchAll(&TAppEvents::OnActiveControlChange, &Saved::onActiveControlChange, nullptr, sender);
}
void TAppEventList::DispatchActiveFormChange(TObject* sender) {
    DispatchAll(&TAppEvents::OnActiveFormChange, &Saved::onActiveFormChange, nullptr, sender);
}
// done is handed to the handlers but not watched, so setting it does not end the walk and an older
// handler can still change it.
void TAppEventList::DispatchIdle(TObject* sender, bool& done) {
    DispatchAll(&TAppEvents::OnIdle, &Saved::onIdle, nullptr, sender, done);
}
// Clearing canShow does not stop the walk either: older handlers run later and have the last word
// on the text and on whether it shows.
void TAppEventList::DispatchShowHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo) {
    DispatchAll(&TAppEvents::OnShowHint, &Saved::onShowHint, nullptr, hintStr, canShow, hintInfo);
}
// handled goes in twice, as the flag to watch and as the handler's argument. Both are the same
// variable, so a handler that sets it ends the walk right after its call.
void TAppEventList::DispatchMessage(TMsg& msg, bool& handled) {
    DispatchAll(&TAppEvents::OnMessage, &Saved::onMessage, &handled, msg, handled);
}
void TAppEventList::DispatchActionExecute(TBasicAction* action, bool& handled) {
    DispatchAll(&TAppEvents::OnActionExecute, &Saved::onActionExecute, &handled, action, handled);
}
void TAppEventList::DispatchActionUpdate(TBasicAction* action, bool& handled) {
    DispatchAll(&TAppEvents::OnActionUpdate, &Saved::onActionUpdate, &handled, action, handled);
}
void TAppEventList::DispatchShortCut(TWMKey& message, bool& handled) {
    DispatchAll(&TAppEvents::OnShortCut, &Saved::onShortCut, &handled, message, handled);
}

// The answer of DispatchAll decides here. A component that is not Chained and has no OnException
// ends the walk with nobody called, so the standard message appears even if a saved handler
// exists.
void TAppEventList::DispatchException(TObject* sender, Exception* e) {
    // Nobody to tell: the application's standard message.
    if (!DispatchAll(&TAppEvents::OnException, &Saved::onException, nullptr, sender, e) && Application)
        Application->ShowException(e);
}

bool TAppEventList::DispatchHelp(WORD command, LONG_PTR data, bool& callHelp) {
    // The answer of the last handler called; false when none was.
    bool result = false;
    // Has its own walk because DispatchAll drops what handlers return, and help needs that answer.
    THelpEvent TAppEvents::*event = &TAppEvents::OnHelp;
    const std::vector<TAppEvents*> components = components_;
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        TAppEvents* component = *it;
        if (std::find(components_.begin(), components_.end(), component) == components_.end()) continue;
        // Each later call replaces the result: if the newest handler answers true and an older one
        // false, the outcome is false. A true answer does not end the walk.
        if (const THelpEvent& handler = component->*event) result = handler(command, data, callHelp);
        if (!component->GetChained()) return result;
    }
    // Replaces the components' answer in the same way when the walk gets this far.
    if (saved_.onHelp) result = saved_.onHelp(command, data, callHelp);
    return result;
}
