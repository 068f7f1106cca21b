// The roster chart's slot actions, their popup menu and shortcuts, and the clipboard text in which
// slots travel ("RosterSlots", then nine lines per slot). Pasting reads the whole text before it
// adds anything, and takes from it only ids the chart or the application knows, so bad text loses
// nothing.
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "roster/RosterChart.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

const std::string clipboardHeader = "RosterSlots";

struct ActionText {
    const char* Caption;
    const char* Hint;
};

// Entry i belongs to the action whose enum value is i, because CreateActions uses one index for
// both. A reordered enum needs the same reordering here, and a missing entry would leave null
// texts at the end.
constexpr ActionText actionTexts[RosterSlotActionCount] = {
    {"&Properties", "Edit the selected slot(s)"},
    {"&New", "Create a new slot"},
    {"&Cut", "Cut the selected slot(s)"},
    {"&Copy", "Copy the selected slot(s)"},
    {"&Paste", "Paste the slot(s) on the clipboard"},
    {"&Delete", "Delete the selected slot(s)"},
    {"Align &All", "Make all selected slot begin and end times the same"},
    {"Align &Begin", "Make all selected slot begin times the same"},
    {"Align &Duration", "Make all selected slot durations the same"},
    {"Align &End", "Make all selected slot end times the same"},
    {"&Select All", "Select all slots"},
    {"&Deselect All", "Deselect all slots"},
};

// The popup menu's items; -1 is a separator.
constexpr int popupItems[] = {rsaProperties,    rsaNew,      -1, rsaCut,       rsaCopy,
                              rsaPaste,         rsaDelete,   -1, rsaAlignAll,  rsaAlignBegin,
                              rsaAlignDuration, rsaAlignEnd, -1, rsaSelectAll, rsaDeselectAll};

struct FocusShortCut {
    TRosterSlotAction Action;
    TShortCut Key;
};

// EnableShortCuts and DisableShortCuts both walk this table, so a key added here is set and
// cleared together. Ctrl+A and Ctrl+D are set in CreateActions instead, and those two methods
// leave them alone.
const FocusShortCut focusShortCuts[] = {
    {rsaProperties, ShortCut(VK_F2, {})}, {rsaNew, ShortCut(VK_INSERT, {})},
    {rsaCut, ShortCut('X', {ssCtrl})},    {rsaCopy, ShortCut('C', {ssCtrl})},
    {rsaPaste, ShortCut('V', {ssCtrl})},  {rsaDelete, ShortCut(VK_DELETE, {ssCtrl})},
};

// One slot as read from clipboard text; a field is there when its lines were.
struct SlotText {
    // An empty optional means "leave the slot's value as it is" to ApplySlotText, which differs
    // from an id of 0, which clears it.
    std::optional<TDateTime> Begin, End;
    std::optional<std::pair<int, std::string>> Rostered, Alternate;
    std::optional<int> Status, Type, Reason;
};

// Reads in the line order that WriteToStrings produces; the two must change together. It touches
// no slot, so a conversion that raises here leaves the chart as it was. Each call consumes at
// least one line while any remain, which is what ends the loop in PasteSlots.
SlotText ParseSlotText(const TStrings* list, int& position) {
    const int count = list->GetCount();
    auto remaining = [&] { return count - position; };
    auto next = [&] { return list->GetStrings(position++); };
    SlotText text;
    if (remaining() > 0) text.Begin = StrToDateTime(next());
    if (remaining() > 0) text.End = StrToDateTime(next());
    if (remaining() >= 2) {
        // The id gets its own statement because the order in which function arguments are
        // evaluated is not fixed: with both next() calls inside make_pair, the name line could be
        // taken for the id.
        const int id = StrToInt(next());
        text.Rostered = std::make_pair(id, next());
    }
    if (remaining() > 0) text.Status = StrToInt(next());
    if (remaining() > 0) text.Type = StrToInt(next());
    if (remaining() >= 2) {
        const int id = StrToInt(next());
        text.Alternate = std::make_pair(id, next());
    }
    if (remaining() > 0) text.Reason = StrToInt(next());
    return text;
}

