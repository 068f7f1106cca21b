/*
 * Exercises TStringList through its public calls and compares whole results, so a stray, lost or
 * reordered item fails a test as surely as a wrong one. Reading and writing of text forms runs
 * through tables handed to one round-trip checker, which gets the reader and writer as member
 * pointers. Refusals are checked by turning a thrown Exception into its message, then looking at
 * the list again. Later tests cover events, attached objects, sorting, files and the cached widest
 * text. Several of them build each check on the state left by the one before, so their statements
 * can't be reordered freely.
 */
#include "platform/classes/StringList.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Copies the items in index order, so one EXPECT_EQ checks count, order and content together and
// prints both lists when they differ.
std::vector<std::string> Lines(const TStrings& strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings.GetCount(); ++i)
        lines.push_back(strings.GetStrings(i));
    return lines;
}

using Lines_ = std::vector<std::string>;

// A text read into a list, the lines it gives, and the text the list writes back.
struct TextCase {
    const char* text;
    Lines_ lines;
    const char* written;
};

// Takes the reader and writer as member pointers so that plain text and comma text share one
// check. Each case starts with a new list, so nothing read earlier can hide a reader that fails to
// replace the content.
void CheckTextRoundTrips(const std::vector<TextCase>& cases, void (TStrings::*read)(std::string_view),
                         std::string (TStrings::*write)() const) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        (list.*read)(c.text);
        EXPECT_EQ(Lines(list), c.lines);
        EXPECT_EQ((list.*write)(), c.written);
    }
}

// Runs the action and turns its outcome into a string that can be compared. Only Exception and its
// descendants are caught; another type would escape and fail the test. The text "no exception"
// marks a normal return, so a case expecting a refusal fails readably when none comes.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.GetMessage();
    }
    return "no exception";
}

} // namespace

// A break ends a line rather than separating two, so "a\r\nb\r\n" gives two items and not a third
// empty one, while "\r\n" alone gives one empty item. Writing ends each item with CR LF, so "a"
// comes back as "a\r\n": the round trip normalises the text and doesn't preserve it byte for byte.
TEST(StringList, TextSplitsAtEveryLineBreakAndWritesCrLf) {
    const std::vector<TextCase> cases = {
        {"", {}, ""},
        {"a", {"a"}, "a\r\n"},
        {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"a\rb", {"a", "b"}, "a\r\nb\r\n"},
        {"\r\n", {""}, "\r\n"},
        {"a\n\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"  x  \r\n", {"  x  "}, "  x  \r\n"},
    };
    CheckTextRoundTrips(cases, &TStrings::SetText, &TStrings::GetText);
}

// Blanks separate items just as commas do, which is why "a b" reads as two items and an item
// holding a blank must be written in quotes. A list with one empty item is written as a pair of
// quotes, since an empty text would read back as no items. A quote left open runs to the end of
// the text.
TEST(StringList, CommaTextReadsQuotesBlanksAndEmptyItems) {
    const std::vector<TextCase> cases = {
        {"", {}, ""},
        {"a,b,c", {"a", "b", "c"}, "a,b,c"},
        {" a , b ", {"a", "b"}, "a,b"},
        {"a b", {"a", "b"}, "a,b"},
        {"\"a b\",c", {"a b", "c"}, "\"a b\",c"},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"a,,b", {"a", "", "b"}, "a,,b"},
        {"a,", {"a", ""}, "a,"},
        {",a", {"", "a"}, ",a"},
        {"\"\"", {""}, "\"\""},
        {"\"x,y\"", {"x,y"}, "\"x,y\""},
        {"\"open", {"open"}, "open"},
    };
    CheckTextRoundTrips(cases, &TStrings::SetCommaText, &TStrings::GetCommaText);
}

TEST(StringList, DelimitedTextUsesItsOwnDelimiterAndQuote) {
    TStringList list;
    // Delimiter and quote have to be set before the text is read, because the parser splits by the
    // values in force at that moment.
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    // The blank in "a b" still separates although the delimiter is now a semicolon, so it gives
    // two items. A doubled quote inside quotes stands for one: 'it''s' reads as it's, and writing
    // doubles it again.
    list.SetDelimitedText("a b;'c;d';'it''s';'x y'");
    EXPECT_EQ(Lines(list), (Lines_{"a", "b", "c;d", "it's", "x y"}));
    EXPECT_EQ(list.GetDelimitedText(), "a;b;'c;d';'it''s';'x y'");
}

