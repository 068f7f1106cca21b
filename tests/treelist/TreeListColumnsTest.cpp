// Columns and bands of the column tree list: their clamps and defaults, the band index of the
// columns as bands move, are fixed or freed, the column list with its cell texts, and the
// core's band and header answers built from them.
#include "ColumnTreeListFixture.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Streams.h"

#include <functional>

namespace {

// Checks the columns and bands behind the tree list: what their setters store, which values count
// as a column's own, and what happens to indexes and texts when something moves, hides or goes. A
// column names its band by index, so a band move has to renumber columns; the tests compare that
// in short strings, where "C0:2" is column C0 in band 2. Cell texts are found by column index and
// have to travel with their column. The streaming tests write a column, rewind the stream and read
// it into a new column to see what was kept.
TEST_F(ColumnsTest, NewColumnAndBandDefaults) {
    EXPECT_EQ(list->GetBands()->GetCount(), 1);
    EXPECT_TRUE(list->GetDefaultLayout());
    TqmTreeListColumn* column = NewColumn();
    EXPECT_EQ(column->GetOwner(), form);
    EXPECT_EQ(column->GetIndex(), 0);
    EXPECT_EQ(column->GetWidth(), 100);
    EXPECT_EQ(column->GetMinWidth(), 20);
    EXPECT_TRUE(column->GetVisible() && column->GetSizing() && column->GetTabStop());
    EXPECT_EQ(column->GetHeaderMaxLineCount(), 1);
    EXPECT_EQ(column->GetSorted(), csNone);
    EXPECT_EQ(column->GetBandIndex(), 0);
    EXPECT_EQ(column->GetRowIndex(), 0);
    EXPECT_EQ(column->GetColor(), list->GetColor());
    EXPECT_TRUE(column->GetAssigned().Empty());
    TqmTreeListBand* band = Band(0);
    EXPECT_EQ(band->GetWidth(), 250);
    EXPECT_EQ(band->GetMinWidth(), 30);
    EXPECT_EQ(band->GetAlignment(), taCenter);
    EXPECT_EQ(band->GetFixed(), bfNone);
    list->GetBands()->Add();
    EXPECT_FALSE(list->GetDefaultLayout());
}

TEST_F(ColumnsTest, WidthFollowsMinWidthAndStaysUnassignedAtTheDefault) {
    TqmTreeListColumn* column = NewColumn();
    // 100 is the default width, so setting it makes nothing the column's own, while 101 does.
    column->SetWidth(100);
    EXPECT_FALSE(column->GetAssigned().Contains(caWidth));
    column->SetWidth(101);
    EXPECT_TRUE(column->GetAssigned().Contains(caWidth));
    // Below the minimum width of 20, so the width stops there.
    column->SetWidth(5);
    EXPECT_EQ(column->GetWidth(), 20);
    // Raising the minimum takes the width along, here from 20 to 150.
    column->SetMinWidth(150);
    EXPECT_EQ(column->GetWidth(), 150);
    // A negative minimum becomes 0, as does a negative line count below.
    column->SetMinWidth(-4);
    EXPECT_EQ(column->GetMinWidth(), 0);
    column->SetHeaderMaxLineCount(-1);
    EXPECT_EQ(column->GetHeaderMaxLineCount(), 0);

    TqmTreeListBand* band = Band(0);
    // Bands follow the same rule with their own minimum of 30: 10 becomes 30, and a minimum of 300
    // then lifts the width to 300.
    band->SetWidth(10);
    EXPECT_EQ(band->GetWidth(), 30);
    band->SetMinWidth(300);
    EXPECT_EQ(band->GetWidth(), 300);
}

TEST_F(ColumnsTest, BandAndRowIndexesAreClamped) {
    Build({0, 0});
    TqmTreeListColumn* column = list->GetColumn(1);
    struct Case {
        // The lowest index is -1, for no band, and the highest is 2, the last band: -5 rises to -1
        // and 9 drops to 2.
        int value, expected;
    } bandCases[] = {{-5, -1}, {9, 2}, {1, 1}, {2, 2}};
    for (const Case& c : bandCases) {
        column->SetBandIndex(c.value);
        EXPECT_EQ(column->GetBandIndex(), c.expected) << c.value;
    }
    column->SetBandIndex(0);
    list->SetHeaderPanelRowCount(2);
    // Two panel rows allow the rows 0 and 1, so 3 becomes 1.
    column->SetRowIndex(3);
    EXPECT_EQ(column->GetRowIndex(), 1);
    // A row read from a stream shows within the panel's rows, and as itself once they grow.
    list->BeginLoading();
    // The stored 4 is kept although only two rows exist, and just the answer is limited: it is 1
    // with two rows and 4 with five. A value cut down when stored could not come back.
    column->SetStoredRowIndex(4);
    EXPECT_EQ(column->GetRowIndex(), 1);
    list->SetHeaderPanelRowCount(5);
    EXPECT_EQ(column->GetRowIndex(), 4);
    list->EndLoading();

    // Without a control there is no upper clamp.
    auto* detached = new TqmTreeListColumn(form);
    detached->SetBandIndex(9);
    detached->SetRowIndex(7);
    EXPECT_EQ(detached->GetBandIndex(), 9);
    EXPECT_EQ(detached->GetRowIndex(), 7);
}

TEST_F(ColumnsTest, ColumnsFollowMovedBands) {
    struct Case {
        int from, to;
        const char* bands;
        const char* columns;
    } cases[] = {
        {0, 2, "B1 B2 B0", "C0:2 C1:0 C2:1"},
        {2, 0, "B2 B0 B1", "C0:1 C1:2 C2:0"},
        {1, 9, "B0 B2 B1", "C0:0 C1:2 C2:1"},
        {1, 1, "B0 B1 B2", "C0:0 C1:1 C2:2"},
    };
    Build({0, 1, 2});
    for (const Case& c : cases) {
        // Back to the order B0 B1 B2 with C<n> in band n.
        for (int i = 0; i < 3; ++i) {
            list->GetColumn(i)->SetBandIndex(i);
            // The qualified call makes the collection's plain move instead of the band's own. The
            // captions are placed in ascending order, so each band comes from behind those already
            // placed and does not disturb them.
            for (int j = 0; j < 3; ++j)
                if (Band(j)->GetCaption() == "B" + std::to_string(i)) Band(j)->TCollectionItem::SetIndex(i);
        }
        // Set once more, because the band moves above may have left the columns with other
        // indexes.
        for (int i = 0; i < 3; ++i)
            list->GetColumn(i)->SetBandIndex(i);
        // Moving B0 from 0 to 2 gives B1 B2 B0. C0 stays with its band and so names 2, while C1
        // and C2 go down to 0 and 1. A target of 9 means the last place.
        Band(c.from)->SetIndex(c.to);
        EXPECT_EQ(BandCaptions(), c.bands) << c.from << "->" << c.to;
        EXPECT_EQ(Bands(), c.columns) << c.from << "->" << c.to;
    }
}

TEST_F(ColumnsTest, FixedBandsKeepToTheEnds) {
    Build({0, 1, 2});
    Band(0)->SetFixed(bfRight);
    // Fixing a band on the right sends it to the end, and its column goes with it: C0 now names
    // band 2.
    EXPECT_EQ(BandCaptions(), "B1 B2 B0");
    EXPECT_EQ(Bands(), "C0:2 C1:0 C2:1");
    EXPECT_EQ(list->GetFixedRightBandIndex(), 2);

    // A second right band takes the place; the first one is no longer fixed.
    Band(0)->SetFixed(bfRight);
    // Band 0 was B1 by now. It goes behind B0, which had been the fixed one and now stands at
    // index 1.
    EXPECT_EQ(BandCaptions(), "B2 B0 B1");
    EXPECT_EQ(Band(1)->GetFixed(), bfNone);
    EXPECT_EQ(Band(2)->GetFixed(), bfRight);

    // A fixed band does not move.
    Band(2)->SetIndex(0);
    EXPECT_EQ(BandCaptions(), "B2 B0 B1");

    // Hiding it unfixes it; a hidden band is moved by Fixed but stays unfixed.
    Band(2)->SetVisible(false);
    EXPECT_EQ(Band(2)->GetFixed(), bfNone);
    Band(2)->SetFixed(bfLeft);
    // The hidden band is B1, which goes from the last place to the first.
    EXPECT_EQ(BandCaptions(), "B1 B2 B0");
    EXPECT_EQ(Band(0)->GetFixed(), bfNone);
    EXPECT_EQ(list->GetFixedLeftBandIndex(), -1);

    // A left band found out of place (a band shown before it) is put back first.
    Band(0)->SetVisible(true);
    // Band 1 is B2 here, with the shown B1 before it, so fixing it on the left has to bring it to
    // the front.
    Band(1)->SetFixed(bfLeft);
    EXPECT_EQ(BandCaptions(), "B2 B1 B0");
    EXPECT_EQ(list->GetFixedLeftBandIndex(), 0);
}

TEST_F(ColumnsTest, FreedBandsRenumberTheirColumns) {
    Build({0, 1, 2, 1});
    list->GetBands()->Delete(1);
    // C1 and C3 were in the deleted band and now name none. C2 was in the band behind it and drops
    // from 2 to 1, while C0 is not touched.
    EXPECT_EQ(Bands(), "C0:0 C1:-1 C2:1 C3:-1");

    // Inside an update nothing is renumbered; afterwards an index naming no band becomes -1.
    list->GetColumn(1)->SetBandIndex(1);
    TqmTreeListBands other(nullptr);
    other.Add()->SetCaption("X0");
    list->BeginUpdate();
    list->GetBands()->Assign(&other);
    list->EndUpdate();
    EXPECT_EQ(BandCaptions(), "X0");
    // Only index 0 still names a band. C0 keeps it, C1 and C2 had 1 and lose it, and C3 was at -1
    // already.
    EXPECT_EQ(Bands(), "C0:0 C1:-1 C2:-1 C3:-1");
}

TEST_F(ColumnsTest, AssignCopiesOnlyOwnValues) {
    Build({0, 1});
    TqmTreeListColumn* source = list->GetColumn(1);
    source->SetWidth(140);
    source->SetHeaderAlignment(taRightJustify);
    source->SetDisableDragging(true);
    TqmTreeListColumn* plain = new TqmTreeListColumn(form);

    TqmTreeListColumn* target = list->GetColumn(0);
    target->Assign(plain);
    // Assigning from a column with nothing of its own takes the target's own caption away instead
    // of leaving it.
    EXPECT_EQ(target->GetCaption(), "");
    EXPECT_FALSE(target->GetAssigned().Contains(caCaption));
    target->Assign(source);
    EXPECT_EQ(target->GetCaption(), "C1");
    EXPECT_EQ(target->GetWidth(), 140);
    EXPECT_EQ(target->GetHeaderAlignment(), taRightJustify);
    EXPECT_EQ(target->GetBandIndex(), 1);
    // The source has it set, but Assign does not carry it over; the same holds for bands below.
    EXPECT_FALSE(target->GetDisableDragging());

    TqmTreeListBand* band = Band(1);
    band->SetWidth(90);
    band->SetDisableDragging(true);
    Band(0)->Assign(band);
    EXPECT_EQ(Band(0)->GetCaption(), "B1");
    EXPECT_EQ(Band(0)->GetWidth(), 90);
    EXPECT_FALSE(Band(0)->GetDisableDragging());
}

TEST_F(ColumnsTest, AColumnFontChangedInPlaceOrByPathBecomesItsOwn) {
    list->SetName("List");
    Build({0, 0});
    list->SetOptions(list->GetOptions() - tloRowSelect);
    for (const char* text : {"WWWW", "WWWW"}) {
        TqmTreeListNode* node = list->Add();
        node->SetText(0, text);
        node->SetText(1, text);
    }
    Input::ProcessMessages();
    // Kept for the end of the test, where a larger font has to raise the height and dropping that
    // font has to bring it back.
    const int rowHeight = list->GetDefaultRowHeight();
    // Until changed, a column's font follows the control's.
    list->GetFont()->SetStyle(TFontStyles{fsItalic});
    EXPECT_TRUE(list->GetColumn(0)->GetFont()->GetStyle().Contains(fsItalic));
    // Showing the control's style is not owning it: the column reports italic, yet its font does
    // not count as assigned.
    EXPECT_FALSE(list->GetColumn(0)->GetAssigned().Contains(caFont));
    list->GetFont()->SetStyle({});

    // Counts only pixels of pure red. Blended edges of the letters do not match, so the check
    // below asks for more than none and not for an exact number.
    const auto redPixels = [&](int header) {
        const TRect cell = list->GetCellRect(list->GetItem(1), header);
        int red = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                red += Input::Pixel(list, x, y) == clRed;
        return red;
    };
    struct Case {
        const char* how;
        int column;
        std::function<void()> change;
    };
    // The path names count from 1, so ListColumn2 is column 1. The text 255 is clRed as a number,
    // since a TColor keeps red in its lowest byte.
    const Case cases[] = {
        {"in place", 0, [&] { list->GetColumn(0)->GetFont()->SetColor(clRed); }},
        {"by path", 1, [&] { SetPropText(form, "ListColumn2.Font.Color", "255"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.change();
        Input::ProcessMessages();
        EXPECT_TRUE(list->GetColumn(c.column)->GetAssigned().Contains(caFont));
        EXPECT_EQ(list->GetColumn(c.column)->GetFont()->GetColor(), clRed);
        EXPECT_GT(redPixels(c.column), 0) << "its cells draw in it";
        // Changes of the control's font pass it by.
        list->GetFont()->SetColor(clBlue);
        EXPECT_EQ(list->GetColumn(c.column)->GetFont()->GetColor(), clRed);
        // Put back for the next round and for the end, where the restored column has to show the
        // control's colour.
        list->GetFont()->SetColor(clWindowText);
    }
    // A larger own font lays the rows out again.
    list->GetColumn(1)->GetFont()->SetSize(20);
    EXPECT_GT(list->GetDefaultRowHeight(), rowHeight);
    // Back to the defaults it follows the control again.
    list->GetColumn(1)->RestoreDefaults();
    EXPECT_FALSE(list->GetColumn(1)->GetAssigned().Contains(caFont));
    EXPECT_EQ(list->GetColumn(1)->GetFont()->GetColor(), clWindowText);
    // Column 0 still has its own red font, but at the old size, so the height returns to what it
    // was.
    EXPECT_EQ(list->GetDefaultRowHeight(), rowHeight);
}

TEST_F(ColumnsTest, CellTextsFollowMovedAndFreedColumns) {
    Build({0, 0, 0});
    TqmTreeListNode* root = list->Add();
    TqmTreeListNode* child = root->AddChild();
    // Each text carries the number of the column it was written for, so "r0" belongs to C0
    // wherever that column goes later.
    for (int i = 0; i < 3; ++i) {
        root->SetText(i, "r" + std::to_string(i));
        child->SetText(i, "c" + std::to_string(i));
    }
    list->GetColumn(0)->SetIndex(2);
    // The order is now C1 C2 C0, and the texts of roots and children have moved in the same way.
    EXPECT_EQ(list->GetColumn(2)->GetCaption(), "C0");
    EXPECT_EQ(root->GetText(2), "r0");
    EXPECT_EQ(child->GetText(0), "c1");
    EXPECT_EQ(list->GetColumn(2)->GetColIndex(), 2);

    // ColIndex moves within the band's row: to the first place, and past the last one.
    list->GetColumn(2)->SetColIndex(0);
    EXPECT_EQ(list->GetColumn(0)->GetCaption(), "C0");
    // The row has no place 5, so the column goes last and the order is C1 C2 C0 again.
    list->GetColumn(0)->SetColIndex(5);
    EXPECT_EQ(list->GetColumn(2)->GetCaption(), "C0");

    list->GetColumn(0)->Free();
    EXPECT_EQ(list->GetColumnCount(), 2);
    // Column 0 was C1. Its texts left with it and the others closed up, so C2 is at 0 and C0 at 1.
    EXPECT_EQ(child->GetText(0), "c2");
    EXPECT_EQ(child->GetText(1), "c0");

    // Taken out without being freed, its texts go as a freed one's do: put back (last), it shows none.
    TqmTreeListColumn* taken = list->GetColumn(0);
    // This is C2; without it C0 is the only column left.
    taken->SetTreeList(nullptr);
    EXPECT_EQ(child->GetText(0), "c0");
    taken->SetTreeList(list);
    ASSERT_EQ(taken->GetIndex(), 1);
    EXPECT_EQ(root->GetText(1), "");
    EXPECT_EQ(child->GetText(1), "");

    // Columns assigned from another list replace the old ones by index: the texts stay for them.
    root->SetText(1, "r1");
    TColumnTreeList* other = new TColumnTreeList(form);
    for (int i = 0; i < 2; ++i)
        other->CreateColumn(TComponentClass::Of<TqmTreeListColumn>(), other)
            ->SetCaption("A" + std::to_string(i));
    list->AssignColumns(other);
    // The old columns are replaced without the loss of texts seen above for freed and removed
    // ones: "c0" and "r1" stay at their indexes under the new captions.
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumn(1)->GetCaption(), "A1");
    EXPECT_EQ(child->GetText(0), "c0");
    EXPECT_EQ(root->GetText(1), "r1");
}

TEST_F(ColumnsTest, SortedColumnsAreListedInOrder) {
    Build({0, 0, 0});
    // The order follows the calls and not the column indexes: column 2 is sorted first and gets 0,
    // column 0 gets 1, and the unsorted column has -1.
    list->GetColumn(2)->SetSorted(csDown);
    list->GetColumn(0)->SetSorted(csUp);
    EXPECT_EQ(list->GetColumn(2)->GetSortedOrder(), 0);
    EXPECT_EQ(list->GetColumn(0)->GetSortedOrder(), 1);
    EXPECT_EQ(list->GetColumn(1)->GetSortedOrder(), -1);
    // Taking out the first sorted column closes the gap, so column 0 moves up from 1 to 0.
    list->GetColumn(2)->SetSorted(csNone);
    EXPECT_EQ(list->GetColumn(0)->GetSortedOrder(), 0);
    EXPECT_EQ(list->GetHeaderSorted(0), csUp);
    // A freed column must leave the sorted list as well, or the list would go on naming a column
    // that is gone.
    list->GetColumn(0)->Free();
    EXPECT_EQ(list->GetSortedColumnCount(), 0);
}

TEST_F(ColumnsTest, StreamsSortedOrderAndStoredRow) {
    Build({0, 0});
    list->SetOptionsEx(list->GetOptionsEx() + tlxMultiSort);
    // Column 1 is sorted before column 0, so it reads back as order 0 and column 0 as order 1.
    list->GetColumn(1)->SetSorted(csUp);
    list->GetColumn(0)->SetSorted(csDown);
    list->SetHeaderPanelRowCount(3);
    list->GetColumn(0)->SetRowIndex(2);
    struct Case {
        int column;
        int sortedOrder, storedRow;     // as read back
    } cases[] = {{0, 1, 1}, {1, 0, 0}}; // rows 0 and 2 of the band close up to 0 and 1
    for (const Case& c : cases) {
        TMemoryStream stream;
        TWriter writer(&stream);
        writer.WriteProperties(list->GetColumn(c.column));
        // Writing leaves the position at the end, so the stream is rewound before it is read.
        stream.SetPosition(0);
        // Without an owner: the copy reads its source's name too.
        auto* copy = new TqmTreeListColumn(nullptr);
        TReader reader(&stream);
        reader.ReadProperties(copy);
        EXPECT_EQ(copy->GetStoredSortedOrder(), c.sortedOrder) << c.column;
        EXPECT_EQ(copy->GetStoredRowIndex(), c.storedRow) << c.column;
        // It has no owner to free it, so the test does.
        copy->Free();
    }
    // A single sorted column writes no order.
    list->GetColumn(1)->SetSorted(csNone);
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.WriteProperties(list->GetColumn(0));
    stream.SetPosition(0);
    auto* copy = new TqmTreeListColumn(nullptr);
    TReader reader(&stream);
    reader.ReadProperties(copy);
    // With no order in the stream, the copy keeps -1, which stands for none.
    EXPECT_EQ(copy->GetStoredSortedOrder(), -1);
    copy->Free();
}

TEST_F(ColumnsTest, AColumnThatAllowsChangesFollowsItsControlsReadOnlyState) {
    Build({0, 0});
    TqmTreeListColumn* column = list->GetColumn(0);
    // Whether editing is allowed is asked for the focused column, so the tested one has to be
    // focused.
    list->SetFocusedColumn(0);
    struct Case {
        const char* what;
        int own; // -1: not assigned
        bool controlReadOnly;
        bool readOnly;
    };
    // The two states combine as an or: a column is read-only if it or its control is. A False of
    // its own does not lift the control's state, as the fifth case shows.
    const Case cases[] = {
        {"nothing read-only", -1, false, false}, {"the control", -1, true, true},
        {"the column", 1, false, true},          {"both", 1, true, true},
        {"own False, control", 0, true, true},   {"own False only", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the value of the round before, so that -1 really means nothing assigned.
        column->RestoreDefaults();
        if (c.own >= 0) column->SetReadOnly(c.own == 1);
        list->ReadOnly = c.controlReadOnly;
        EXPECT_EQ(column->GetReadOnly(), c.readOnly);
        EXPECT_EQ(list->CanEditModify(), !c.readOnly);
        // A layout keeps only the column's own value, never the control's state.
        TMemoryStream stream;
        TWriter writer(&stream);
        // Written while the control may still be read-only, which is the state that must not get
        // into the stream.
        writer.WriteProperties(column);
        stream.SetPosition(0);
        list->ReadOnly = false;
        auto* copy = new TqmTreeListColumn(nullptr);
        TReader reader(&stream);
        reader.ReadProperties(copy);
        EXPECT_EQ(copy->GetReadOnly(), c.own == 1);
        // A False of its own reads back as not assigned, just like no value at all; only True
        // survives.
        EXPECT_EQ(copy->GetAssigned().Contains(caReadOnly), c.own == 1);
        copy->Free();
    }
    // A detached column has no control to follow.
    auto* detached = new TqmTreeListColumn(form);
    EXPECT_FALSE(detached->GetReadOnly());
}

TEST_F(ColumnsTest, TheCoreHasNoDefaultText) {
    EXPECT_EQ(list->GetDefaultText(), "");
}

TEST_F(ColumnsTest, CoreQueriesShowVisibleBandsAndRows) {
    // Columns 0, 1 and 4 are in band 1, column 2 in band 0 and column 3 in band 2. With B0 and
    // column 4 hidden, the core sees two bands: B1 as 0 and B2 as 1.
    Build({1, 1, 0, 2, 1});
    list->SetHeaderPanelRowCount(2);
    list->GetColumn(1)->SetRowIndex(1);
    list->GetColumn(4)->SetVisible(false);
    Band(0)->SetVisible(false);
    list->GetColumn(0)->SetDisableCaption(true);

    EXPECT_EQ(list->GetVisibleBandCount(), 2);
    EXPECT_EQ(list->GetVisibleBandCaption(0), "B1");
    EXPECT_EQ(list->GetBandAbsoluteIndex(1), 2);
    EXPECT_EQ(list->GetBandVisibleIndex(0), -1);
    EXPECT_EQ(list->GetBandRowHeaderCount(0, 0), 1);
    EXPECT_EQ(list->GetHeaderAtPosition(0, 0, 0), 0);
    EXPECT_EQ(list->GetHeaderAtPosition(0, 1, 0), 1);
    // Column 4 would stand here, but it is hidden, so the row ends after column 0.
    EXPECT_EQ(list->GetHeaderAtPosition(0, 0, 1), -1);
    EXPECT_EQ(list->GetHeaderBandIndex(3), 1);
    EXPECT_EQ(list->GetHeaderBandIndex(2), -1); // its band is hidden
    EXPECT_EQ(list->GetHeaderBandIndex(4), -1); // hidden itself
    // Disabling the caption empties only the one the header shows; the full caption is still there
    // to ask for.
    EXPECT_EQ(list->GetHeaderCaption(0), "");
    EXPECT_EQ(list->GetHeaderFullCaption(0), "C0");

    list->SetHeaderWidth(3, 160);
    EXPECT_EQ(list->GetColumn(3)->GetWidth(), 160);
    // The core counts visible bands, so its band 1 is band 2 of the collection.
    list->SetBandWidth(1, 180);
    EXPECT_EQ(Band(2)->GetWidth(), 180);
}

TEST_F(ColumnsTest, MaskColumnGivesItsMaskToTheEditor) {
    auto* column = new TqmTreeListMaskColumn(form);
    column->SetTreeList(list);
    column->SetEditMask("000;1;_");
    auto* copy = new TqmTreeListMaskColumn(form);
    copy->Assign(column);
    EXPECT_EQ(copy->GetEditMask(), "000;1;_");
    // Only the copy loses its mask; the editor below still finds it in the first column.
    copy->RestoreDefaults();
    EXPECT_EQ(copy->GetEditMask(), "");
    EXPECT_EQ(column->GetEditorClass().ClassType(), TqmInplaceTreeListMaskEdit::StaticClass());

    auto* editor = new TqmInplaceTreeListMaskEdit(list);
    editor->SetContainer(list);
    // The editor takes its mask from the focused column.
    list->SetFocusedColumn(0);
    EXPECT_EQ(editor->GetEditMask(), "000;1;_");
    column->SetEditMask("");
    // The same editor sees the change at once, so it reads the mask when asked and keeps no copy
    // from its creation.
    EXPECT_EQ(editor->GetEditMask(), "");
}

TEST_F(ColumnsTest, ColumnsAreNamedStreamedIntoTheirTreeListAndFoundByPath) {
    list->SetName("List");
    Build({0, 1});
    // Names are made from the list's name and a number from 1, so column 1 is ListColumn2. The
    // list therefore has to be named before Build.
    EXPECT_EQ(list->GetColumn(1)->GetName(), "ListColumn2");
    // A taken name moves on to the next number.
    (new TComponent(form))->SetName("ListColumn3");
    EXPECT_EQ(NewColumn()->GetName(), "ListColumn4");
    // The lookup ignores case.
    EXPECT_EQ(list->ColumnByName("listcolumn2"), list->GetColumn(1));

    EXPECT_EQ(GetPropText(form, "ListColumn2.Caption"), "C1");
    SetPropText(form, "List.Bands[1].Width", "120");
    EXPECT_EQ(Band(1)->GetWidth(), 120);
    std::vector<TComponent*> children;
    list->GetChildren([&](TComponent* child) { children.push_back(child); }, form);
    // The two built columns and the one added above. The plain component named ListColumn3 belongs
    // to the form and is no child of the list.
    EXPECT_EQ(children.size(), 3u);

    // Read as a child of the list, a column joins it.
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.WriteComponent(list->GetColumn(1));
    stream.SetPosition(0);
    auto* copy = new TqmTreeListColumn(nullptr);
    TReader reader(&stream);
    // Has to be set before reading, as this is how the column learns which list to join.
    reader.SetParent(list);
    reader.ReadComponent(copy);
    EXPECT_EQ(copy->GetParentComponent(), list);
    // Three columns were there already, so it joins as the last one, at index 3.
    EXPECT_EQ(copy->GetIndex(), 3);
    EXPECT_EQ(copy->GetCaption(), "C1");
    EXPECT_EQ(copy->GetBandIndex(), 1);
    // Freeing the column also takes it out of the list, which is back to three.
    copy->Free();
    EXPECT_EQ(list->GetColumnCount(), 3);
}

} // namespace
