// The roster editor's dialogs on a real roster chart and the roster data module of a real file: the slot
// dialog for one slot and for several (mixed values, refusals), Replace, and the preferences.
#include "app/data/D_Roster.h"
#include "app/ui/M_RosterEditPreferences.h"
#include "app/ui/M_RosterSlotEdit.h"
#include "app/ui/M_RosterSlotReplace.h"
#include "controls/DateTimeSpin.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/stdctrls/StdCtrls.h"
#include "resources/Resources.h"
#include "roster/RosterChart.h"
#include "tests/app/RosterFixture.h"
#include "tests/support/Screenshot.h"

#include <cmath>
#include <functional>

namespace app_test {
namespace {

// Moments in January 2024, as a day number plus a fraction of a day: Jan(2, 12) is 2 January plus
// 0.5. The tests compare such values exactly, so build expected times with this helper too.
TDateTime Jan(int day, int hour = 0, int minute = 0) {
    return EncodeDate(2024, 1, day) + EncodeTime(hour, minute, 0, 0);
}

// The names the lists show for the fixture's rows.
const char* const jones = "Jones, Bob";
// The tests pair these names with ids: Jones is resource 2 and the truck is resource 3.
const char* const truck = "Truck";

// Puts a chart on a visible form beside a roster data module on the fixture's file. Tests fill the
// chart with AddSlot, open a dialog through Drive or its wrappers, where a callback plays the
// user, and then read the slots back. The slots exist in the chart alone; AddSlot writes no row to
// the file.
class RosterDialogsTest : public RosterFileTest {
protected:
    RosterDialogsTest() {
        RegisterResources();
        // A reason that sorts before "(none)".
        RunSql(file, "INSERT INTO StandInReasonType VALUES (2, '!Urgent', NULL)");
        // Created after the extra reason is inserted, so whatever it loads from the file can
        // include that row.
        dRoster.reset(new TDRoster(nullptr));
        // The resources offered are those of roster 1's dates.
        EXPECT_TRUE(dRoster->qrySelect->Locate("TreeId", Variant("Roster:1"), {}));
        // Needs the cursor on roster 1, which the Locate above has just set.
        dRoster->RefreshRosterResources();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 900, 300);
        chart = new TRoster(form);
        chart->SetParent(form);
        chart->SetAlign(alClient);
        // The chart covers seven days, from 08:00 on 1 January to 08:00 on 8 January, and its view
        // starts two hours earlier. The slots in the tests lie inside that span.
        chart->SetDTBegin(Jan(1, 8));
        chart->SetDTEnd(Jan(8, 8));
        chart->SetDTBeginView(Jan(1, 6));
        form->Show();
        Input::ProcessMessages();
    }
    ~RosterDialogsTest() override {
        // The form owns the chart, so the chart goes with it. dRoster is a member and is released
        // after this body, so it outlives both.
        form->Free();
        Input::ProcessMessages();
    }

    TRosterSlot* AddSlot(int resource, const std::string& name, TDateTime begin, TDateTime end, int type = 1,
                         int status = 1, int reason = 0) {
        TRosterSlot* slot = chart->GetSlots()->Add();
        slot->SetDTEnd(end);
        slot->SetDTBegin(begin);
        slot->SetResource(0, name, resource);
        slot->SetResourceAllocationType(type);
        slot->SetResourceAllocationStatus(status);
        slot->SetStandInReasonType(reason);
        return slot;
    }

