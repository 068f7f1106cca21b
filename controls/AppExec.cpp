// The program launcher component: only its description is used (the database creation form's
// stored layout holds two), so it keeps its properties and starts nothing.
#include "controls/AppExec.h"

#include "controls/BrowseFolder.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"

namespace {

const TPublished<TAppExec> appExecProperties{
    {"ChangeDir", &TAppExec::GetChangeDir, &TAppExec::SetChangeDir},
    {"ErrNo", &TAppExec::GetErrNo},
    {"ExeName", &TAppExec::GetExeName, &TAppExec::SetExeName},
    {"ExeParams", &TAppExec::GetExeParams, &TAppExec::SetExeParams},
    {"ExePath", &TAppExec::GetExePath, &TAppExec::SetExePath},
    {"Wait", &TAppExec::GetWait, &TAppExec::SetWait},
    {"WindowState", &TAppExec::GetWindowState, &TAppExec::SetWindowState},
};

} // namespace

TAppExec::TAppExec(TComponent* owner) : TComponent(owner), exeParams_(std::make_unique<TStringList>()) {}

TAppExec::~TAppExec() = default;

TStrings* TAppExec::GetExeParams() const {
    return exeParams_.get();
}

void TAppExec::SetExeParams(TStrings* value) {
    exeParams_->Assign(value);
}

void TAppExec::SetExePath(const std::string& value) {
    if (value == exePath_) return;
    exePath_ = RemoveTrailingBackslash(value);
}

void TAppExec::SetWindowState(TWindowState value) {
    if (value == windowState_) return;
    windowState_ = value;
    static const int showCommands[] = {1, 2, 3};
    showCommand_ = showCommands[value];
}
