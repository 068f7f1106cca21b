// TAppEvents lets any number of forms receive the application's and the screen's events, which
// have one handler each, and set the application's hint and mouse settings from their stored
// layouts. The process-wide TAppEventList puts its own dispatchers in place of the application's
// and screen's handlers and hands every event to all components, the newest first.
#pragma once

#include "platform/classes/Component.h"
#include "platform/forms/Forms.h"

#include <memory>
#include <string>
#include <vector>

class TCanvas;

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
const TEnumInfo& EnumInfoOf(TBiDiMode);

class TAppEvents : public TComponent {
    TL_CLASS(TAppEvents, TComponent)
    explicit TAppEvents(TComponent* owner);
    ~TAppEvents() override;

    // At run time the reads answer the application's (or mouse object's) current values where it
    // has them, and the writes go through to it as well.
    bool GetChained() const { return chained_; }
    void SetChained(bool value) { chained_ = value; }
    TColor GetHintColor() const;
    void SetHintColor(TColor value);
    int GetHintPause() const;
    void SetHintPause(int value);
    bool GetShowHint() const;
    void SetShowHint(bool value);
    bool GetUpdateFormatSettings() const { return updateFormatSettings_; }
    void SetUpdateFormatSettings(bool value) { updateFormatSettings_ = value; }
    int GetHintShortPause() const;
    void SetHintShortPause(int value);
    int GetHintHidePause() const;
    void SetHintHidePause(int value);
    bool GetShowMainForm() const { return showMainForm_; }
    void SetShowMainForm(bool value) { showMainForm_ = value; }
    bool GetUpdateMetricSettings() const { return updateMetricSettings_; }
    void SetUpdateMetricSettings(bool value) { updateMetricSettings_ = value; }
    bool GetHintShortCuts() const { return hintShortCuts_; }
    void SetHintShortCuts(bool value) { hintShortCuts_ = value; }
    TBiDiMode GetBiDiMode() const { return biDiMode_; }
    void SetBiDiMode(TBiDiMode value) { biDiMode_ = value; }
    bool GetMouseDragImmediate() const;
    void SetMouseDragImmediate(bool value);
    int GetMouseDragThreshold() const;
    void SetMouseDragThreshold(int value);
    const std::string& GetBiDiKeyboard() const { return biDiKeyboard_; }
    void SetBiDiKeyboard(const std::string& value) { biDiKeyboard_ = value; }
    const std::string& GetNonBiDiKeyboard() const { return nonBiDiKeyboard_; }
    void SetNonBiDiKeyboard(const std::string& value) { nonBiDiKeyboard_ = value; }

    // The canvas of the minimised application's painting (created on first use).
    TCanvas* GetCanvas();
    // Copies every value to the application and the mouse object.
    void PushSettings();

    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;
    TShortCutEvent OnShortCut;
    TNotifyEvent OnPaintIcon;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    THelpEvent OnHelp;
    TNotifyEvent OnHint;
    TMessageEvent OnMessage;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TShowHintEvent OnShowHint;
    TNotifyEvent OnSettingsChanged;
    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

protected:
    void Loaded() override;
    virtual void PaintIcon();
    // True when the message was handled.
    virtual bool AppWindowHook(TMessage& message);
    void NotifySettingsChanged();

private:
    bool IsRunTime() const;

    bool chained_ = true;
    TColor hintColor_ = clInfoBk;
    int hintPause_ = 500;
    bool showHint_ = true;
    bool updateFormatSettings_ = true;
    int hintShortPause_ = 50;
    int hintHidePause_ = 2500;
    bool showMainForm_ = true;
    bool updateMetricSettings_ = true;
    bool hintShortCuts_ = true;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool mouseDragImmediate_ = true;
    int mouseDragThreshold_ = 5;
    std::string biDiKeyboard_;
    std::string nonBiDiKeyboard_;
    std::unique_ptr<TCanvas> canvas_;
    int windowHook_ = 0;
};

// The components of the process and the handlers they replaced.
class TAppEventList : public TObject {
    TL_CLASS(TAppEventList, TObject)
    TAppEventList() = default;
    ~TAppEventList() override;
    TAppEventList(const TAppEventList&) = delete;
    TAppEventList& operator=(const TAppEventList&) = delete;

    void Attach(TAppEvents* component);
    void Detach(TAppEvents* component);
    // Puts the handlers that were there before hooking back.
    void Unhook();
    bool GetHooksInstalled() const { return hooksInstalled_; }
    int GetCount() const { return static_cast<int>(components_.size()); }

    void DispatchActivate(TObject* sender);
    void DispatchDeactivate(TObject* sender);
    void DispatchException(TObject* sender, Exception* e);
    void DispatchIdle(TObject* sender, bool& done);
    bool DispatchHelp(WORD command, LONG_PTR data, bool& callHelp);
    void DispatchHint(TObject* sender);
    void DispatchMessage(TMsg& msg, bool& handled);
    void DispatchMinimize(TObject* sender);
    void DispatchRestore(TObject* sender);
    void DispatchShowHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo);
    void DispatchActionExecute(TBasicAction* action, bool& handled);
    void DispatchActionUpdate(TBasicAction* action, bool& handled);
    void DispatchShortCut(TWMKey& message, bool& handled);
    void DispatchActiveControlChange(TObject* sender);
    void DispatchActiveFormChange(TObject* sender);

private:
    struct Saved {
        TNotifyEvent onActivate, onDeactivate, onHint, onMinimize, onRestore;
        TExceptionEvent onException;
        TIdleEvent onIdle;
        THelpEvent onHelp;
        TMessageEvent onMessage;
        TShowHintEvent onShowHint;
        TActionEvent onActionExecute, onActionUpdate;
        TShortCutEvent onShortCut;
        TNotifyEvent onActiveControlChange, onActiveFormChange;
    };
    void InstallHooks();
    // Hands the event to every component, newest first, and to the saved handler when the walk
    // passes them all; a component that is not Chained, or a set handled flag, ends the walk.
    // True when any handler was called.
    template <typename Handler, typename... Args>
    bool DispatchAll(Handler TAppEvents::*event, Handler Saved::*saved, const bool* handled, Args&... args);

    std::vector<TAppEvents*> components_;
    Saved saved_;
    bool hooksInstalled_ = false;
};

// The process's list (nullptr until the first component).
TAppEventList* AppEventList();