    // Runs an entry point whose dialog drive works on; the messages shown meanwhile go to shown. The dialog
    // closes with what its buttons set, else Cancel.
    template <typename T> bool Drive(const std::function<bool()>& run, const std::function<void(T&)>& drive) {
        // The responder is in force just while run executes, and run's own result is passed on. A
        // modal form of another type than T is cancelled without calling drive, so a test whose
        // dialog did not open sees its checks inside drive skipped; the returned bool is what
        // tells.
        TModalResponderScope scope([&](TModalRequest& request) {
            if (request.Kind == mkShowModal) {
                if (auto* dialog = dynamic_cast<T*>(request.Subject)) {
                    // Input::Key takes no target, so the dialog has to be the active window before
                    // drive sends keys.
                    Input::ActivateWindow(dialog);
                    drive(*dialog);
                }
                return static_cast<int>(mrCancel);
            }
            // Texts pile up over several Drive calls; a test that drives more than once clears
            // shown in between.
            shown.push_back(request.Text);
            return static_cast<int>(mrOk);
        });
        return run();
    }
    bool EditOne(TRosterSlot* slot, const std::function<void(TMRosterSlotEdit&)>& drive) {
        return Drive<TMRosterSlotEdit>([&] { return EditRosterSlot(form, dRoster.get(), chart, slot); },
                                       drive);
    }
    bool EditSelected(const std::function<void(TMRosterSlotEdit&)>& drive) {
        return Drive<TMRosterSlotEdit>([&] { return EditSelectedRosterSlots(form, dRoster.get(), chart); },
                                       drive);
    }
    static void ClickOk(TButton* button) { Input::Click(button, 10, 10); }
    // The user picks an item of a drop-down list by keys: focus, then Home and Down as often as needed.
    static void Choose(TComboBox* combo, const std::string& text) {
        combo->SetFocus();
        Input::ProcessMessages();
        Input::Key(VK_HOME);
        // Home goes to index 0, so an item at index 2 takes two Downs. A text that is not in the
        // list has index -1: no Down is sent and the check below fails. That ASSERT leaves just
        // this helper, and the calling test goes on.
        for (int i = 0; i < combo->GetItems()->IndexOf(text); ++i)
            Input::Key(VK_DOWN);
        ASSERT_EQ(combo->GetItems()->GetStrings(combo->GetItemIndex()), text);
    }
    static std::string Selected(const TComboBox* combo) {
        return combo->GetItemIndex() < 0 ? "<none>" : combo->GetItems()->GetStrings(combo->GetItemIndex());
    }