// An id of a display list, or none when the list does not hold it.
int KnownListId(const TStringList* list, int id) {
    // Example: with ids 1, 2 and 4 in the list, 4 stays 4 and 3 becomes 0. An id of 0 gives 0
    // either way.
    return list->IndexOfObject(IdToObject(id)) >= 0 ? id : 0;
}

// The resources the chart knows: its rows and the resources of its slots, by id.
std::map<int, std::string> KnownResources(const TRosterModel& chart) {
    std::map<int, std::string> known;
    // Rows go in first, and emplace keeps an existing entry, so a row's name wins over a differing
    // name that some slot carries for the same id.
    const TStringList* rows = chart.GetResourceRows();
    for (int row = 0; row < rows->GetCount(); ++row)
        known.emplace(ObjectToId(rows->GetObjects(row)), rows->GetStrings(row));
    // Slots are searched as well because an alternate resource gets no row of its own from
    // SetResource; it may be known only through the slot that uses it.
    TRosterSlots* slots = chart.GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterResources* resources = slots->GetItem(i)->GetResources();
        for (int r = 0; r < resources->GetCount(); ++r)
            known.emplace(resources->GetItem(r)->GetId(), resources->GetItem(r)->GetName());
    }
    // Id 0 stands for no resource. Setting it last, by assignment, makes it known with an empty
    // name whatever the loops found, so a slot without a resource never counts as unknown when
    // pasted.
    known[0] = "";
    return known;
}

// Goes through the slot's setters, so their rules for times and rows apply to text as well. Names
// come from the resources map, not from the text: a pasted name that differs from the known one is
// dropped, and an id outside the map clears the resource.
void ApplySlotText(TRosterSlot* slot, const SlotText& text, const std::map<int, std::string>& resources) {
    TRosterModel* chart = slot->GetChart();
    auto setResource = [&](int index, int id) {
        const auto known = resources.find(id);
        if (known == resources.end())
            slot->SetResource(index, "", 0);
        else
            slot->SetResource(index, known->second, id);
    };
    if (text.Begin) slot->SetDTBegin(*text.Begin);
    if (text.End) slot->SetDTEnd(*text.End);
    if (text.Rostered) setResource(0, text.Rostered->first);
    if (text.Status) slot->SetResourceAllocationStatus(KnownListId(chart->GetSlotStatus(), *text.Status));
    if (text.Type) slot->SetResourceAllocationType(KnownListId(chart->GetSlotType(), *text.Type));
    if (text.Alternate) setResource(1, text.Alternate->first);
    if (text.Reason) slot->SetStandInReasonType(KnownListId(chart->GetSlotReason(), *text.Reason));
    // Selects the slot in every case. PasteSlots relies on this, after its DeselectAll, to leave
    // just the pasted slots selected.
    slot->SetSelected(true);
}

} // namespace

// ---- Clipboard lines of a slot ----

void TRosterSlot::WriteToStrings(TStrings* list) const {
    // The order is the one ParseSlotText expects. An empty name still adds its line, so a slot
    // takes nine lines whatever it holds.
    list->Add(DateTimeToStr(dtBegin_));
    list->Add(DateTimeToStr(dtEnd_));
    list->Add(IntToStr(resources_->GetItem(0)->GetId()));
    list->Add(resources_->GetItem(0)->GetName());
    list->Add(IntToStr(resourceAllocationStatus_));
    list->Add(IntToStr(resourceAllocationType_));
    list->Add(IntToStr(resources_->GetItem(1)->GetId()));
    list->Add(resources_->GetItem(1)->GetName());
    list->Add(IntToStr(standInReasonType_));
}

void TRosterSlot::ReadFromStrings(const TStrings* list, int& position) {
    // Parsing advances a copy, so the caller's position moves only once the text has been read and
    // applied; if a line raises, it still points at the start of this slot.
    int next = position;
    const SlotText text = ParseSlotText(list, next);
    ApplySlotText(this, text, KnownResources(*chart_));
    position = next;
}

// ---- Actions and the popup menu ----

