// TAppExec describes an external program: its name, folder, parameters, window state, whether to
// wait for it and whether to change into its folder. Stored layouts set it; nothing starts it.
#pragma once

#include "platform/classes/Component.h"
#include "platform/forms/Forms.h"

#include <memory>
#include <string>

class TStrings;
class TStringList;

class TAppExec : public TComponent {
    TL_CLASS(TAppExec, TComponent)
    explicit TAppExec(TComponent* owner);
    ~TAppExec() override;

    bool GetChangeDir() const { return changeDir_; }
    void SetChangeDir(bool value) { changeDir_ = value; }
    int GetErrNo() const { return errNo_; }
    const std::string& GetExeName() const { return exeName_; }
    void SetExeName(const std::string& value) { exeName_ = value; }
    TStrings* GetExeParams() const;
    // Copies the lines.
    void SetExeParams(TStrings* value);
    const std::string& GetExePath() const { return exePath_; }
    // A trailing separator is dropped as RemoveTrailingBackslash does: not from "\" nor from "C:\".
    void SetExePath(const std::string& value);
    bool GetWait() const { return wait_; }
    void SetWait(bool value) { wait_ = value; }
    TWindowState GetWindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    // The show command for the program's window: 1, 2 or 3 for normal, minimized, maximized.
    int GetShowCommand() const { return showCommand_; }

private:
    bool changeDir_ = true;
    int errNo_ = -1;
    std::string exeName_;
    std::unique_ptr<TStringList> exeParams_;
    std::string exePath_;
    bool wait_ = false;
    TWindowState windowState_ = wsNormal;
    int showCommand_ = 1;
};