    std::unique_ptr<TDRoster, TObjectFree> dRoster;
    TForm* form = nullptr;
    TRoster* chart = nullptr;
    std::vector<std::string> shown;
};

TEST_F(RosterDialogsTest, OneSlotShowsItsValuesAndTakesThemOnOk) {
    // The slot crosses midnight, from 22:00 to 06:00 the next day, so the begin and end dates
    // differ and a mix-up of the two would show.
    TRosterSlot* slot = AddSlot(2, jones, Jan(2, 22), Jan(3, 6), 1, 1, 1);
    ASSERT_TRUE(EditOne(slot, [&](TMRosterSlotEdit& dialog) {
        EXPECT_EQ(dialog.GetCaption(), "Roster Slot");
        EXPECT_EQ(dialog.dtsDateBegin->GetDateTime(), Jan(2));
        // The time field holds the fraction of the day without the date: 22:00 is 22/24.
        EXPECT_EQ(dialog.dtsTimeBegin->GetDateTime(), 22.0 / 24);
        EXPECT_EQ(dialog.dtsDateEnd->GetDateTime(), Jan(3));
        EXPECT_EQ(Selected(dialog.cmbResourceRostered), jones);
        EXPECT_EQ(Selected(dialog.cmbResourceStandIn), "(none)");
        EXPECT_EQ(Selected(dialog.cmbStandInReasonType), "Sick");
        EXPECT_EQ(Selected(dialog.cmbResourceAllocationType), "Normal");
        EXPECT_EQ(Selected(dialog.cmbResourceAllocationStatus), "Confirmed");
        // Sorted: "!Urgent" comes before "(none)", and Delete still picks "(none)".
        EXPECT_EQ(dialog.cmbStandInReasonType->GetItems()->GetStrings(0), "!Urgent");
        dialog.cmbStandInReasonType->SetFocus();
        Input::Key(VK_DELETE);
        EXPECT_EQ(Selected(dialog.cmbStandInReasonType), "(none)");
        Choose(dialog.cmbResourceStandIn, truck);
        // Just the time of the end changes. OK must join it with the untouched end date, so the
        // end becomes 07:30 on 3 January.
        dialog.dtsTimeEnd->SetDateTime(EncodeTime(7, 30, 0, 0));
        ClickOk(dialog.btnOk);
    }));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(slot->GetDTEnd(), Jan(3, 7, 30));
    EXPECT_EQ(slot->GetResources()->GetItem(1)->GetId(), 3);
    EXPECT_EQ(slot->GetResources()->GetItem(1)->GetName(), truck);
    EXPECT_EQ(slot->GetStandInReasonType(), 0);
    EXPECT_EQ(slot->GetResources()->GetItem(0)->GetId(), 2);
    EXPECT_TRUE(slot->GetIsChanged());
}

// Each case takes a valid slot, from 22:00 on 2 January to 06:00 on 3 January, breaks one thing
// and presses OK. The dialog must show one message and stay open, and the slot must keep its times
// and its unchanged mark.
TEST_F(RosterDialogsTest, OkRefusesIncompleteOrReversedTimesAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        std::function<void(TMRosterSlotEdit&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"begin date cleared", [](TMRosterSlotEdit& d) { d.dtsDateBegin->SetIsNull(true); },
         "You must specify a valid date."},
        {"begin time cleared", [](TMRosterSlotEdit& d) { d.dtsTimeBegin->SetIsNull(true); },
         "You must specify a valid time."},
        {"end date cleared", [](TMRosterSlotEdit& d) { d.dtsDateEnd->SetIsNull(true); },
         "You must specify a valid date."},
        {"end time cleared", [](TMRosterSlotEdit& d) { d.dtsTimeEnd->SetIsNull(true); },
         "You must specify a valid time."},
        {"begin equals end",
         [](TMRosterSlotEdit& d) {
             // Both ends are now 22:00 on 2 January. A slot of no length is refused too, with the
             // same message as a reversed one.
             d.dtsTimeEnd->SetDateTime(EncodeTime(22, 0, 0, 0));
             d.dtsDateEnd->SetDateTime(Jan(2));
         },
         "The end date and time cannot be before the start date and time."},
        {"begin after end", [](TMRosterSlotEdit& d) { d.dtsDateBegin->SetDateTime(Jan(4)); },
         "The end date and time cannot be before the start date and time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRosterSlot* slot = AddSlot(2, jones, Jan(2, 22), Jan(3, 6));
        shown.clear();
        EXPECT_FALSE(EditOne(slot, [&](TMRosterSlotEdit& dialog) {
            c.change(dialog);
            ClickOk(dialog.btnOk);
            // A modal result still at mrNone after the click means that the dialog did not close.
            // Drive then answers Cancel, which is why EditOne returns false.
            EXPECT_EQ(dialog.GetModalResult(), mrNone);
        }));
        EXPECT_EQ(shown, (std::vector<std::string>{c.message}));
        EXPECT_EQ(slot->GetDTBegin(), Jan(2, 22));
        EXPECT_EQ(slot->GetDTEnd(), Jan(3, 6));
        EXPECT_FALSE(slot->GetIsChanged());
        // Removes the slot so that the next case starts from a chart without it.
        slot->Free();
    }
}

TEST_F(RosterDialogsTest, SeveralSlotsShowMixedValuesAndKeepThemUntilTheUserChangesThem) {
    // The three selected slots differ in begin, end date, resource and status (1, 0, 1), and agree
    // in type (1), reason (0) and the end's time of day. The dialog has to mark a field as mixed
    // by comparing these values.
    TRosterSlot* first = AddSlot(2, jones, Jan(2, 8), Jan(2, 16), 1, 1, 0);
    TRosterSlot* second = AddSlot(2, jones, Jan(3, 9), Jan(3, 16), 1, 0, 0);
    TRosterSlot* third = AddSlot(3, truck, Jan(4, 10), Jan(4, 16), 1, 1, 0);
    AddSlot(3, truck, Jan(5, 10), Jan(5, 16), 0, 0, 0); // not selected
    for (TRosterSlot* slot : {first, second, third})
        slot->SetSelected(true);
    ASSERT_TRUE(EditSelected([&](TMRosterSlotEdit& dialog) {
        EXPECT_TRUE(dialog.IsMixed(dialog.dtsDateBegin));
        // A mixed date or time is shown as null, and a mixed list below has no item selected, so
        // no slot's value passes for the common one.
        EXPECT_TRUE(dialog.dtsDateBegin->GetIsNull());
        EXPECT_TRUE(dialog.dtsTimeBegin->GetIsNull());
        // The ends share their time of day but not their day.
        EXPECT_TRUE(dialog.IsMixed(dialog.dtsTimeEnd));
        EXPECT_TRUE(dialog.IsMixed(dialog.cmbResourceRostered));
        EXPECT_EQ(Selected(dialog.cmbResourceRostered), "<none>");
        EXPECT_TRUE(dialog.IsMixed(dialog.cmbResourceAllocationStatus));
        EXPECT_FALSE(dialog.IsMixed(dialog.cmbResourceAllocationType));
        EXPECT_EQ(Selected(dialog.cmbResourceAllocationType), "Normal");
        EXPECT_FALSE(dialog.IsMixed(dialog.cmbStandInReasonType));
        // The mixed colour shows in the box.
        EXPECT_NE(Input::Pixel(dialog.cmbResourceRostered, 20, 10),
                  Input::Pixel(dialog.cmbResourceAllocationType, 20, 10));
        EXPECT_EQ(Input::Pixel(dialog.dtsDateBegin, 5, 10), dialog.MixedColor);
        // A program's choice leaves the mark; the user's choice clears it.
        dialog.cmbResourceAllocationStatus->SetItemIndex(1);
        EXPECT_TRUE(dialog.IsMixed(dialog.cmbResourceAllocationStatus));
        // Returns the list to no selection, as it was on opening. The statuses 1, 0, 1 expected
        // below show that a field still marked as mixed is not written on OK.
        dialog.cmbResourceAllocationStatus->SetItemIndex(-1);
        Choose(dialog.cmbStandInReasonType, "Sick");
        ClickOk(dialog.btnOk);
    }));
    EXPECT_TRUE(shown.empty());
    // Begin, end, resource id, status and reason. The last column alone differs from what AddSlot
    // was given: 0 became 1 for "Sick", while each slot keeps its own values in the mixed fields.
    const std::vector<std::tuple<TDateTime, TDateTime, int, int, int>> expected = {
        {Jan(2, 8), Jan(2, 16), 2, 1, 1},
        {Jan(3, 9), Jan(3, 16), 2, 0, 1},
        {Jan(4, 10), Jan(4, 16), 3, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TRosterSlot* slot = chart->GetSlots()->GetItem(i);
        EXPECT_EQ(std::tuple(slot->GetDTBegin(), slot->GetDTEnd(), slot->GetResources()->GetItem(0)->GetId(),
                             slot->GetResourceAllocationStatus(), slot->GetStandInReasonType()),
                  expected[i]);
        EXPECT_TRUE(slot->GetIsChanged());
    }
    // The unselected fourth slot had reason 0 as well, so a write that ignored the selection would
    // show here.
    EXPECT_EQ(chart->GetSlots()->GetItem(3)->GetStandInReasonType(), 0);
    EXPECT_FALSE(chart->GetSlots()->GetItem(3)->GetIsChanged());
}

TEST_F(RosterDialogsTest, SeveralSlotsRefuseABeginPastOneOfTheirEnds) {
    // The slots run from 08:00 to 12:00 and from 10:00 to 18:00. A common begin of 13:00 suits the
    // later one but lies past the end of the earlier, so the whole edit is refused. A begin of
    // 09:00 lies before both ends and is taken.
    TRosterSlot* early = AddSlot(2, jones, Jan(2, 8), Jan(2, 12));
    TRosterSlot* late = AddSlot(2, jones, Jan(2, 10), Jan(2, 18));
    early->SetSelected(true);
    late->SetSelected(true);
    // Acts for a user typing a begin. Values set by code may leave a field marked as mixed, so the
    // helper also gives both fields the plain window colour and takes them out of null before it
    // sets them.
    const auto setBegin = [](TMRosterSlotEdit& dialog, TDateTime hour) {
        for (TDateTimeSpin* spin : {dialog.dtsDateBegin, dialog.dtsTimeBegin}) {
            spin->SetColor(clWindow);
            spin->SetIsNull(false);
        }
        dialog.dtsDateBegin->SetDateTime(Jan(2));
        dialog.dtsTimeBegin->SetDateTime(hour);
    };
    EXPECT_FALSE(EditSelected([&](TMRosterSlotEdit& dialog) {
        setBegin(dialog, EncodeTime(13, 0, 0, 0));
        ClickOk(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrNone);
    }));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"The end date and time cannot be before the start date and time."}));
    // The refusal leaves the slot as it was, with no begin written.
    EXPECT_EQ(early->GetDTBegin(), Jan(2, 8));
    EXPECT_EQ(early->GetDTEnd(), Jan(2, 12));

    shown.clear();
    EXPECT_TRUE(EditSelected([&](TMRosterSlotEdit& dialog) {
        setBegin(dialog, EncodeTime(9, 0, 0, 0));
        ClickOk(dialog.btnOk);
    }));
    EXPECT_TRUE(shown.empty());
    // Both slots get the new begin and keep their own ends, 12:00 and 18:00, because the end time
    // was mixed and not touched.
    EXPECT_EQ(std::pair(early->GetDTBegin(), early->GetDTEnd()), std::pair(Jan(2, 9), Jan(2, 12)));
    EXPECT_EQ(std::pair(late->GetDTBegin(), late->GetDTEnd()), std::pair(Jan(2, 9), Jan(2, 18)));
}

