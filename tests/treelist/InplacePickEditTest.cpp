// The pick list editor on a container: completion while typing, the list following the text,
// choosing with keys and with the mouse, Esc keeping the completed text, read-only editors, the
// list box's own search, double-click cycling and a list of 100,000 items.
#include "treelist/InplacePickEdit.h"

#include "EditorFixture.h"
#include "platform/classes/StringList.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A list of texts that is no string list: an owner may give the editor any list.
class TPlainStrings : public TStrings {
    TL_CLASS(TPlainStrings, TStrings)
    TPlainStrings() = default;

    int GetCount() const override { return static_cast<int>(texts_.size()); }
    std::string GetStrings(int index) const override { return texts_.at(static_cast<size_t>(index)); }
    void Insert(int index, const std::string& text) override { texts_.insert(texts_.begin() + index, text); }
    void Delete(int index) override { texts_.erase(texts_.begin() + index); }
    void Clear() override { texts_.clear(); }

private:
    std::vector<std::string> texts_;
};

class TTestPickEdit : public TqmInplacePickEdit {
    TL_CLASS(TTestPickEdit, TqmInplacePickEdit)
    explicit TTestPickEdit(TComponent* owner) : TqmInplacePickEdit(owner), Items(new TStringList) {
        Items->SetText("Apple\nbanana\nBerry\n");
    }

    std::unique_ptr<TStrings, TObjectFree> Items;
    bool ReadOnly = false;
    bool Cycles = false;
    std::vector<std::string> ItemValues;
    std::vector<std::pair<std::string, bool>> CloseUps;

    TStrings* GetItems() override { return Items.get(); }
    bool GetReadOnly() override { return ReadOnly; }
    bool GetDblClickCycles() override { return Cycles; }
    void SetItemValue(const std::string& value) override { ItemValues.push_back(value); }
    void DoCloseUp(std::string& value, bool& accept) override { CloseUps.emplace_back(value, accept); }
};

class PickEditTest : public EditorTest<TTestPickEdit> {
protected:
    TPopupListbox* List() { return editor->GetListBox(); }
    bool ListShows() { return List()->HandleAllocated() && IsWindowVisible(List()->GetHandle()); }
};

} // namespace

TEST_F(PickEditTest, TypingCompletesToTheFirstItemInCaseInsensitiveOrder) {
    Open();
    struct Step {
        const char* typed;
        const char* text;
        const char* selected;
        int listIndex;
    };
    const Step steps[] = {
        {"b", "banana", "anana", 1},
        {"e", "Berry", "rry", 2}, // "be": the selected rest gave way to the new letter
        {"z", "Bez", "", -1},     // no item begins with "Bez": typed over the selection
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        Input::Type(step.typed);
        EXPECT_EQ(editor->GetText(), step.text);
        EXPECT_EQ(editor->GetSelText(), step.selected);
        // The list opened at the first key and follows the text.
        ASSERT_TRUE(ListShows());
        EXPECT_EQ(List()->GetItemIndex(), step.listIndex);
    }
    EXPECT_EQ(editor->ItemValues, (std::vector<std::string>{"banana", "Berry"}));
    EXPECT_TRUE(container->KeysDown.empty());
}

TEST_F(PickEditTest, FindItemTable) {
    editor->Items->SetText("delta\nAlpha\nalpine\nBeta\n\xC3\xA9t\xC3\xA9\n");
    const std::pair<const char*, int> cases[] = {
        {"a", 1},        {"ALP", 1}, {"alpi", 2}, {"b", 3},       {"d", 0},
        {"\xC3\xA9", 4}, {"c", -1},  {"", -1},    {"deltas", -1},
    };
    for (const auto& [prefix, position] : cases) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(editor->FindItem(prefix), position);
    }
    editor->Items->Clear();
    EXPECT_EQ(editor->FindItem("a"), -1);
}