void TRoster::CreateActions() {
    actionList_ = new TActionList(this);
    for (int i = 0; i < RosterSlotActionCount; ++i) {
        const auto kind = static_cast<TRosterSlotAction>(i);
        auto* action = new TAction(this);
        action->SetActionList(actionList_);
        action->SetCaption(actionTexts[i].Caption);
        action->SetHint(actionTexts[i].Hint);
        // kind is captured by value because it belongs to one pass of the loop, while the handler
        // runs long after the loop has ended.
        action->OnExecute = [this, kind](TObject*) { RunSlotAction(kind); };
        action->OnUpdate = [this, kind](TObject*) { UpdateActionStates(kind); };
        actions_[i] = action;
    }
    actions_[rsaSelectAll]->SetShortCut(ShortCut('A', {ssCtrl}));
    actions_[rsaDeselectAll]->SetShortCut(ShortCut('D', {ssCtrl}));

    popupMenu_ = new TPopupMenu(this);
    for (int entry : popupItems) {
        auto* item = new TMenuItem(popupMenu_);
        if (entry < 0)
            item->SetCaption("-");
        else
            item->SetAction(actions_[entry]);
        popupMenu_->GetItems()->Add(item);
    }
    // The chart's own popup menu: the application appends its items, and the menu's shortcuts
    // reach the actions while the chart has the focus.
    SetPopupMenu(popupMenu_);
}

void TRoster::EnableShortCuts() {
    for (const FocusShortCut& shortCut : focusShortCuts)
        actions_[shortCut.Action]->SetShortCut(shortCut.Key);
}

void TRoster::DisableShortCuts() {
    for (const FocusShortCut& shortCut : focusShortCuts)
        actions_[shortCut.Action]->SetShortCut(scNone);
}

int TRoster::SelectedCount() const {
    int count = 0;
    TRosterSlots* slots = GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i)
        if (slots->GetItem(i)->GetSelected()) ++count;
    return count;
}

// Sets the state of one action, from its own OnUpdate. SelectedCount walks all slots, so the
// visibility test stands first and spares the walk when the chart is not showing.
void TRoster::UpdateActionStates(TRosterSlotAction action) {
    const bool showing = IsShowing();
    bool enabled = false;
    switch (action) {
    case rsaNew:
        enabled = showing;
        break;
    case rsaPaste:
        enabled = showing && CanPaste();
        break;
    case rsaProperties:
    case rsaCut:
    case rsaCopy:
    case rsaDelete:
        enabled = showing && SelectedCount() >= 1;
        break;
    case rsaAlignAll:
    case rsaAlignBegin:
    case rsaAlignDuration:
    case rsaAlignEnd:
        // Aligning needs a reference and at least one other slot, hence two.
        enabled = showing && SelectedCount() >= 2;
        break;
    case rsaSelectAll:
        enabled = GetVisible() && GetSlots()->GetCount() >= 1;
        break;
    case rsaDeselectAll:
        enabled = GetVisible() && SelectedCount() >= 1;
        break;
    }
    actions_[action]->SetEnabled(enabled);
}

void TRoster::RunSlotAction(TRosterSlotAction action) {
    switch (action) {
    case rsaProperties:
        // The handler gets nullptr rather than one slot, as the action concerns the whole
        // selection. Without a handler nothing happens.
        if (OnEditSelectedSlots) DoEditSelectedSlots(nullptr);
        break;
    case rsaNew:
        NewSlot();
        break;
    case rsaCut:
        CopySelectedSlots(true);
        break;
    case rsaCopy:
        CopySelectedSlots(false);
        break;
    case rsaPaste:
        PasteSlots();
        break;
    case rsaDelete:
        DeleteSelectedSlots(true);
        break;
    case rsaAlignAll:
        // The argument is a bit mask: 1 aligns the begin, 2 the duration, 4 the end. Here 3 is
        // begin plus duration, which also makes the ends equal.
        AlignSelectedSlots(3);
        break;
    case rsaAlignBegin:
        AlignSelectedSlots(1);
        break;
    case rsaAlignDuration:
        AlignSelectedSlots(2);
        break;
    case rsaAlignEnd:
        AlignSelectedSlots(4);
        break;
    case rsaSelectAll:
        SelectAll();
        break;
    case rsaDeselectAll:
        DeselectAll();
        break;
    }
}