TEST_F(RosterDialogsTest, CancelChangesNothingAndANewSlotRowInEditIsPostedOnOk) {
    TRosterSlot* slot = AddSlot(2, jones, Jan(2, 8), Jan(2, 16));
    EXPECT_FALSE(EditOne(slot, [](TMRosterSlotEdit& dialog) {
        dialog.dtsDateBegin->SetDateTime(Jan(1));
        Input::Click(dialog.btnCancel, 10, 10);
    }));
    EXPECT_EQ(slot->GetDTBegin(), Jan(2, 8));
    EXPECT_FALSE(slot->GetIsChanged());

    // The slot rows of roster 1, one of them being edited in the grid view.
    ASSERT_TRUE(dRoster->qrySelect->Locate("TreeId", Variant("Roster:1"), {}));
    // The roster id is a query parameter, so the query is closed, given the id and opened again to
    // hold the rows of roster 1.
    dRoster->qryRosterSlot->Close();
    dRoster->qryRosterSlot->ParamByName("idRoster")->SetAsInteger(1);
    dRoster->qryRosterSlot->Open();
    dRoster->qryRosterSlot->Edit();
    // Leaves a pending value in the row, so the data set is still in its edit state when the
    // dialog opens.
    dRoster->qryRosterSlot->FieldByName("Row")->SetAsInteger(7);
    EXPECT_TRUE(EditOne(slot, [](TMRosterSlotEdit& dialog) { ClickOk(dialog.btnOk); }));
    // Back in browse state, so OK has ended the row's edit. OK also marks the slot as changed
    // although no field in the dialog was altered, whereas the cancelled run above left it
    // unmarked.
    EXPECT_EQ(dRoster->qryRosterSlot->GetState(), dsBrowse);
    EXPECT_TRUE(slot->GetIsChanged());
}

