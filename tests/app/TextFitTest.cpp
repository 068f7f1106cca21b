// Every text of every window, view, dialog and report whole at the default sizes: each label, caption,
// button, edit, header and cell measured in its own font against the room it gets, with typical data, in
// the C locale and in one whose dates and times are longer.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Roster.h"
#include "app/ui/M_ExceptionHandler.h"
#include "app/ui/M_RosterEdit.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "app/ui/M_RosterValidation.h"
#include "app/ui/M_Splash.h"
#include "controls/DateTimeSpin.h"
#include "controls/QMCtrls.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportPreview.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"
#include "tests/support/Screenshot.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// What a text needs beside itself, in pixels: a check box's box, a drop-down's button, a cell's margins.
constexpr int checkBoxRoom = 20;
// These allowances are added to a text's measured width before it is compared with its room, so a
// larger value makes the test stricter. A combo box text 50 pixels wide needs 50 + 8 + 20 = 78.
constexpr int editMargins = 8;
constexpr int dropDownButton = 20;
constexpr int buttonMargins = 8;
constexpr int cellMargins = 4;
constexpr int sortMark = 12;

// Rows under a collapsed node are not laid out, and CheckTreeList sees only rows that are.
void ExpandAll(TqmDBTreeList* tree) {
    for (int i = 0; i < tree->GetCount(); ++i)
        tree->GetItem(i)->Expand(true);
}

