/*
 * Checks a list that keeps its texts joined and reads them back by index. Packed builds a list
 * through AssignJoined, a test changes it, and Texts reads the whole list back for comparison. The
 * cases lean on lengths that differ, with empty texts next to long ones, because a change to one
 * text must leave its neighbours whole.
 */
#include "platform/rtl/PackedTexts.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies each text into a string of its own, so the result stays valid when the list is changed
// afterwards.
std::vector<std::string> Texts(const TPackedTexts& list) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Count(); ++i)
        texts.emplace_back(list.Get(i));
    return texts;
}

using Strings = std::vector<std::string>;

// A list of the texts, written whole as the grids write their rows.
TPackedTexts Packed(const Strings& texts) {
    std::string joined;
    // Holds the offset just past each text: "a", "b", "c" give "abc" with 1, 2, 3. An empty text
    // repeats the offset before it.
    std::vector<std::size_t> ends;
    for (const std::string& text : texts) {
        joined += text;
        ends.push_back(joined.size());
    }
    TPackedTexts list;
    list.AssignJoined(joined, ends);
    return list;
}

TEST(PackedTextsTest, SetGrowsWithEmptyTextsAndReadsEmptyPastTheEnd) {
    TPackedTexts list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Get(0), "");
    // Writing at index 2 of an empty list creates entries 0 and 1 as empty texts.
    list.Set(2, "two");
    EXPECT_EQ(Texts(list), (Strings{"", "", "two"}));
    EXPECT_EQ(list.Get(3), "");
    EXPECT_EQ(list.Get(1000), "");
}

TEST(PackedTextsTest, EachChangeKeepsTheOtherTexts) {
    const std::string longText(5000, 'x');
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; the long text reaches
        // them as an argument.
        void (*change)(TPackedTexts&, const std::string&);
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"same length in place", [](TPackedTexts& l, const std::string&) { l.Set(1, "B"); }, {"a", "B", "c"}},
        {"longer",
         [](TPackedTexts& l, const std::string& t) { l.Set(1, t); },
         {"a", std::string(5000, 'x'), "c"}},
        {"shorter", [](TPackedTexts& l, const std::string&) { l.Set(0, ""); }, {"", "b", "c"}},
        {"delete", [](TPackedTexts& l, const std::string&) { l.Delete(0); }, {"b", "c"}},
        {"delete past the end", [](TPackedTexts& l, const std::string&) { l.Delete(7); }, {"a", "b", "c"}},
        {"a text of the list itself",
         [](TPackedTexts& l, const std::string&) { l.Set(0, l.Get(2)); },
         {"c", "b", "c"}},
        {"a longer text of the list itself",
         [](TPackedTexts& l, const std::string&) {
             // The source is made longer than the text it will replace. Storing "bbb" over "a"
             // then needs two more characters in front of the source itself, which must still be
             // copied whole.
             l.Set(1, "bbb");
             l.Set(0, l.Get(1));
         },
         {"bbb", "bbb", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPackedTexts list = Packed({"a", "b", "c"});
        c.change(list, longText);
        EXPECT_EQ(Texts(list), c.expected);
    }
}

// A column move: texts of other lengths (empty ones and one past any short-text room) lie between and
// beside, and must come out whole in their new places.
TEST(PackedTextsTest, MoveShiftsTheTextsBetweenByOne) {
    const std::string longText(300, 'L');
    const Strings texts{"first", "", longText, "", "last"};
    struct Case {
        const char* name;
        std::size_t from, to;
        Strings expected;
    };
    // A move takes the text out and puts it back at the target index, and those between shift by
    // one. A target past the end grows the list: moving 1 to 6 turns five entries into seven. A
    // source past the end moves an empty text, and if both lie past the end nothing changes.
    const std::vector<Case> cases = {
        {"first to last", 0, 4, {"", longText, "", "last", "first"}},
        {"last to first", 4, 0, {"last", "first", "", longText, ""}},
        {"a long text to the next place", 2, 3, {"first", "", "", longText, "last"}},
        {"a long text to the place before", 2, 1, {"first", longText, "", "", "last"}},
        {"an empty text past a long one", 1, 3, {"first", longText, "", "", "last"}},
        {"an empty text to the front", 3, 0, {"", "first", "", longText, "last"}},
        {"to its own place", 2, 2, texts},
        {"past the end", 1, 6, {"first", longText, "", "last", "", "", ""}},
        {"from past the end", 6, 1, {"first", "", "", longText, "", "last", ""}},
        {"both past the end", 7, 9, texts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPackedTexts list = Packed(texts);
        list.Move(c.from, c.to);
        EXPECT_EQ(Texts(list), c.expected);
        // And back: the list it started from, past-the-end growth aside.
        list.Move(c.to, c.from);
        Strings back = Texts(list);
        // Cuts the two extra entries that the moves past the end have added.
        back.resize(texts.size());
        EXPECT_EQ(back, texts);
    }
    TPackedTexts empty;
    // In an empty list even index 0 is past the end, so this must not grow it.
    empty.Move(0, 3);
    EXPECT_EQ(empty.Count(), 0u);
}

TEST(PackedTextsTest, CopiesAreIndependentAndMovesLeaveAnEmptyList) {
    TPackedTexts list = Packed({"Fitzgerald-Montgomery, Alexandra", "", "13/12/2026"});
    TPackedTexts copy(list);
    // Growing an empty text in the copy would show up in the original if the two shared storage.
    copy.Set(1, "changed");
    EXPECT_EQ(Texts(list), (Strings{"Fitzgerald-Montgomery, Alexandra", "", "13/12/2026"}));
    TPackedTexts assigned;
    assigned = copy;
    EXPECT_EQ(Texts(assigned), (Strings{"Fitzgerald-Montgomery, Alexandra", "changed", "13/12/2026"}));
    TPackedTexts moved(std::move(list));
    // The source of a move has to be empty and usable, not merely in some valid state.
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(moved.Get(0), "Fitzgerald-Montgomery, Alexandra");
    // The target already holds texts here, and these must be replaced, not added to.
    moved = std::move(assigned);
    EXPECT_EQ(moved.Get(1), "changed");
    moved.AssignJoined("", {});
    EXPECT_EQ(moved.Count(), 0u);
}

TEST(PackedTextsTest, AssignJoinedSplitsTheCharactersAtTheEnds) {
    const std::string longText(300, 'L');
    TPackedTexts list = Packed({"old", "texts"});
    // The buffer has 302 characters. The ends cut it into [0,1), an empty text, [1,301), [301,302)
    // and a last empty one, and the final end equals the buffer's length as required.
    list.AssignJoined("a" + longText + "b", {1, 1, 301, 302, 302});
    EXPECT_EQ(Texts(list), (Strings{"a", "", longText, "b", ""}));
    // Ends that miss the buffer's end are refused, and the list stays as it was.
    EXPECT_THROW(list.AssignJoined("abc", {1, 2}), std::invalid_argument);
    EXPECT_EQ(Texts(list), (Strings{"a", "", longText, "b", ""}));
    // No ends are valid together with an empty buffer, which clears the list.
    list.AssignJoined("", {});
    EXPECT_EQ(list.Count(), 0u);
}

TEST(PackedTextsTest, TextsKeepEveryByte) {
    // The length is given because the literal would otherwise stop at its zero byte.
    const std::string withZero("a\0b", 3);
    const TPackedTexts list = Packed({withZero, "Zoë", "line\r\nbreak"});
    EXPECT_EQ(list.Get(0), withZero);
    EXPECT_EQ(list.Get(1), "Zoë");
    EXPECT_EQ(list.Get(2), "line\r\nbreak");
}

} // namespace