TEST_F(RosterDialogsTest, ReplaceChangesTheCheckedGroupsOfEverySlot) {
    // The resources are 0 (none), 2 and 3, the types 1, 1 and 0, and the reasons 0, 1 and 1, so
    // each group of the dialog matches a different set of slots.
    TRosterSlot* none = AddSlot(0, "", Jan(2, 8), Jan(2, 16), 1, 1, 0);
    TRosterSlot* jonesSlot = AddSlot(2, jones, Jan(3, 8), Jan(3, 16), 1, 1, 1);
    TRosterSlot* truckSlot = AddSlot(3, truck, Jan(4, 8), Jan(4, 16), 0, 1, 1);
    ASSERT_TRUE(Drive<TMRosterSlotReplace>(
        [&] { return ReplaceRosterSlots(form, dRoster.get(), chart); },
        [&](TMRosterSlotReplace& dialog) {
            EXPECT_FALSE(dialog.cmbResourceFrom->GetEnabled());
            dialog.chkResource->SetChecked(true);
            EXPECT_TRUE(dialog.cmbResourceFrom->GetEnabled());
            // Slots without a resource get the Truck.
            dialog.cmbResourceFrom->SetFocus();
            // Delete picks "(none)" as the value to look for, which matches slots with resource id
            // 0.
            Input::Key(VK_DELETE);
            // Items are found by text because the position in a list depends on the rows in the
            // file.
            dialog.cmbResourceTo->SetItemIndex(dialog.cmbResourceTo->GetItems()->IndexOf(truck));
            // The type group holds choices but stays unchecked.
            dialog.cmbTypeFrom->SetItemIndex(1);
            dialog.cmbTypeTo->SetItemIndex(0);
            dialog.chkReason->SetChecked(true);
            dialog.cmbReasonFrom->SetItemIndex(dialog.cmbReasonFrom->GetItems()->IndexOf("Sick"));
            dialog.cmbReasonTo->SetItemIndex(dialog.cmbReasonTo->GetItems()->IndexOf("(none)"));
            Input::Click(dialog.btnReplace, 10, 10);
        }));
    EXPECT_EQ(
        std::pair(none->GetResources()->GetItem(0)->GetId(), none->GetResources()->GetItem(0)->GetName()),
        std::pair(3, std::string(truck)));
    EXPECT_EQ(jonesSlot->GetResources()->GetItem(0)->GetId(), 2);
    EXPECT_EQ(truckSlot->GetResources()->GetItem(0)->GetId(), 3);
    // The types stay 1 and 0: an unchecked group is ignored even when both of its lists hold a
    // choice.
    EXPECT_EQ(none->GetResourceAllocationType(), 1);
    EXPECT_EQ(truckSlot->GetResourceAllocationType(), 0);
    // The groups work independently. Neither of these slots matched the resource group, yet both
    // had reason 1 and now have 0.
    EXPECT_EQ(jonesSlot->GetStandInReasonType(), 0);
    EXPECT_EQ(truckSlot->GetStandInReasonType(), 0);
    EXPECT_TRUE(none->GetIsChanged());
    EXPECT_TRUE(jonesSlot->GetIsChanged());
    // The replaced slot moved to the Truck's row.
    EXPECT_EQ(none->GetRow(), truckSlot->GetRow());

    // A resource replaced by "(none)" keeps no id and shows "(none)".
    ASSERT_TRUE(Drive<TMRosterSlotReplace>(
        [&] { return ReplaceRosterSlots(form, dRoster.get(), chart); },
        [&](TMRosterSlotReplace& dialog) {
            // This is a new dialog, so the group has to be checked again.
            dialog.chkResource->SetChecked(true);
            dialog.cmbResourceFrom->SetItemIndex(dialog.cmbResourceFrom->GetItems()->IndexOf(jones));
            dialog.cmbResourceTo->SetItemIndex(dialog.cmbResourceTo->GetItems()->IndexOf("(none)"));
            Input::Click(dialog.btnReplace, 10, 10);
        }));
    EXPECT_EQ(std::pair(jonesSlot->GetResources()->GetItem(0)->GetId(),
                        jonesSlot->GetResources()->GetItem(0)->GetName()),
              std::pair(0, std::string("(none)")));

    // Made directly, not through ReplaceRosterSlots, so it has been handed neither data module nor
    // chart. ReplaceSlots must throw then.
    TMRosterSlotReplace unassigned(nullptr);
    EXPECT_THROW(unassigned.ReplaceSlots(), Exception);
}