// ---- What the actions do ----

void TRoster::CopySelectedSlots(bool cut) {
    std::unique_ptr<TStringList, TObjectFree> lines(new TStringList);
    lines->Add(clipboardHeader);
    TRosterSlots* slots = GetSlots();
    // Writes the highest index first; PasteSlots adds slots in the order of the text, so the last
    // selected slot is also the first one added.
    for (int i = slots->GetCount() - 1; i >= 0; --i)
        if (slots->GetItem(i)->GetSelected()) slots->GetItem(i)->WriteToStrings(lines.get());
    // The clipboard is filled before the question that a cut asks, so answering No or Cancel keeps
    // the slots and still leaves their copy on the clipboard.
    Clipboard()->SetAsText(lines->GetText());
    if (cut) DeleteSelectedSlots(true);
}

namespace {

// The clipboard's text when it holds slots, else "".
std::string ClipboardSlotText() {
    if (!Clipboard()->HasFormat(CF_TEXT)) return std::string();
    std::string text = Clipboard()->GetAsText();
    // The text must begin with the header's 11 characters and go on after them. Nothing further is
    // checked, so CanPaste can be true for text that ParseSlotText then refuses by raising.
    const bool slots =
        text.size() > clipboardHeader.size() && text.compare(0, clipboardHeader.size(), clipboardHeader) == 0;
    return slots ? text : std::string();
}

} // namespace

bool TRoster::CanPaste() const {
    // Asked on every idle turn: another program's text is read again only after the clipboard
    // changed, not on every turn. The answer depends on the clipboard alone.
    static DWORD sequence = 0;
    static bool canPaste = false;
    if (const DWORD now = GetClipboardSequenceNumber(); now != sequence) {
        canPaste = !ClipboardSlotText().empty();
        // Stored after the read, so a read that raises is tried again on the next call. The number
        // itself was taken before the read, so a change in between shows up as a new number next
        // time.
        sequence = now;
    }
    return canPaste;
}

void TRoster::PasteSlots() {
    const std::string text = ClipboardSlotText();
    if (text.empty()) return;
    std::unique_ptr<TStringList, TObjectFree> lines(new TStringList);
    lines->SetText(text);
    // Every slot is read before any is added: text that does not read raises and adds nothing.
    std::vector<SlotText> texts;
    // Starts after the header line. Two full slots make 19 lines: they are read from positions 1
    // and 10, and the loop ends at 19.
    for (int position = 1; position < lines->GetCount();)
        texts.push_back(ParseSlotText(lines.get(), position));
    std::map<int, std::string> resources = KnownResources(*this);
    if (OnLookupResource) {
        // Resources the chart has no row for yet get one, as a drop gives them; ids the application
        // does not know refuse the whole paste.
        std::set<int> unknown;
        for (const SlotText& text : texts)
            for (const auto& resource : {text.Rostered, text.Alternate}) {
                // Skips absent resources and known ids. A name found below joins the map, so later
                // slots with that id do not ask the application again.
                if (!resource || resources.count(resource->first)) continue;
                std::string name;
                if (OnLookupResource(resource->first, name))
                    resources[resource->first] = name;
                else
                    unknown.insert(resource->first);
            }
        // Raised before DeselectAll, so a refused paste keeps the selection too. The set sorts the
        // ids and drops repeats: 7, 3, 7 is reported as "3, 7".
        if (!unknown.empty()) {
            std::string ids;
            for (int id : unknown)
                ids += (ids.empty() ? "" : ", ") + IntToStr(id);
            throw Exception("The slots use resources that are not in this database (" + ids +
                            "): nothing was pasted.");
        }
    }
    DeselectAll();
    TScreenCursor hourGlass;
    std::vector<TRosterSlot*> added;
    {
        // The inner scope releases the lock before MakeVisible runs, so the shapes of all pasted
        // slots are placed once and are in place when the chart scrolls.
        TRosterUpdateLock lock(*this);
        for (const SlotText& text : texts) {
            TRosterSlot* slot = GetSlots()->Add();
            ApplySlotText(slot, text, resources);
            slot->SetIsChanged(true);
            added.push_back(slot);
        }
    }
    if (!added.empty()) added.back()->MakeVisible();
}