TEST_F(PickEditTest, EscKeepsTheCompletedTextEnterTakesTheListsChoice) {
    Open();
    Input::Type("b");
    ASSERT_TRUE(ListShows());
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(editor->GetText(), "banana");
    EXPECT_FALSE(editor->IsSearching());
    ASSERT_EQ(editor->CloseUps.size(), 1u);
    EXPECT_FALSE(editor->CloseUps[0].second);

    // Arrows move in the open list, Enter takes its item; the grid sees none of it.
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    EXPECT_EQ(List()->GetItemIndex(), 1);
    Input::Key(VK_DOWN);
    EXPECT_EQ(List()->GetItemIndex(), 2);
    EXPECT_EQ(editor->GetText(), "banana");
    Input::Key(VK_RETURN);
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(editor->GetText(), "Berry");
    EXPECT_EQ(editor->ItemValues.back(), "Berry");
    EXPECT_TRUE(editor->GetModified());
    EXPECT_TRUE(container->KeysDown.empty());
}

TEST_F(PickEditTest, MouseReleaseOnAnItemChoosesIt) {
    container->EditingText = "Apple";
    Open();
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    EXPECT_EQ(List()->GetItemIndex(), 0);
    // The list lies below the editor, at least as wide as it.
    EXPECT_EQ(List()->GetTop(), editor->ClientToScreen(Point(0, editor->GetHeight())).Y);
    EXPECT_GE(List()->GetWidth(), editor->GetWidth());
    const TRect berry = List()->ItemRect(2);
    Input::Click(List(), berry.Left + 5, (berry.Top + berry.Bottom) / 2);
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(editor->GetText(), "Berry");
    // The editor kept the focus throughout.
    EXPECT_EQ(GetFocus(), editor->GetHandle());
}

TEST_F(PickEditTest, OnAModalFormTheListTakesAClickToo) {
    form->Hide();
    container->EditingText = "Apple";
    TModalResponderScope responder([&](TModalRequest&) {
        Open();
        Input::Key(VK_F4);
        const TRect banana = List()->ItemRect(1);
        Input::Click(List(), banana.Left + 5, (banana.Top + banana.Bottom) / 2);
        return int(mrOk);
    });
    form->ShowModal();
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(editor->GetText(), "banana");
}

TEST_F(PickEditTest, ReadOnlyEditorTakesNoCharacterAndDoesNotDropDown) {
    container->EditingText = "Apple";
    editor->ReadOnly = true;
    Open();
    Input::Type("b");
    Input::Key(VK_F4);
    EXPECT_EQ(editor->GetText(), "Apple");
    EXPECT_FALSE(ListShows());
    EXPECT_TRUE(editor->ItemValues.empty());
}

TEST_F(PickEditTest, ListSearchForgetsAfterTwoSecondsOfSilence) {
    Open();
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    const auto type = [&](char key) { List()->Perform(WM_CHAR, static_cast<WPARAM>(key), 0); };
    type('b');
    type('e');
    EXPECT_EQ(List()->GetSearchString(), "be");
    EXPECT_EQ(List()->GetItemIndex(), 2);
    clock.Advance(2000);
    type('a');
    EXPECT_EQ(List()->GetSearchString(), "bea"); // not yet silent long enough
    clock.Advance(2001);
    type('a');
    EXPECT_EQ(List()->GetSearchString(), "a");
    EXPECT_EQ(List()->GetItemIndex(), 0);
}

TEST_F(PickEditTest, DoubleClickCyclesThroughTheItems) {
    container->EditingText = "Berry";
    editor->Cycles = true;
    Open();
    Input::DoubleClick(editor, 5, 5);
    EXPECT_EQ(editor->GetText(), "Apple"); // wraps to the first
    EXPECT_EQ(editor->ItemValues.back(), "Apple");
    editor->Cycles = false;
    Input::DoubleClick(editor, 5, 5);
    EXPECT_EQ(editor->GetText(), "Apple");
}

