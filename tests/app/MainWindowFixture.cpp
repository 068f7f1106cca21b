/*
 * Runs the application's main window inside a test, with a modal responder standing in for the
 * user. The constructor sets up resources, a private settings folder, the data module published as
 * DMain and a recording exception handler. MakeWindow then creates the window, and Run and Enabled
 * find its actions by component name, so both need a window first. The destructor undoes this in
 * reverse: window, handler, data module.
 */
#include "MainWindowFixture.h"

#include "controls/QmUtils.h"
#include "controls/SideBar.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/stdctrls/ActnList.h"
#include "resources/Resources.h"
#include "treelist/qmTL.h"

#include <algorithm>
#include <cstdlib>

namespace app_test {

void ExpectColumnsFitWithoutHorizontalScroll(TCustomqmTreeList* list) {
    Input::ProcessMessages();
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    int right = 0;
    for (const TqmTreeListDrawHeader& header : info.Headers)
        right = std::max(right, header.Rect.Right);
    EXPECT_LE(right, info.Client.Right);
    // With a range of 0 to nMax there is nothing to scroll once the page is larger than nMax: a
    // range up to 499 passes with page 500 and fails with page 499.
    TScrollInfo bar;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(list->GetHandle(), SB_HORZ, bar);
    EXPECT_TRUE(bar.nMax == 0 || static_cast<int>(bar.nPage) > bar.nMax)
        << "range " << bar.nMax << ", page " << bar.nPage;
}

MainWindowTest::MainWindowTest()
    : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) {
          switch (request.Kind) {
          case mkFileDialog:
              // The callback runs before the queue is looked at, so it can still add the file that
              // answers its own dialog.
              if (onFileDialog) onFileDialog(request);
              if (files.empty()) return static_cast<int>(mrCancel);
              request.FileNames = {files.front()};
              files.pop_front();
              return static_cast<int>(mrOk);
          case mkShowModal:
              return onModal ? onModal(request) : static_cast<int>(mrOk);
          default:
              boxes.push_back(request.Text);
              return boxAnswer;
          }
      }) {
    static const bool registered = [] {
        RegisterResources();
        LoadUtilityCursors();
        LoadSideBarCursors();
        return true;
    }();
    (void)registered;
    setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
    Application->SetTitle("TavrolinkLite");
    Application->SetHelpFile((folder.Path() / "help.chm").string());
    DMain = dm.get();
    // The old handler is kept for the destructor, because the new one captures this and must not
    // outlive the fixture.
    previousOnException = Application->OnException;
    Application->OnException = [this](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
}

MainWindowTest::~MainWindowTest() {
    FreeWindow();
    Application->OnException = previousOnException;
    dm.reset();
}

TMMain* MainWindowTest::MakeWindow(const std::string& commandLineFile) {
    window = new TMMain(nullptr);
    MMain = window;
    window->CommandLineFile = commandLineFile;
    window->Show();
    Application->ProcessMessages();
    return window;
}

void MainWindowTest::FreeWindow() {
    // A test may free the window itself; the cleared pointer makes the destructor's call do
    // nothing.
    if (!window) return;
    window->Free();
    window = nullptr;
}

bool MainWindowTest::Run(const std::string& actionName) {
    auto* action = dynamic_cast<TCustomAction*>(window->FindComponent(actionName));
    if (!action) throw Exception("no action " + actionName);
    try {
        // The enabled state is read after Execute. A throw also ends in true, so a test that
        // expects success must check errors as well.
        const bool ran = action->Execute() && action->GetEnabled();
        Application->ProcessMessages();
        return ran;
    } catch (...) {
        Application->HandleException(window);
        return true;
    }
}

bool MainWindowTest::Enabled(const std::string& actionName) {
    auto* action = dynamic_cast<TCustomAction*>(window->FindComponent(actionName));
    if (!action) throw Exception("no action " + actionName);
    action->Update();
    return action->GetEnabled();
}

} // namespace app_test