TEST(StringList, NamesAndValues) {
    TStringList list;
    list.SetText("Width=120\r\nplain\r\nName=a=b\r\n=empty\r\n");
    struct Case {
        int index;
        const char* name;
        const char* value;
    };
    // The first equals sign splits the line, so "Name=a=b" gives the value "a=b". A line without
    // one has neither name nor value, and "=empty" has a value under an empty name.
    const Case cases[] = {{0, "Width", "120"}, {1, "", ""}, {2, "Name", "a=b"}, {3, "", "empty"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(list.GetNames(c.index), c.name);
        EXPECT_EQ(list.GetValueFromIndex(c.index), c.value);
    }
    // Lookup by name ignores case here, so "WIDTH" finds the line "Width=120".
    EXPECT_EQ(list.GetValues("WIDTH"), "120");
    EXPECT_EQ(list.GetValues("plain"), "");
    EXPECT_EQ(list.IndexOfName("name"), 2);

    // The whole line is rewritten, so the name takes the caller's spelling as well: "Width=120"
    // becomes "width=80" at the same index.
    list.SetValues("width", "80");
    EXPECT_EQ(list.GetStrings(0), "width=80");
    // An unknown name is appended. The four lines read above hold indexes 0 to 3, so the new one
    // lands at 4.
    list.SetValues("Height", "30");
    EXPECT_EQ(list.GetStrings(4), "Height=30");
    // An empty value deletes the line instead of storing "Name=", taking the count from 5 to 4.
    // For a name that isn't there, the same call must add nothing.
    list.SetValues("Name", "");
    EXPECT_EQ(list.IndexOfName("Name"), -1);
    EXPECT_EQ(list.GetCount(), 4);
    list.SetValues("Missing", "");
    EXPECT_EQ(list.GetCount(), 4);
}

// Each case adds its texts in order to a list that is already sorted. Case sensitivity decides
// what counts as a duplicate: with it off, "B" equals "b" and is dropped or refused, and with it
// on both are kept.
TEST(StringList, SortedListsKeepOrderAndApplyTheDuplicateRule) {
    struct Case {
        TDuplicates duplicates;
        bool caseSensitive;
        Lines_ added;
        Lines_ expected;
        const char* error;
    };
    const Case cases[] = {
        {dupIgnore, false, {"b", "a", "B", "c"}, {"a", "b", "c"}, ""},
        {dupAccept, false, {"b", "a", "b"}, {"a", "b", "b"}, ""},
        {dupError, false, {"b", "a", "B"}, {"a", "b"}, "String list does not allow duplicates"},
        {dupError, true, {"b", "B", "a"}, {"a", "B", "b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duplicates) + (c.caseSensitive ? " case-sensitive" : ""));
        TStringList list;
        list.SetCaseSensitive(c.caseSensitive);
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        std::string error;
        for (const std::string& text : c.added) {
            // A refused Add must not end the loop, since the texts after it still belong in the
            // list. The message is kept for the comparison below, and stays empty when nothing was
            // refused.
            const std::string message = MessageOf([&] { list.Add(text); });
            if (message != "no exception") error = message;
        }
        EXPECT_EQ(error, c.error);
        if (c.caseSensitive) {
            // Byte order: upper case before lower case.
            EXPECT_EQ(Lines(list), (Lines_{"B", "a", "b"}));
        } else {
            EXPECT_EQ(Lines(list), c.expected);
        }
    }
}

TEST(StringList, FindAndIndexOfInSortedAndUnsortedLists) {
    TStringList list;
    list.SetCommaText("pear,Apple,fig");
    EXPECT_EQ(list.IndexOf("APPLE"), 1);
    EXPECT_EQ(list.IndexOf("kiwi"), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("APPLE"), -1);
    list.SetCaseSensitive(false);
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (Lines_{"Apple", "fig", "pear"}));
    struct Case {
        const char* text;
        bool found;
        int index;
    };
    // On a miss Find reports where the text would have to be inserted: "grape" falls between "fig"
    // at 1 and "pear" at 2, so it gets 2, and "zz" gets 3, the count.
    const Case cases[] = {
        {"apple", true, 0}, {"fig", true, 1}, {"grape", false, 2}, {"zz", false, 3}, {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that no case expects, so a Find that left the index untouched would be
        // noticed.
        int index = -1;
        EXPECT_EQ(list.Find(c.text, index), c.found);
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(list.IndexOf("PEAR"), 2);
}

TEST(StringList, RefusedOperationsNameTheFaultAndChangeNothing) {
    TStringList list;
    list.SetCommaText("b,a");
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* message;
    };
    // Sorting has turned "b,a" into a, b, and each action must leave exactly that. The last two
    // fail partway, at the repeated "X" or "x", after earlier texts were acceptable, so the old
    // content has to come back in full and not just the offending item be skipped.
    const Case cases[] = {
        {"insert", [&] { list.Insert(0, "c"); }, "Operation not allowed on sorted string list"},
        {"put", [&] { list.SetStrings(0, "c"); }, "Operation not allowed on sorted string list"},
        {"exchange", [&] { list.Exchange(0, 1); }, "Operation not allowed on sorted string list"},
        {"move", [&] { list.Move(0, 1); }, "Operation not allowed on sorted string list"},
        {"get", [&] { list.GetStrings(2); }, "List index out of bounds (2)"},
        {"delete", [&] { list.Delete(-1); }, "List index out of bounds (-1)"},
        {"text", [&] { list.SetText("x\ny\nX"); }, "String list does not allow duplicates"},
        {"comma", [&] { list.SetCommaText("x,x"); }, "String list does not allow duplicates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MessageOf(c.action), c.message);
        EXPECT_EQ(Lines(list), (Lines_{"a", "b"}));
    }
    // Move is refused outright while the list is sorted, so sorting has to be off before the index
    // check can be reached. Index 5 is past the two items.
    list.SetSorted(false);
    EXPECT_EQ(MessageOf([&] { list.Move(0, 5); }), "List index out of bounds (5)");
    EXPECT_EQ(Lines(list), (Lines_{"a", "b"}));
}

TEST(StringList, ChangeEventsFireOncePerChangeAndOncePerUpdateBracket) {
    TStringList list;
    std::vector<std::string> events;
    // Both handlers record the count at the moment they run, which shows that one fires before the
    // content changes and the other after it.
    list.OnChanging = [&](TObject*) { events.push_back("changing " + std::to_string(list.GetCount())); };
    list.OnChange = [&](TObject*) { events.push_back("change " + std::to_string(list.GetCount())); };
    list.Add("a");
    EXPECT_EQ(events, (Lines_{"changing 0", "change 1"}));
    events.clear();
    // Inside the bracket the count goes 1, 2, 3 and back to 2, yet just one pair of events is
    // reported, with the counts from before and after the whole group.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(events, (Lines_{"changing 1", "change 2"}));
    events.clear();
    list.SetText("x\ny\nz");
    EXPECT_EQ(events, (Lines_{"changing 2", "change 3"}));
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
    TObject first;
    TObject second;
    TStringList list;
    // The objects show which string each one follows. After Exchange the list is a, b; after Move
    // it is b, a; sorting makes it a, b again, and &second stays with "a" throughout.
    list.AddObject("b", &first);
    list.AddObject("a", &second);
    list.Exchange(0, 1);
    EXPECT_EQ(list.GetObjects(0), &second);
    list.Move(0, 1);
    EXPECT_EQ(list.GetObjects(1), &second);
    EXPECT_EQ(list.IndexOfObject(&first), 0);
    list.SetSorted(true);
    EXPECT_EQ(list.GetObjects(0), &second);

    TStringList copy;
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(&list));
    EXPECT_EQ(copy.GetObjects(1), &first);
    EXPECT_THROW(copy.Assign(nullptr), EConvertError);
}

TEST(StringList, CustomSortOrdersByTheCallerRule) {
    TStringList list;
    list.SetCommaText("ccc,a,bb,dddd,ee");
    // The callback gets two indexes, not two strings, and reads the texts from the list itself. A
    // negative result puts the left one first. "bb" and "ee" tie at length 2, so positions 1 and 2
    // aren't checked for a particular order.
    list.CustomSort([](TStringList* strings, int left, int right) {
        return static_cast<int>(strings->GetStrings(left).size()) -
               static_cast<int>(strings->GetStrings(right).size());
    });
    const Lines_ sorted = Lines(list);
    EXPECT_EQ(sorted.front(), "a");
    EXPECT_EQ(sorted.back(), "dddd");
    EXPECT_EQ(sorted[3], "ccc");
}

TEST(StringList, FilesRoundTripAndAMissingFileKeepsTheList) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char folderTemplate[] = "/tmp/stringlist-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string fileName = folder + "/lines.txt";

    TStringList written;
    written.SetCommaText("first,\"second line\",third");
    written.SaveToFile(fileName);
    written.SaveToFile(fileName); // replacing keeps one whole copy
    TStringList read;
    read.LoadFromFile(fileName);
    EXPECT_TRUE(read.Equals(&written));

    // Opening has to fail before the old content is dropped, so the three items read above remain.
    EXPECT_THROW(read.LoadFromFile(folder + "/missing.txt"), EFOpenError);
    EXPECT_EQ(read.GetCount(), 3);

    // rmdir removes only an empty directory, so the file has to go first.
    std::remove(fileName.c_str());
    rmdir(folder.c_str());
}

// The widest text by a measure (here a text's length, counting what is measured): every change
// that brings a text in or takes one out keeps the widest right, measuring only that text; a
// measure with another key measures every text again.
TEST(StringList, WidestTextFollowsEveryChangeMeasuringOnlyWhatChanged) {
    int measured = 0;
    // The key identifies the measure and the function does the measuring. Counting the calls shows
    // how much was measured, which the widest value alone would not.
    const auto byLength = [&measured](const std::string& key, int scale) {
        return TTextMeasure{key, [&measured, scale](std::string_view text) {
                                ++measured;
                                return static_cast<int>(text.size()) * scale;
                            }};
    };
    const TTextMeasure measure = byLength("narrow", 1);
    TStringList list;
    list.SetText("aa\nbbbb\nc\n");
    EXPECT_EQ(list.MeasureWidest(measure), 4);
    EXPECT_EQ(measured, 3);
    // The steps share one list and run in order, so each expected number depends on the steps
    // before it.
    struct Step {
        const char* name;
        std::function<void(TStringList&)> change;
        int widest;
        int measures; // texts measured by the change
    };
    const Step steps[] = {
        {"nothing changed", [](TStringList&) {}, 4, 0},
        {"a wider text added", [](TStringList& l) { l.Add("dddddd"); }, 6, 1},
        {"a wider one inserted", [](TStringList& l) { l.Insert(0, "eeeeeeee"); }, 8, 1},
        {"the widest changed in place", [](TStringList& l) { l.SetStrings(0, "e"); }, 6, 2},
        {"a narrow one made widest", [](TStringList& l) { l.SetStrings(0, "ffffffffff"); }, 10, 2},
        {"exchanged", [](TStringList& l) { l.Exchange(0, 2); }, 10, 0},
        {"moved (out and in again)", [](TStringList& l) { l.Move(2, 0); }, 10, 2},
        {"sorted", [](TStringList& l) { l.Sort(); }, 10, 0},
        {"the widest deleted", [](TStringList& l) { l.Delete(l.IndexOf("ffffffffff")); }, 6, 1},
        {"a second of the widest width, one deleted",
         [](TStringList& l) {
             // Two texts of width 6 exist for a moment. Deleting one must leave 6 as the widest,
             // with one measurement for the text added and one for the text removed.
             l.Add("gggggg");
             l.Delete(l.IndexOf("dddddd"));
         },
         6, 2},
        {"replaced whole", [](TStringList& l) { l.SetText("hhh\nii\n"); }, 3, 2},
        {"cleared", [](TStringList& l) { l.Clear(); }, 0, 0},
        {"filled again", [](TStringList& l) { l.Add("jjjjj"); }, 5, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        measured = 0;
        step.change(list);
        // The count covers the change and this query together, so a query that quietly measured
        // the texts again would fail the next check.
        EXPECT_EQ(list.MeasureWidest(measure), step.widest);
        EXPECT_EQ(measured, step.measures);
    }
    // Another font: every text is measured again, once.
    measured = 0;
    EXPECT_EQ(list.MeasureWidest(byLength("wide", 3)), 15);
    // A second measure object with the same key costs nothing: the one text is measured once over
    // both calls, so the key decides and not the function object. Its width is 5 letters times 3.
    EXPECT_EQ(list.MeasureWidest(byLength("wide", 3)), 15);
    EXPECT_EQ(measured, 1);
}