// The list and its order are kept between openings: a change of the items (the same count, one text
// changed in place) shows at the next drop-down, in the list, the chosen item and the completion.
TEST_F(PickEditTest, ItemsChangedBetweenOpeningsShowAtTheNextDropDown) {
    container->EditingText = "Berry";
    Open();
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    EXPECT_EQ(List()->GetItemIndex(), 2);
    Input::Key(VK_ESCAPE);
    editor->Items->SetStrings(2, "Cherry");
    editor->Items->SetStrings(0, "BERRY");
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    ASSERT_EQ(List()->GetCount(), 3);
    EXPECT_EQ(List()->GetItemText(0) + "," + List()->GetItemText(1) + "," + List()->GetItemText(2),
              "BERRY,banana,Cherry");
    EXPECT_EQ(List()->GetItemIndex(), 0); // "Berry" is "BERRY" but for case
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->FindItem("ch"), 2);
}

TEST_F(PickEditTest, HundredThousandItemsStayUsable) {
    editor->Items->BeginUpdate();
    editor->Items->Clear();
    for (int i = 0; i < 100000; ++i)
        editor->Items->Add("item " + std::to_string(100000 - i));
    editor->Items->EndUpdate();
    Open();
    Input::Type("item 5000");
    EXPECT_EQ(editor->GetText(), "item 5000"); // "item 5000" sorts before "item 50000"
    ASSERT_TRUE(ListShows());
    EXPECT_EQ(List()->GetItemIndex(), 100000 - 5000);
    EXPECT_EQ(List()->GetHeight() / List()->GetItemHeight(), 7); // seven rows and the frame
    Input::Key(VK_END);
    EXPECT_EQ(List()->GetTopIndex(), 100000 - 7); // the last seven rows show
    Input::Key(VK_RETURN);
    EXPECT_EQ(editor->GetText(), "item 1");

    // Opened on an item far down, the list shows it chosen.
    container->EditingText = "item 3";
    Open();
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShows());
    EXPECT_EQ(List()->GetItemIndex(), 100000 - 3);
    EXPECT_GE(100000 - 3, List()->GetTopIndex());
    EXPECT_LT(100000 - 3, List()->GetTopIndex() + 7);
}

// Between openings the items change in count and width: the list shows the new rows, the shown
// text chosen among them, and is as wide as the editor or the widest item, whichever is wider.
TEST_F(PickEditTest, TheListFollowsTheItemsCountAndWidestText) {
    container->EditingText = "banana";
    Open();
    const std::string wide = "Evening shift at the northern depot, weekends and holidays";
    std::string many;
    for (int i = 0; i < 999; ++i)
        many += "item " + std::to_string(i) + "\n";
    struct Step {
        const char* name;
        std::string items;
        int chosen; // the row of "banana"
        bool widened;
    };
    const Step steps[] = {
        {"three", "Apple\nbanana\nBerry\n", 1, false},
        {"a wide item", "Apple\nbanana\n" + wide + "\n", 1, true},
        {"the wide item gone", "banana\n", 0, false},
        {"a thousand", many + "banana\n", 999, false},
    };
    std::unique_ptr<TBitmap, TObjectFree> measure(new TBitmap);
    measure->GetCanvas()->SetFont(editor->GetFont());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        editor->Items->SetText(step.items);
        Input::Key(VK_F4);
        ASSERT_TRUE(ListShows());
        ASSERT_EQ(List()->GetCount(), editor->Items->GetCount());
        EXPECT_EQ(List()->GetItemIndex(), step.chosen);
        EXPECT_EQ(List()->GetItemText(step.chosen), "banana");
        if (step.widened)
            EXPECT_GT(List()->GetClientWidth(), measure->GetCanvas()->TextWidth(wide));
        else
            EXPECT_EQ(List()->GetWidth(), editor->GetWidth());
        Input::Key(VK_ESCAPE);
    }
}

