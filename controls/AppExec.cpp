// The program launcher component: only its description is used (the database creation form's
// stored layout holds two), so it keeps its properties and starts nothing.
#include "controls/AppExec.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"

#include <cctype>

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

bool IsDriveRoot(const std::string& path) {
    return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           path[2] == '\\';
}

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
    exePath_ = value;
    if (exePath_.size() > 1 && exePath_.back() == '\\' && !IsDriveRoot(exePath_)) exePath_.pop_back();
}

void TAppExec::SetWindowState(TWindowState value) {
    if (value == windowState_) return;
    windowState_ = value;
    static const int showCommands[] = {1, 2, 3};
    showCommand_ = showCommands[value];
}