// The combos of an unticked group look disabled from the start, as after ticking and unticking it.
TEST_F(RosterDialogsTest, ReplaceShowsTheCombosOfUntickedGroupsDisabledFromTheStart) {
    // Reads a control's pixels row by row. Two looks are equal when they have the same number of
    // pixels and the same colour at each position.
    const auto look = [](TWinControl* control) {
        std::vector<TColor> pixels;
        for (int y = 0; y < control->GetHeight(); ++y)
            for (int x = 0; x < control->GetWidth(); ++x)
                pixels.push_back(Input::Pixel(control, x, y));
        return pixels;
    };
    Drive<TMRosterSlotReplace>([&] { return ReplaceRosterSlots(form, dRoster.get(), chart); },
                               [&](TMRosterSlotReplace& dialog) {
                                   // One list from each of the three groups, taken from the "from"
                                   // side twice and from the "to" side once.
                                   for (auto [check, combo] :
                                        {std::pair{dialog.chkResource, dialog.cmbResourceFrom},
                                         std::pair{dialog.chkType, dialog.cmbTypeTo},
                                         std::pair{dialog.chkReason, dialog.cmbReasonFrom}}) {
                                       SCOPED_TRACE(combo->GetName());
                                       const std::vector<TColor> atOpen = look(combo);
                                       check->SetChecked(true);
                                       const std::vector<TColor> ticked = look(combo);
                                       check->SetChecked(false);
                                       // Shows that ticking changes the picture at all; without
                                       // it, the comparison below would also pass if the lists
                                       // looked the same in both states.
                                       EXPECT_NE(ticked, atOpen);
                                       EXPECT_EQ(look(combo), atOpen);
                                   }
                                   Input::Click(dialog.btnCancel, 10, 10);
                               });
}

