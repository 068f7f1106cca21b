#pragma once
// Test support for the application's windows: a settings folder and a main data module of their own, the
// main window made as the program makes it, every modal point answered (message boxes with OK and
// recorded, file dialogs with the next file of a queue) and errors recorded instead of shown.

#include "app/data/D_Main.h"
#include "app/ui/M_Main.h"
#include "platform/forms/Forms.h"
#include "tests/support/TempFolder.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TCustomqmTreeList;

namespace app_test {

// The list's columns end inside it, and it has no horizontal scroll range (no scroll bar shows).
void ExpectColumnsFitWithoutHorizontalScroll(TCustomqmTreeList* list);

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;
    std::filesystem::path File(const std::string& name) const { return folder.Path() / name; }
    // Makes the main window and shows it, which runs its first-show open.
    TMMain* MakeWindow(const std::string& commandLineFile = "");
    // Closes and frees the window as the program does at its end.
    void FreeWindow();
    // Runs an action as a menu click does: its update first, then nothing while it is disabled.
    bool Run(const std::string& actionName);
    bool Enabled(const std::string& actionName);

    tavrolink::test::TempFolder folder;
    std::unique_ptr<TDMain, TObjectFree> dm;
    TMMain* window = nullptr;
    // Message boxes and errors, in order.
    std::vector<std::string> boxes;
    // The answer to every message box.
    int boxAnswer = mrOk;
    std::vector<std::string> errors;
    // What the file dialogs answer, in order; an empty queue cancels.
    std::deque<std::string> files;
    // Sees every file dialog before it is answered.
    std::function<void(TModalRequest&)> onFileDialog;
    // Answers forms shown modally (the default closes them with OK).
    std::function<int(TModalRequest&)> onModal;

private:
    TModalResponderScope responder;
    TExceptionEvent previousOnException;
};

} // namespace app_test