void TRoster::DeleteSelectedSlots(bool confirm) {
    if (confirm && MessageDlg("Are you sure you want to delete the selected slots ?", mtConfirmation,
                              mbYesNoCancel, 0) != mrYes)
        return;
    TRosterSlots* slots = GetSlots();
    // Runs downwards so that freeing slot i does not shift the slots still to be visited.
    for (int i = slots->GetCount() - 1; i >= 0; --i) {
        if (i >= slots->GetCount()) continue; // a handler freed slots itself
        TRosterSlot* slot = slots->GetItem(i);
        if (!slot->GetSelected()) continue;
        // The BeforeSlotDelete handler may free this very slot; the watch tells whether the
        // pointer can still be used after the call.
        TRosterSlotWatch watch(this, slot);
        DoBeforeSlotDelete(slot);
        if (!watch.Alive()) continue;
        // Takes the slot out of ChangeCount before it goes, so a deleted slot does not count as a
        // pending change.
        slot->SetIsChanged(false);
        slot->Free();
    }
    UpdateShapes({rsdValid}, true);
}

void TRoster::AlignSelectedSlots(int flags) {
    TRosterUpdateLock lock(*this);
    TRosterSlots* slots = GetSlots();
    // A reference already held in alignSlot_ is used as it is; otherwise the selected slot with
    // the lowest index becomes the reference and is remembered.
    TRosterSlot* reference = alignSlot_;
    for (int i = 0; !reference && i < slots->GetCount(); ++i)
        if (slots->GetItem(i)->GetSelected()) reference = slots->GetItem(i);
    if (!reference) return;
    alignSlot_ = reference;
    const TDateTime referenceBegin = reference->GetDTBegin();
    const TDateTime referenceEnd = reference->GetDTEnd();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterSlot* slot = slots->GetItem(i);
        if (slot == reference || !slot->GetSelected()) continue;
        // Taken before any setter runs, since moving one end would change the difference. For
        // flags 3, a reference of 9:00 to 17:00 and a slot of 8:00 to 12:00: the begin step gives
        // 9:00 to 13:00, then the duration step gives 9:00 to 17:00.
        const TDateTime duration = slot->GetDTEnd() - slot->GetDTBegin();
        if (flags & 1) {
            slot->SetDTBegin(referenceBegin);
            // Counts from the begin the slot actually stored, which the setter may have adjusted,
            // not from the value passed in.
            slot->SetDTEnd(slot->GetDTBegin() + duration);
            slot->SetIsChanged(true);
        }
        if (flags & 4) {
            slot->SetDTEnd(referenceEnd);
            // The mirror of the begin step: a slot of 8:00 to 12:00 aligned to an end of 17:00
            // becomes 13:00 to 17:00.
            slot->SetDTBegin(slot->GetDTEnd() - duration);
            slot->SetIsChanged(true);
        }
        if (flags & 2) {
            slot->SetDTEnd(slot->GetDTBegin() + (referenceEnd - referenceBegin));
            slot->SetIsChanged(true);
        }
    }
}

void TRoster::NewSlot() {
    TRosterSlot* slot = GetSlots()->Add();
    // A new slot has row -1; giving it the empty resource with id 0 places it in row 0.
    slot->SetResource(0, "", 0);
    slot->SetDTBegin(GetDTBegin());
    // With the default length of a third of a day, a roster that begins at 8:00 gives a slot until
    // 16:00.
    slot->SetDTEnd(GetDTBegin() + GetDefaultSlotLength());
    // The application may discard the slot in its handler.
    TRosterSlotWatch watch(this, slot);
    DoSlotNew(slot);
    if (watch.Alive()) slot->MakeVisible();
}