// Drops the mark as a caption is drawn: "&File" becomes "File" and "A && B" becomes "A & B", since
// the character after a mark is copied whatever it is. A mark at the very end has nothing to
// follow it and is kept.
std::string WithoutAccelerator(const std::string& caption) {
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

// Measures texts and collects those that do not fit, as "where: 'text' needs N, has M".
class TTextFit {
public:
    // The bitmap only lends its canvas for measuring. Nothing is drawn on it, so its size puts no
    // limit on the texts.
    TTextFit() : measure_(new TBitmap) { measure_->SetSize(8, 8); }

    // Assigning the font changes the shared canvas, and it stays that way after the call. Code
    // that measures on the canvas directly must assign its own font first.
    int Width(TFont* font, const std::string& text) {
        measure_->GetCanvas()->GetFont()->Assign(font);
        return measure_->GetCanvas()->TextWidth(text);
    }
    // An exact fit passes, and an empty text needs no room at all. Misfits are collected instead
    // of asserted, so one run names them all; a room of zero or less is reported like any other
    // that is too small.
    void Need(const std::string& where, const std::string& text, int needs, int has) {
        if (text.empty() || needs <= has) return;
        cuts.push_back(where + ": '" + text + "' needs " + std::to_string(needs) + ", has " +
                       std::to_string(has));
    }

    // Every visible control under root.
    void Check(TWinControl* root, const std::string& where) {
        // Takes direct children, labels included, and goes down into those that are windows. A
        // hidden control is skipped together with all it holds, such as the pages of a page
        // control that are not showing. Tree lists are not entered, because CheckControl measures
        // their headers and cells from their layout. The root's own text is not checked.
        for (int i = 0; i < root->GetControlCount(); ++i) {
            TControl* control = root->GetControls(i);
            if (!control->GetVisible()) continue;
            CheckControl(control, where + "." + control->GetName());
            if (auto* window = dynamic_cast<TWinControl*>(control))
                if (!dynamic_cast<TCustomqmTreeList*>(window))
                    Check(window, where + "." + control->GetName());
        }
    }

    // The report's pages: every text within its own width, within the heading rule and short of the next
    // text on its line.
    void CheckReport(const TQRPreparedPages& pages, const std::string& where) {
        // Report positions are in the pages' own units. Adding 0.5 before the cast rounds to the
        // nearest pixel instead of cutting the fraction off.
        const auto pixels = [&pages](double value) {
            return static_cast<int>(QRConvert(value, pages.Units, qruPixels) + 0.5);
        };
        for (const TQRPreparedPage& page : pages.Pages) {
            // The right end of the page's farthest horizontal line. It stays 0 on a page without
            // one, and then sets no limit.
            int rule = 0;
            for (const TQRPageItem& item : page.Items)
                if (item.Kind == qikShape && item.Shape == qrsHorLine)
                    rule = std::max(rule, pixels(item.Left + item.Width));
            for (const TQRPageItem& item : page.Items) {
                if (item.Kind != qikText) continue;
                // An item without a font name keeps the name a new TFont starts with.
                std::unique_ptr<TFont> font(new TFont);
                if (!item.Font.Name.empty()) font->SetName(item.Font.Name);
                font->SetSize(item.Font.Size);
                font->SetStyle(item.Font.Style);
                const std::string at = where + " page " + std::to_string(page.PageNumber);
                const int left = pixels(item.Left);
                int has = pixels(item.Width);
                // The rule and the next text limit only left-aligned items, whose text starts at
                // the item's left. With left 20, width 100, the rule ending at 110 and the next
                // text at 90, the room goes from 100 to 90 and then to 70.
                if (item.Alignment == taLeftJustify && rule > 0) has = std::min(has, rule - left);
                // Another text counts when it starts further right and the two overlap in height,
                // so items whose edges merely touch are on different lines. The strict comparison
                // of the lefts also keeps an item from being its own neighbour.
                if (item.Alignment == taLeftJustify)
                    for (const TQRPageItem& next : page.Items)
                        if (next.Kind == qikText && !next.Text.empty() && next.Left > item.Left &&
                            next.Top < item.Top + item.Height && item.Top < next.Top + next.Height)
                            has = std::min(has, pixels(next.Left) - left);
                if (!item.WordWrap) {
                    Need(at, item.Text, Width(font.get(), item.Text), has);
                    continue;
                }
                // Wrapped as the page draws it: no line wider than the text's room, and every line
                // within its height.
                TCanvas* canvas = measure_->GetCanvas();
                // Needed because this path does not go through Width, which would otherwise have
                // set the font.
                canvas->GetFont()->Assign(font.get());
                const std::vector<std::string> lines = WrapText(*canvas, item.Text, has, true);
                for (const std::string& line : lines)
                    Need(at, line, canvas->TextWidth(line), has);
                // Here the numbers are heights: three lines of 14 pixels need 42. "Xg" has both a
                // tall letter and one that hangs below the line.
                Need(at + " (lines)", item.Text, static_cast<int>(lines.size()) * canvas->TextHeight("Xg"),
                     pixels(item.Height));
            }
        }
    }

    // Filled by Need, and directly by the ruler check in the test, which empties it before each
    // case.
    std::vector<std::string> cuts;

private:
    // The room a control's text has inside its parent: its width, less what the parent cuts off.
    static int RoomInParent(TControl* control, int left, int width) {
        // In a parent 200 wide, a control at 150 with width 80 has min(230, 200) - 150 = 50. One
        // at -10 has 70, as the part left of the parent's edge is lost. A control wholly outside
        // gets zero or less, which Need reports if it has a text.
        TWinControl* parent = control->GetParent();
        if (!parent) return width;
        return std::min(left + width, parent->GetClientWidth()) - std::max(left, 0);
    }

    // The room from left to the first window that stands beside a label on its line.
    static int RoomBeside(TControl* label, int left) {
        // A right edge far beyond any window stands for no neighbour, so a label that stands alone
        // passes.
        int right = 1 << 20;
        TWinControl* parent = label->GetParent();
        for (int i = 0; parent && i < parent->GetControlCount(); ++i) {
            auto* window = dynamic_cast<TWinControl*>(parent->GetControls(i));
            // Windows that start at or before the text's left are taken as not in its way. Other
            // labels are not windows and so do not count.
            if (!window || !window->GetVisible() || window->GetLeft() <= left) continue;
            // Touching is not overlapping: for a label at top 10 and 16 high, a window whose top
            // is 26 is on the next line.
            if (window->GetTop() >= label->GetTop() + label->GetHeight() ||
                window->GetTop() + window->GetHeight() <= label->GetTop())
                continue;
            right = std::min(right, window->GetLeft());
        }
        return right - left;
    }

    // The first cast that matches decides how a control is measured, so a class derived from
    // another one tested here has to come before its base. A control that matches no branch is
    // left unchecked.
    void CheckControl(TControl* control, const std::string& where) {
        if (auto* label = dynamic_cast<TCustomLabel*>(control)) {
            if (label->GetWordWrap()) return;
            const std::string text = WithoutAccelerator(label->GetCaption());
            const int needs = Width(label->GetFont(), text);
            // Where the drawn text begins, which differs from the label's left unless it is
            // left-aligned. For a label at 10 with width 100 and a text of 60, it is 30 when
            // centred and 50 when right-aligned.
            int textLeft = label->GetLeft();
            if (label->GetAlignment() == taCenter) textLeft += (label->GetWidth() - needs) / 2;
            if (label->GetAlignment() == taRightJustify) textLeft += label->GetWidth() - needs;
            // First the label's own width. The edges check after it wants 2 free pixels at each
            // end: a text of 60 starting at 30 needs the 64 pixels from 28 to 92 inside the
            // parent.
            Need(where, text, needs, label->GetWidth());
            // Nor does it touch its parent's edges, nor run under a window beside it.
            Need(where + " (edges)", text, needs + 4, RoomInParent(label, textLeft - 2, needs + 4));
            Need(where + " (beside)", text, needs, RoomBeside(label, textLeft));
        } else if (auto* check = dynamic_cast<TCustomCheckBox*>(control)) {
            const std::string text = WithoutAccelerator(check->GetCaption());
            Need(where, text, Width(check->GetFont(), text) + checkBoxRoom,
                 RoomInParent(check, check->GetLeft(), check->GetWidth()));
        } else if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
            const std::string text = WithoutAccelerator(radio->GetCaption());
            Need(where, text, Width(radio->GetFont(), text) + checkBoxRoom,
                 RoomInParent(radio, radio->GetLeft(), radio->GetWidth()));
        } else if (auto* button = dynamic_cast<TButton*>(control)) {
            const std::string text = WithoutAccelerator(button->GetCaption());
            Need(where, text, Width(button->GetFont(), text) + buttonMargins, button->GetWidth());
        } else if (auto* group = dynamic_cast<TCustomGroupBox*>(control)) {
            const std::string text = WithoutAccelerator(group->GetCaption());
            Need(where, text, Width(group->GetFont(), text) + 2 * buttonMargins, group->GetWidth());
        } else if (auto* panel = dynamic_cast<TCustomPanel*>(control)) {
            // Panel and static text captions are measured as they are stored, with no accelerator
            // mark removed.
            Need(where, panel->GetCaption(), Width(panel->GetFont(), panel->GetCaption()) + cellMargins,
                 panel->GetClientWidth());
        } else if (auto* staticText = dynamic_cast<TStaticText*>(control)) {
            Need(where, staticText->GetCaption(), Width(staticText->GetFont(), staticText->GetCaption()),
                 staticText->GetClientWidth());
        } else if (auto* combo = dynamic_cast<TCustomComboBox*>(control)) {
            Need(where, combo->GetText(),
                 Width(combo->GetFont(), combo->GetText()) + editMargins + dropDownButton,
                 RoomInParent(combo, combo->GetLeft(), combo->GetWidth()));
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
            // A memo is an edit too, but its text runs over several lines and has no single width
            // to compare.
            if (dynamic_cast<TCustomMemo*>(edit)) return;
            Need(where, edit->GetText(), Width(edit->GetFont(), edit->GetText()) + editMargins,
                 RoomInParent(edit, edit->GetLeft(), edit->GetWidth()));
        } else if (auto* spin = dynamic_cast<TDateTimeSpin*>(control)) {
            // Without tokens there is no last one to take the right edge from; the index would be
            // -1.
            if (spin->GetTokenCount() == 0) return;
            // The control has already laid out its tokens, so the need comes from the last one's
            // right edge and not from Width. With that edge at 92 and a calendar button 18 wide,
            // 92 + 18 + 2 = 112 pixels are needed.
            int right = spin->GetToken(spin->GetTokenCount() - 1).Rect.Right;
            std::string text;
            for (int i = 0; i < spin->GetTokenCount(); ++i)
                text += spin->GetToken(i).Text;
            if (auto* calendar = spin->GetCalendarButton(); calendar && calendar->GetVisible())
                right += calendar->GetWidth();
            Need(where, text, right + 2,
                 std::min(spin->GetClientWidth(), RoomInParent(spin, spin->GetLeft(), spin->GetWidth())));
        } else if (auto* tree = dynamic_cast<TCustomqmTreeList*>(control)) {
            CheckTreeList(tree, where);
        }
    }

    void CheckTreeList(TCustomqmTreeList* tree, const std::string& where) {
        // The layout is the one for the control's present size and scroll position, so what is
        // checked is what would be drawn now.
        TqmTreeListDrawInfo info;
        tree->CalcDrawInfo(info);
        const int right = info.Client.Right;
        for (const TqmTreeListDrawHeader& header : info.Headers) {
            // A header that runs past the client area has only its visible part as room, and one
            // that starts beyond it is skipped with its cells.
            const int has = std::min(header.Rect.Right, right) - header.Rect.Left;
            if (has <= 0) continue;
            const std::string caption = tree->GetHeaderCaption(header.Index);
            // The sort mark takes room only in a column that is sorted, so the same caption can
            // fit unsorted and be cut once sorted.
            Need(where + " header", caption,
                 Width(tree->GetHeaderFont(), caption) + cellMargins +
                     (tree->GetHeaderSorted(header.Index) != csNone ? sortMark : 0),
                 has);
            for (const TqmTreeListDrawRow& row : info.Rows) {
                // Skips rows without a node and nodes that show a single text, which is not bound
                // to the columns.
                if (!row.Node || tree->IsSingleTextNode(row.Node)) continue;
                // Cell bounds are asked for by the column's visible position, while text and font
                // go by its header index. The two can differ once columns are hidden or moved.
                const TRect cell = tree->GetCellBounds(row.Node, tree->GetHeaderVisibleIndex(header.Index));
                if (cell.Left < 0) continue;
                const std::string text = tree->GetCellText(row.Node, header.Index);
                Need(where + " cell", text, Width(tree->GetColumnFont(header.Index), text) + cellMargins,
                     std::min(cell.Right, right) - cell.Left);
            }
        }
        if (auto* grid = dynamic_cast<TCustomqmDBGrid*>(tree);
            grid && grid->GetShowGroupPanel() && grid->GetGroupColumnCount() == 0) {
            // The hint is written out here, not read from the grid, so the two have to be kept the
            // same. It is looked for only while the panel shows and no column is grouped.
            const std::string hint = " Drag a column header here to group by that column";
            Need(where + " group panel", hint, Width(tree->GetHeaderFont(), hint), info.GroupPanel.Width());
        }
    }

    std::unique_ptr<TBitmap, TObjectFree> measure_;
};

