// Screenshots of the edit demo saved into the build folder for a person to look at:
// build/<folder>/screenshots/controls/*.png.
#include "EditDemoForm.h"
#include "controls/BrowseFolder.h"
#include "platform/forms/Input.h"
#include "platform/rtl/DateTime.h"
#include "resources/Resources.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds the demo form, brings it into states that a still picture can show and saves a picture of
// each; a second test does the same for the folder dialog. Input is sent before each picture and
// the states follow one another on one form, so their order matters.
TEST(EditScreenshot, SavesTheButtonsEditsAndSpins) {
    RegisterResources();
    Input::TTestClock clock;
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 540, 460);
    TEditDemo demo = FillEditDemo(form);
    demo.FileEdit->SetText("/var/backups/roster 2026.db");
    demo.FolderEdit->SetText("/var/backups");
    form->Show();
    Input::ProcessMessages();
    Input::Move(demo.FlatHot, 10, 10);
    // Held down until the picture is saved; released earlier, the button would be drawn up again.
    Input::Press(demo.Held, 10, 10);
    tavrolink::test::SaveScreenshot(form, EDIT_SCREENSHOT_DIR, "edit-controls");
    Input::Release(demo.Held, 10, 10);
    // The date with a day of 31 April typed shows pink while it keeps the focus.
    demo.Date->SetFocus();
    demo.Date->SetDateTime(EncodeDate(2026, 4, 10));
    // Finds the day by its kind, because the locale's format is not fixed here and decides where
    // the day stands.
    for (int i = 0; i < demo.Date->GetTokenCount(); ++i)
        if (demo.Date->GetToken(i).Kind == dtkDay) demo.Date->SetFocusToken(i);
    Input::Type("31");
    EXPECT_FALSE(demo.Date->GetValid());
    tavrolink::test::SaveScreenshot(form, EDIT_SCREENSHOT_DIR, "date-spin-invalid");
    // The empty one with its calendar open.
    demo.Empty->SetFocus();
    demo.Empty->ShowCalendar();
    Input::ProcessMessages();
    // The pop-up is a window of its own, so it is handed over along with the form.
    tavrolink::test::SaveScreenshot(form, EDIT_SCREENSHOT_DIR, "date-spin-calendar",
                                    {demo.Empty->GetPopup()});
    form->Free();
    Input::ProcessMessages();
}

TEST(EditScreenshot, SavesTheFolderBrowserWithItsHelpButton) {
    Input::TTestClock clock;
    tavrolink::test::TempFolder temporary;
    for (const char* name : {"Backups/2025", "Backups/2026", "Exports", "Imports"})
        std::filesystem::create_directories(temporary.Path() / name);
    std::string folder = (temporary.Path() / "Backups").string();
    // ChooseFolder does not return while its dialog is open, so the responder is set up first. It
    // opens the selected folder with the right arrow, saves the picture and answers Cancel.
    TModalResponderScope responder([](TModalRequest& request) {
        auto* browser = dynamic_cast<TForm*>(request.Subject);
        Input::Key(VK_RIGHT);
        tavrolink::test::SaveScreenshot(browser, EDIT_SCREENSHOT_DIR, "folder-browser");
        return int(mrCancel);
    });
    ChooseFolder(folder, "Choose the folder that keeps the backups of the roster database:", 120);
}

} // namespace