// The items change in place between openings (a long item added late, changed, removed, a text
// of characters the font lacks) and the font grows: each opening shows every item and is exactly
// as much wider than the widest text, which shows whole, or as wide as the editor. The same for a
// string list and for a list of another kind.
TEST_F(PickEditTest, TheListIsExactlyAsWideAsTheWidestTextAfterEveryChange) {
    const std::string late = "Evening shift at the northern depot";
    const std::string longer = "Evening shift at the northern depot, weekends and holidays";
    // Night shift, north depot (characters Liberation Sans lacks), arrows it has.
    std::string foreign;
    for (int i = 0; i < 8; ++i)
        foreign += "\xE5\xA4\x9C\xE5\x8B\xA4 \xE5\x8C\x97\xE3\x81\xAE\xE8\xBB\x8A\xE5\xBA\xAB \xE2\x86\x92 ";
    foreign.pop_back(); // ending in ink, not a blank
    container->EditingText = "banana";
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string widest; // empty: none wider than the editor
    };
    const Step steps[] = {
        {"three narrow items", [] {}, ""},
        {"a long item added late", [&] { editor->Items->Add(late); }, late},
        {"changed in place to a longer one", [&] { editor->Items->SetStrings(3, longer); }, longer},
        {"a text the font lacks", [&] { editor->Items->Insert(0, foreign); }, foreign},
        {"the font grows", [&] { container->GetFont()->SetHeight(-15); }, foreign},
        {"the widest removed", [&] { editor->Items->Delete(0); }, longer},
        {"back to the small font", [&] { container->GetFont()->SetHeight(-11); }, longer},
        {"the long item removed", [&] { editor->Items->Delete(3); }, ""},
    };
    int margin = -1; // the list's width less its widest text's
    const int fontHeight = container->GetFont()->GetHeight();
    for (bool stringList : {true, false}) {
        SCOPED_TRACE(stringList ? "a string list" : "another list");
        if (!stringList) editor->Items.reset(new TPlainStrings);
        editor->Items->SetText("Apple\nbanana\nBerry\n");
        container->GetFont()->SetHeight(fontHeight);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            Open();
            Input::Key(VK_F4);
            ASSERT_TRUE(ListShows());
            ASSERT_EQ(List()->GetCount(), editor->Items->GetCount());
            for (int i = 0; i < editor->Items->GetCount(); ++i)
                EXPECT_EQ(List()->GetItemText(i), editor->Items->GetStrings(i));
            if (step.widest.empty()) {
                EXPECT_EQ(List()->GetWidth(), editor->GetWidth());
            } else {
                std::unique_ptr<TBitmap, TObjectFree> measure(new TBitmap);
                measure->GetCanvas()->SetFont(editor->GetFont());
                const int textWidth = measure->GetCanvas()->TextWidth(step.widest);
                ASSERT_GT(textWidth, editor->GetWidth());
                for (int i = 0; i < editor->Items->GetCount(); ++i)
                    ASSERT_LE(measure->GetCanvas()->TextWidth(editor->Items->GetStrings(i)), textWidth);
                if (margin < 0) margin = List()->GetWidth() - textWidth;
                EXPECT_EQ(List()->GetWidth() - textWidth, margin);
                // The text shows whole: its last ink lies inside the row, near the text's width.
                const TRect row = List()->ItemRect(editor->Items->IndexOf(step.widest));
                std::unique_ptr<TBitmap, TObjectFree> shot(new TBitmap);
                Input::Snapshot(List(), shot.get());
                TCanvas* pixels = shot->GetCanvas();
                const TColor background = pixels->GetPixels(row.Right - 1, row.Top + 1);
                int ink = -1;
                for (int x = row.Left; x < row.Right; ++x)
                    for (int y = row.Top; y < row.Bottom; ++y)
                        if (pixels->GetPixels(x, y) != background) ink = x;
                EXPECT_GT(ink, row.Left + textWidth - 6);
                EXPECT_LT(ink, row.Right - 2);
            }
            Input::Key(VK_ESCAPE);
        }
    }
    EXPECT_GT(margin, 0);
}