class TextFitTest : public MainWindowTest {
protected:
    // The file is made once and opened again for every case and locale.
    TextFitTest() {
        file = File("typical.db");
        MakeRosterFile(file);
        // Names as long as planners type them.
        RunSql(file, "UPDATE Person SET NameFamily = 'Montgomery-Whitfield', NameFirstGiven = 'Alexandra' "
                     "WHERE idPerson = 1;\r\nUPDATE RosterType SET Name = 'Weekly Day Shifts' "
                     "WHERE idRosterType = 1;\r\nUPDATE Asset SET Name = 'Refrigerated Van KX-2041';\r\n");
    }
    // Checks form and, for forms named in within, runs what opens the windows it leads to.
    void CheckModal(const std::string& where) {
        // Sets the handler that answers each modal window opened from now on, so it has to be
        // called before the action that opens one. The name is captured by value because the
        // handler outlives this call. Every window is answered with Cancel once it has been
        // checked.
        onModal = [this, where](TModalRequest& request) {
            if (auto* preview = dynamic_cast<TQRPreviewForm*>(request.Subject)) {
                fit.CheckReport(preview->GetReport().GetPreparedPages(), where + " report");
                return static_cast<int>(mrCancel);
            }
            auto* form = dynamic_cast<TCustomForm*>(request.Subject);
            if (!form) return static_cast<int>(mrCancel);
            // Handles waiting messages first, so that the form is measured as it finally stands.
            Input::ProcessMessages();
            fit.Check(form, where + " " + form->GetName());
            // Runs while the form is still open. Windows opened by that function come back to this
            // same handler, so dialogs inside dialogs are checked as well.
            if (const auto inner = within.find(form->GetName()); inner != within.end()) inner->second(form);
            return static_cast<int>(mrCancel);
        };
    }
    TAction* FrameAction(const std::string& name) const {
        return dynamic_cast<TAction*>(window->GetFrame()->FindComponent(name));
    }
    // Update brings the enabled state up to date before it is tested. A missing or disabled action
    // fails the test, but the assertion leaves only this helper and the caller goes on. For a
    // modal dialog, Execute returns after the handler has answered it.
    void RunAction(TAction* action) {
        ASSERT_NE(action, nullptr);
        action->Update();
        ASSERT_TRUE(action->GetEnabled()) << action->GetName();
        action->Execute();
        Input::ProcessMessages();
    }
    void Focus(const std::string& treeId) {
        auto* tree = dynamic_cast<TqmDBTreeList*>(window->GetFrame()->FindComponent("dbt"));
        ASSERT_NE(tree, nullptr);
        ExpandAll(tree);
        TqmTreeListNode* node = tree->FindNodeByKey(Variant(treeId));
        ASSERT_NE(node, nullptr) << treeId;
        node->SetFocused(true);
        Input::ProcessMessages();
    }

