// Screenshots of the edit demo saved into the build folder for a person to look at:
// build/<folder>/screenshots/controls/*.png.
#include "EditDemoForm.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Files.h"
#include "resources/Resources.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

TEST(EditScreenshot, SavesTheButtonsAndEdits) {
    RegisterResources();
    Input::TTestClock clock;
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 540, 320);
    TEditDemo demo = FillEditDemo(form);
    demo.FileEdit->SetText("/var/backups/roster 2026.db");
    demo.FolderEdit->SetText("/var/backups");
    form->Show();
    Input::ProcessMessages();
    Input::Move(demo.FlatHot, 10, 10);
    Input::Press(demo.Held, 10, 10);
    tavrolink::test::SaveScreenshot(form, EDIT_SCREENSHOT_DIR, "edit-controls");
    Input::Release(demo.Held, 10, 10);
    EXPECT_TRUE(FileExists(std::string(EDIT_SCREENSHOT_DIR) + "/edit-controls.png"));
    form->Free();
    Input::ProcessMessages();
}

} // namespace