// Snap minutes are tried at the upper limit (1440 taken, 1441 refused), below the range (0 and -5)
// and as text that is no number ("x" and empty). A length of one minute is taken and zero is
// refused.
TEST_F(RosterDialogsTest, PreferencesTakeOnlyWholeSnapMinutesAndALengthOfAMinuteOrMore) {
    const char* const snapRefused = "Snap times to must be a whole number of minutes from 1 to 1440.";
    const char* const lengthRefused = "The default slot length must be at least 0:01.";
    struct Case {
        const char* snap;
        int lengthMinutes;
        const char* message; // nullptr: taken
    };
    for (const Case& c :
         {Case{"7", 30, nullptr}, Case{"1440", 1, nullptr}, Case{"0", 30, snapRefused},
          Case{"-5", 30, snapRefused}, Case{"1441", 30, snapRefused}, Case{"x", 30, snapRefused},
          Case{"", 30, snapRefused}, Case{"15", 0, lengthRefused}}) {
        SCOPED_TRACE(c.snap);
        // Reset for each case, because a case that is taken changes the chart and the data module.
        // The length of 1/3 day is 8 hours.
        chart->SetMinutesSnapTo(5);
        chart->SetDefaultSlotLength(1.0 / 3);
        chart->SetDisplay2(diStandIn);
        dRoster->DefaultSlotLength = 1.0 / 3;
        shown.clear();
        const bool ok = Drive<TMRosterEditPreferences>(
            [&] { return EditRosterPreferences(form, dRoster.get(), chart); },
            [&](TMRosterEditPreferences& dialog) {
                EXPECT_EQ(dialog.cmbMinutesSnapTo->GetText(), "5");
                EXPECT_EQ(dialog.cmbDisplay1->GetItemIndex(), diTimes);
                EXPECT_EQ(dialog.cmbDisplay2->GetItemIndex(), diStandIn);
                dialog.cmbMinutesSnapTo->SetText(c.snap);
                // A valid change made along with the tested one. When the dialog refuses the other
                // value, this one must not reach the chart either.
                dialog.cmbDisplay2->SetItemIndex(diDuration);
                // Lengths are fractions of a day: 30 minutes is 30/1440, about 0.0208.
                dialog.dtsDefaultSlotLength->SetDateTime(c.lengthMinutes / double(MinsPerDay));
                ClickOk(dialog.btnOk);
            });
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(shown, (std::vector<std::string>{c.message}));
            EXPECT_EQ(chart->GetMinutesSnapTo(), 5);
            EXPECT_EQ(chart->GetDisplay2(), diStandIn);
            EXPECT_EQ(dRoster->DefaultSlotLength, 1.0 / 3);
        } else {
            EXPECT_EQ(chart->GetMinutesSnapTo(), std::stoi(c.snap));
            EXPECT_EQ(chart->GetDisplay2(), diDuration);
            // The tolerance of 1e-9 day is less than a tenth of a millisecond; it allows for
            // rounding on the way through the time field.
            EXPECT_NEAR(chart->GetDefaultSlotLength(), c.lengthMinutes / double(MinsPerDay), 1e-9);
            // Compared exactly, since the chart and the data module have to hold the same length.
            EXPECT_EQ(dRoster->DefaultSlotLength, chart->GetDefaultSlotLength());
        }
    }
}