    // Saves a picture of window for a person to look at, named after the locale.
    void Shot(TWinControl* shown, const std::string& name) {
        // The name is made of both parts, such as text-fit-roster-editor-C, so the pictures of one
        // locale do not overwrite those of the other.
        tavrolink::test::SaveScreenshot(shown, TAVROLINK_SCREENSHOTS, "text-fit-" + name + "-" + localeName);
    }

    fs::path file;
    std::string localeName;
    TTextFit fit;
    // Keyed by form name, and emptied before each case so that one case's functions do not run in
    // another.
    std::map<std::string, std::function<void(TCustomForm*)>> within;
};

} // namespace

TEST_F(TextFitTest, EveryTextOfEveryWindowIsWholeAtTheDefaultSizes) {
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const auto view = [this](const char* action, const char* name) {
        ASSERT_TRUE(Run(action));
        // Views without such a tree are checked as they open.
        if (auto* tree = dynamic_cast<TqmDBTreeList*>(window->GetFrame()->FindComponent("dbt")))
            ExpandAll(tree);
        Input::ProcessMessages();
        fit.Check(window, name);
        // Cuts the seven letters of "actView" off, so "actViewRoster" gives "Roster". An action
        // name with another beginning would need another cut.
        Shot(window, std::string(action).substr(7));
    };
    const Case cases[] = {
        {"Workgroup view", [&] { view("actViewBusinessUnit", "Workgroup view"); }},
        {"Roster view", [&] { view("actViewRoster", "Roster view"); }},
        {"Resource view", [&] { view("actViewRosterResource", "Resource view"); }},
        {"Reference Data view", [&] { view("actViewReferenceData", "Reference Data view"); }},
        {"Workgroup dialog",
         [&] {
             ASSERT_TRUE(Run("actViewBusinessUnit"));
             CheckModal("Workgroup dialog");
             RunAction(FrameAction("actDataSetEdit"));
         }},
        {"Reference dialog",
         [&] {
             ASSERT_TRUE(Run("actViewReferenceData"));
             Focus("6:1");
             CheckModal("Reference dialog");
             RunAction(FrameAction("actDataSetEdit"));
         }},
        {"Resource dialogs",
         [&] {
             ASSERT_TRUE(Run("actViewRosterResource"));
             within["MRosterResourceEdit"] = [&](TCustomForm* form) {
                 auto* dialog = static_cast<TMRosterResourceEdit*>(form);
                 // CheckModal has checked the dialog with the page it opened on. The constraints
                 // page was hidden then and therefore skipped, so it is shown and the dialog
                 // checked again.
                 dialog->pgc->SetActivePage(dialog->tbsConstraints);
                 Input::ProcessMessages();
                 fit.Check(dialog, "Resource dialog constraints");
                 Shot(dialog, "constraints");
             };
             auto* grid = dynamic_cast<TqmDBGrid*>(window->GetFrame()->FindComponent("dbg"));
             ASSERT_NE(grid, nullptr);
             // Opens the dialog once for each row, as what it shows depends on the resource; the
             // row number in the name tells the reports apart.
             for (int row = 0; row < grid->GetCount(); ++row) {
                 grid->GetItem(row)->SetFocused(true);
                 CheckModal("Resource dialog row " + std::to_string(row));
                 // The typical data has an asset rostered before its acquisition, which its row's checks
                 // refuse once the dialog (checked already) is gone; no matter here.
                 try {
                     RunAction(FrameAction("actDataSetEdit"));
                 } catch (const Exception&) {}
             }
         }},
        {"Roster type dialog",
         [&] {
             ASSERT_TRUE(Run("actViewRoster"));
             Focus("RosterType:1");
             CheckModal("Roster type dialog");
             RunAction(FrameAction("actDataSetEdit"));
         }},
        {"Generate Roster",
         [&] {
             ASSERT_TRUE(Run("actViewRoster"));
             Focus("Roster:1");
             CheckModal("Generate Roster");
             RunAction(FrameAction("actRosterCopy"));
         }},
        {"Roster editor and its windows",
         [&] {
             ASSERT_TRUE(Run("actViewRoster"));
             Focus("Roster:1");
             within["MRosterEdit"] = [&](TCustomForm* form) {
                 auto* editor = static_cast<TMRosterEdit*>(form);
                 Input::ProcessMessages();
                 fit.Check(editor, "Roster editor");
                 Shot(editor, "roster-editor");
                 // The ruler's captions stay whole at the chart's edges: no text pixels in the outer columns.
                 TWinControl* ruler = editor->rst->GetRuler();
                 std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
                 // A picture is used here because the captions are painted by the ruler and are
                 // not controls that Check could measure.
                 Input::Snapshot(ruler, shown.get());
                 // Looks at the first and the last column of pixels. Each black pixel adds an
                 // entry, so one cut caption can be reported several times.
                 for (int x : {0, shown->GetWidth() - 1})
                     for (int y = 0; y < shown->GetHeight(); ++y)
                         if (shown->GetCanvas()->GetPixels(x, y) == clBlack)
                             fit.cuts.push_back("Roster editor ruler: a caption cut at x " +
                                                std::to_string(x));
                 // The slot is selected before the slot actions run, since RunAction fails on an
                 // action that is disabled.
                 editor->rst->GetSlots()->GetItem(0)->SetSelected(true);
                 RunAction(static_cast<TAction*>(editor->rst->GetSlotAction(rsaProperties)));
                 RunAction(editor->actSlotReplace);
                 RunAction(editor->actFilePreferences);
                 // Added while another function of the same map is running. That is allowed, as
                 // inserting into a std::map leaves its other elements where they are. It has to
                 // be in place before actRosterValidate opens the window.
                 within["MRosterValidation"] = [&](TCustomForm* validationForm) {
                     auto* validation = static_cast<TMRosterValidation*>(validationForm);
                     // The check runs first, so that the rows walked below are those of its
                     // result. Focusing each in turn lets the window show that row's texts before
                     // it is measured.
                     RunAction(validation->actCheck);
                     for (int row = 0; row < validation->dbg->GetCount(); ++row) {
                         validation->dbg->GetItem(row)->SetFocused(true);
                         Input::ProcessMessages();
                         fit.Check(validation, "Validation row " + std::to_string(row));
                     }
                     Shot(validation, "validation");
                     // A print preview reaches the handler of CheckModal, which measures the
                     // prepared pages and not the preview window.
                     RunAction(validation->actPrint);
                 };
                 RunAction(editor->actRosterValidate);
                 // Changes the editor to its grid, which the check made on opening did not see.
                 RunAction(editor->actViewGrid);
                 fit.Check(editor, "Roster editor grid");
             };
             CheckModal("Roster editor");
             RunAction(FrameAction("actDataSetEdit"));
         }},
        {"File and Help windows",
         [&] {
             CheckModal("File and Help windows");
             for (const char* action : {"actFileImportExport", "actFileBackup", "actFileRestore",
                                        "actFilePreferences", "actHelpAbout"})
                 ASSERT_TRUE(Run(action)) << action;
         }},
        {"Error dialog",
         [&] {
             CheckModal("Error dialog");
             // The handler object exists just for this call. The dialog it shows is checked by the
             // function set through CheckModal.
             CreateExceptionHandler();
             Exception error("The roster was changed or deleted by another program. Nothing was saved.");
             MExceptionHandler->HandleException(window, &error);
             FreeExceptionHandler();
         }},
        {"Splash",
         [&] {
             ShowSplash();
             Input::ProcessMessages();
             // The splash does not go through the modal handler, so it is checked directly and
             // then closed by hand.
             fit.Check(MSplash, "Splash");
             MSplash->Close();
             Input::ProcessMessages();
         }},
    };
    // The C locale, and two-digit days with a 12-hour clock and its marks: the longest dates and times
    // of common locales.
    const std::pair<const char*, TFormatSettings> locales[] = {
        {"C", FormatsWith(DefaultFormatSettings().ShortDateFormat, "hh:nn", "hh:nn:ss")},
        {"long-dates", FormatsWith("dd/MM/yyyy", "hh:nn AMPM", "hh:nn:ss AMPM")}};
    for (const auto& [name, settings] : locales) {
        SCOPED_TRACE(name);
        localeName = name;
        // Set before the window is made, so that dates and times are formatted this way from the
        // start, and kept until this locale's cases are done.
        const TFormatSettingsScope formats(settings);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fit.cuts.clear();
            within.clear();
            MakeWindow(file.string());
            c.open();
            // Removed before the window is freed, so that closing it cannot run checks meant for
            // the case.
            onModal = nullptr;
            FreeWindow();
            // Compared with an empty list, not tested for emptiness, so that a failure prints each
            // text that was cut.
            EXPECT_EQ(fit.cuts, std::vector<std::string>{});
        }
    }
}