TEST_F(RosterDialogsTest, StoredPreferencesOutsideTheRangesFallBackToTheDefaults) {
    struct Case {
        int snap;
        double length;
        int keptSnap;
        double keptLength;
    };
    // The two preferences are judged separately: 1440 with length -1 keeps the 1440 and resets
    // just the length to 1/3 day, or 8 hours. The snap falls back to 5 minutes. NaN is in the list
    // because comparisons such as < and > are false for it, so a check written as "too small or
    // too large" would let it through.
    for (const Case& c : {Case{7, 0.5 / 24, 7, 0.5 / 24}, Case{0, 0, 5, 1.0 / 3}, Case{1441, 1.5, 5, 1.0 / 3},
                          Case{1440, -1, 1440, 1.0 / 3}, Case{60, std::nan(""), 60, 1.0 / 3}}) {
        SCOPED_TRACE(c.snap);
        chart->SetMinutesSnapTo(c.snap);
        chart->SetDefaultSlotLength(c.length);
        KeepRosterPreferencesInRange(chart);
        EXPECT_EQ(chart->GetMinutesSnapTo(), c.keptSnap);
        EXPECT_EQ(chart->GetDefaultSlotLength(), c.keptLength);
    }
}

// Pictures of the three dialogs as the editor shows them, for a person to look at.
TEST_F(RosterDialogsTest, Screenshots) {
    // The two slots differ in day, resource, status and reason but share type and times of day, so
    // the picture of both shows mixed and plain fields side by side.
    TRosterSlot* first = AddSlot(2, jones, Jan(2, 8), Jan(2, 16), 1, 1, 0);
    TRosterSlot* second = AddSlot(3, truck, Jan(3, 8), Jan(3, 16), 1, 0, 1);
    // Each picture shows the dialog's face and, within its bounds, the text of each label (in
    // its colour, or grey where it is disabled): pixels other than the face under it.
    const auto save = [](TWinControl* dialog, const char* name) {
        SCOPED_TRACE(name);
        Input::ProcessMessages();
        const tavrolink::test::SavedScreenshot shown(
            tavrolink::test::SaveScreenshot(dialog, TAVROLINK_SCREENSHOTS, name));
        EXPECT_EQ(shown.Pixel(1, 1), ColorToRGB(dialog->GetColor()));
        int labels = 0;
        for (int i = 0; i < dialog->GetComponentCount(); ++i) {
            auto* label = dynamic_cast<TLabel*>(dialog->GetComponents(i));
            // Hidden and empty labels draw no text, so the pixel check would fail for them.
            if (!label || !label->GetVisible() || label->GetCaption().empty()) continue;
            SCOPED_TRACE(label->GetName());
            // A label may sit in a nested parent, so its position goes through screen coordinates
            // to become relative to the dialog, as the picture is.
            const TPoint topLeft = label->ClientToScreen(Point(0, 0));
            const TPoint origin = dialog->ClientToScreen(Point(0, 0));
            const TRect bounds =
                Bounds(topLeft.X - origin.X, topLeft.Y - origin.Y, label->GetWidth(), label->GetHeight());
            // More than three pixels in the label's bounds must differ from its parent's colour,
            // which is the face behind the text.
            EXPECT_GT(shown.Count(bounds, ColorToRGB(label->GetParent()->GetColor()), true), 3);
            ++labels;
        }
        // Keeps the check from passing when the loop found no label to look at.
        EXPECT_GT(labels, 0);
    };
    // The callbacks from here on take a picture and press no button, so Drive cancels each dialog
    // and the slots stay the same for the next picture.
    EditOne(first, [&](TMRosterSlotEdit& dialog) { save(&dialog, "roster-slot-single"); });
    first->SetSelected(true);
    second->SetSelected(true);
    EditSelected([&](TMRosterSlotEdit& dialog) { save(&dialog, "roster-slot-mixed"); });
    Drive<TMRosterSlotReplace>([&] { return ReplaceRosterSlots(form, dRoster.get(), chart); },
                               [&](TMRosterSlotReplace& dialog) {
                                   dialog.chkResource->SetChecked(true);
                                   dialog.cmbResourceFrom->SetItemIndex(1);
                                   save(&dialog, "roster-slot-replace");
                               });
    Drive<TMRosterEditPreferences>(
        [&] { return EditRosterPreferences(form, dRoster.get(), chart); },
        [&](TMRosterEditPreferences& dialog) { save(&dialog, "roster-edit-preferences"); });
}

} // namespace
} // namespace app_test
