// The column tree list as a control: header panel limits and the default layout, header rows
// that close up, header-click sorting, sorting text nodes by the sorted columns, best fit, an
// editor per column class, and the layout stored when the control is freed.
#include "ColumnTreeListFixture.h"
#include "platform/graphics/Canvas.h"
#include "platform/registry/IniFiles.h"
#include "treelist/InplaceTextEdit.h"
#include "treelist/qmTLCustomize.h"

#include <filesystem>

namespace {

class ControlTest : public ColumnsTest {
protected:
    // Roots with one text per column, "a|1" giving column 0 "a" and column 1 "1".
    void AddRows(const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
            TqmTreeListNode* node = list->Add();
            const auto bar = row.find('|');
            node->SetText(0, row.substr(0, bar));
            if (bar != std::string::npos) node->SetText(1, row.substr(bar + 1));
        }
    }
    std::string Roots() const {
        std::string text;
        for (int i = 0; i < list->GetCount(); ++i)
            text += (i ? " " : "") + list->GetItem(i)->GetText(0) + list->GetItem(i)->GetText(1);
        return text;
    }
    // Client point inside a header's rectangle.
    TPoint HeaderPoint(int header) {
        TqmTreeListDrawInfo info;
        list->CalcDrawInfo(info);
        for (const auto& drawn : info.Headers)
            if (drawn.Index == header) return Point(drawn.Rect.Left + 5, drawn.Rect.Top + 3);
        ADD_FAILURE() << "header " << header << " not shown";
        return Point(0, 0);
    }
};

TEST_F(ControlTest, HeaderPanelLimitsAndTheDefaultLayout) {
    EXPECT_EQ(list->GetVisibleBandCount(), 1);
    EXPECT_EQ(list->GetBandRowCount(), 1);
    EXPECT_EQ(list->GetBandMaxRowCount(), 5);
    EXPECT_EQ(list->GetHeaderPanelMaxRowCount(), 5);
    EXPECT_EQ(list->GetHeaderMinRowCount(), 1);

    list->SetOptionsEx(list->GetOptionsEx() + tlxAutoHeaderPanelHeight);
    struct Case {
        int value, expected;
    } cases[] = {{0, 1}, {9, 5}, {2, 2}};
    for (const Case& c : cases) {
        list->SetHeaderPanelRowCount(c.value);
        EXPECT_EQ(list->GetHeaderPanelRowCount(), c.expected) << c.value;
    }
    // Setting rows by hand ends the automatic height and the default layout.
    EXPECT_FALSE(list->GetOptionsEx().Contains(tlxAutoHeaderPanelHeight));
    EXPECT_FALSE(list->GetDefaultLayout());
    list->SetHeaderPanelRowCount(4);
    list->SetHeaderPanelMaxRowCount(2);
    EXPECT_EQ(list->GetHeaderPanelRowCount(), 2);
    list->SetBandRowCount(9);
    EXPECT_EQ(list->GetBandRowCount(), 5);

    Build({0, 1, 2});
    list->SetShowBands(true);
    list->SetDefaultLayout(true);
    EXPECT_EQ(list->GetBands()->GetCount(), 1);
    EXPECT_EQ(list->GetHeaderPanelRowCount(), 1);
    EXPECT_FALSE(list->GetShowBands());
    EXPECT_EQ(Bands(), "C0:0 C1:0 C2:0");
    EXPECT_TRUE(list->GetDefaultLayout());
    EXPECT_TRUE(list->IsBandHeaderWidth());
}

TEST_F(ControlTest, EmptyHeaderRowsCloseUp) {
    Build({0, 0, 0, 1});
    list->SetHeaderPanelRowCount(3);
    list->GetColumn(1)->SetRowIndex(2);
    // Band 0 used rows 0 and 2: row 2 moved up to 1.
    EXPECT_EQ(list->GetColumn(1)->GetRowIndex(), 1);
    EXPECT_EQ(list->GetColumn(1)->GetStoredRowIndex(), 1);
    list->GetColumn(2)->SetRowIndex(1);
    EXPECT_EQ(list->GetBandHeaderRowCount(0), 2);
    EXPECT_EQ(list->GetBandRowHeaderCount(0, 1), 2);
    EXPECT_EQ(list->GetHeaderAtPosition(0, 1, 1), 2);
    // A column alone on a lower row of its band goes up to the band's last used row.
    list->GetColumn(3)->SetRowIndex(2);
    EXPECT_EQ(list->GetColumn(3)->GetRowIndex(), 0);

    // Answers read inside an update (no cache) equal those of the cache.
    const int cached = list->GetHeaderAtPosition(0, 1, 0);
    list->BeginUpdate();
    EXPECT_EQ(list->GetHeaderAtPosition(0, 1, 0), cached);
    EXPECT_EQ(list->GetBandHeaderRowCount(0), 2);
    list->EndUpdate();
}

TEST_F(ControlTest, HeaderClicksCycleTheSortAndCtrlClearsIt) {
    Build({0, 0});
    list->SetOptions(list->GetOptions() + tloAutoSort);
    std::vector<TqmTreeListColumn*> clicked;
    list->OnColumnClick = [&](TObject*, TqmTreeListColumn* column) { clicked.push_back(column); };
    TqmTreeListColumn* column = list->GetColumn(1);
    const TPoint at = HeaderPoint(1);
    for (TqmTreeListColumnSort expected : {csUp, csDown, csUp}) {
        Input::Click(list, at.X, at.Y);
        EXPECT_EQ(column->GetSorted(), expected);
    }
    Input::Click(list, at.X, at.Y, mbLeft, {ssCtrl});
    EXPECT_EQ(column->GetSorted(), csNone);
    EXPECT_EQ(list->GetSortedColumnCount(), 0);
    EXPECT_EQ(clicked.size(), 4u);

    // The sorting event can refuse.
    list->OnColumnSorting = [](TObject*, TqmTreeListColumn*, bool& allow) { allow = false; };
    Input::Click(list, at.X, at.Y);
    EXPECT_EQ(column->GetSorted(), csNone);
}

TEST_F(ControlTest, SortingKeepsTiesInOrderAndFollowsTheSortedColumns) {
    Build({0, 0});
    AddRows({"b|1", "a|2", "b|0", "a|1", "c|9", "a|2"});
    list->GetItem(0)->AddChild()->SetText(0, "z");
    list->GetItem(0)->AddChild()->SetText(0, "y");
    // One column: equal names keep the order they had.
    list->SortNodes(-1, 0, false);
    EXPECT_EQ(Roots(), "a2 a1 a2 b1 b0 c9");
    EXPECT_EQ(list->GetItem(3)->GetItem(0)->GetText(0), "y");
    list->SortNodes(-1, 0, true);
    EXPECT_EQ(Roots(), "c9 b1 b0 a2 a1 a2");

    // Several sorted columns with multi-column sorting: each with its own direction, in the
    // order they became sorted; the header given is then ignored.
    list->SetOptionsEx(list->GetOptionsEx() + tlxMultiSort);
    list->GetColumn(0)->SetSorted(csUp);
    list->GetColumn(1)->SetSorted(csDown);
    list->SortNodes(0, 1, false);
    EXPECT_EQ(Roots(), "a2 a2 a1 b1 b0 c9");
    EXPECT_EQ(list->GetSortedColumnIndex(1), 1);
    EXPECT_TRUE(list->IsSortedColumnDown(1));
}

TEST_F(ControlTest, BestFitTakesTheWidestTextAndSkipsFixedWidths) {
    Build({0, 0});
    list->GetColumn(0)->SetCaption("Name");
    list->GetColumn(1)->SetCaption("A much longer caption than any cell");
    AddRows({"short|x", "a rather long cell text|y"});
    list->Add()->AddChild()->SetText(0, "child text that is longest of all");
    list->SetShowRoot(false);
    TCanvas* canvas = list->GetCanvas();
    canvas->SetFont(list->GetFont());
    const int digit = canvas->TextWidth("0");
    list->GetColumn(1)->SetSizing(false);
    list->GetColumn(1)->SetWidth(77);

    list->ApplyBestFit(nullptr);
    // Column 0 is the tree column: the child's level indent counts, even while collapsed.
    EXPECT_EQ(list->GetColumn(0)->GetWidth(),
              canvas->TextWidth("child text that is longest of all") + list->GetLevelIndent() + 2 * digit);
    EXPECT_EQ(list->GetColumn(1)->GetWidth(), 77);
    list->GetColumn(1)->SetSizing(true);
    list->ApplyHeaderBestFit(1);
    EXPECT_EQ(list->GetColumn(1)->GetWidth(),
              canvas->TextWidth("A much longer caption than any cell") + 2 * digit);
}

TEST_F(ControlTest, EachColumnClassGetsItsOwnEditor) {
    Build({0});
    auto* masked = new TqmTreeListMaskColumn(form);
    masked->SetTreeList(list);
    masked->SetEditMask("00;1;_");
    AddRows({"a|12"});
    list->SetOptions(list->GetOptions() + tloEditing - tloRowSelect);
    list->GetItem(0)->SetFocused(true);

    list->SetFocusedColumn(1);
    list->ShowEditor();
    TqmInplaceEdit* maskEditor = list->GetInplaceEditor();
    EXPECT_EQ(maskEditor->ClassType(), TqmInplaceTreeListMaskEdit::StaticClass());
    list->HideEditor();
    list->SetFocusedColumn(0);
    list->ShowEditor();
    EXPECT_EQ(list->GetInplaceEditor()->ClassType(), TqmInplaceTextEdit::StaticClass());
    list->HideEditor();
    list->SetFocusedColumn(1);
    list->ShowEditor();
    EXPECT_EQ(list->GetInplaceEditor(), maskEditor);
    list->HideEditor();

    // A column that forbids editing keeps the editor shut; a read-only one forbids changes.
    masked->SetDisableEditor(true);
    list->ShowEditor();
    EXPECT_NE(list->GetState(), tsEditing);
    list->GetColumn(0)->SetReadOnly(true);
    list->SetFocusedColumn(0);
    EXPECT_FALSE(list->CanEditModify());
}

TEST_F(ControlTest, FreeingTheControlStoresItsLayoutAndSwallowsAFailedStore) {
    const std::string file = (std::filesystem::temp_directory_path() / "tavrolink-layout-test.ini").string();
    std::filesystem::remove(file);
    list->SetName("Grid");
    Build({0, 0});
    list->GetColumn(1)->SetWidth(140);
    list->SetOptions(list->GetOptions() + tloStoreToIniFile);
    list->SetIniFileName(file);
    list->Free();
    list = nullptr;
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadInteger("_Grid\\Columns\\GridColumn2", "Width", 0), 140);
    }
    std::filesystem::remove(file);

    // A store that cannot be written loses the layout, never the program.
    list = new TColumnTreeList(form);
    list->SetParent(form);
    list->SetOptions(list->GetOptions() + tloStoreToIniFile);
    list->SetIniFileName("/proc/no-such-folder/layout.ini");
    EXPECT_NO_THROW(list->Free());
    list = nullptr;
}

// A column with an editor button in the right-hand 16 pixels of its cells.
class TStripColumn : public TqmTreeListColumn {
    TL_CLASS(TStripColumn, TqmTreeListColumn)
    using TqmTreeListColumn::TqmTreeListColumn;
    int StripLeft = 0;
    bool IsEditButtonAt(int x, int y, bool defaultAnswer) const override {
        return x >= StripLeft && defaultAnswer;
    }
};

TEST_F(ControlTest, APressOnAButtonShownInEveryRowOpensTheEditorAtOnce) {
    auto* strip = new TStripColumn(form);
    strip->SetTreeList(list);
    AddRows({"a", "b"});
    list->SetOptions(list->GetOptions() + tloEditing - tloRowSelect);
    list->SetFocus();
    list->GetItem(0)->SetFocused(true);
    Input::ProcessMessages();
    const TRect first = list->GetCellRect(list->GetItem(0), 0);
    const TRect second = list->GetCellRect(list->GetItem(1), 0);
    strip->StripLeft = first.Right - 16;
    struct Case {
        const char* name;
        bool buttonsAlways;
        TRect cell;
        int x;
        bool opens;
    };
    const Case cases[] = {
        {"on the focused row's button", true, first, first.Right - 5, true},
        {"on the focused row's text", true, first, first.Left + 5, false},
        {"on another row's button", true, second, second.Right - 5, false},
        {"without buttons in every row", false, first, first.Right - 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->HideEditor();
        list->GetItem(0)->SetFocused(true);
        list->SetOptionsEx(c.buttonsAlways ? list->GetOptionsEx() + tlxShowButtonAlways
                                           : list->GetOptionsEx() - tlxShowButtonAlways);
        Input::Press(list, c.x, (c.cell.Top + c.cell.Bottom) / 2);
        EXPECT_EQ(list->GetState() == tsEditing, c.opens);
        Input::Release(list, c.x, (c.cell.Top + c.cell.Bottom) / 2);
    }
    list->HideEditor();
}

TEST_F(ControlTest, HeaderWidthsOnScreenFollowEveryChange) {
    Build({0, 0, 0});
    // One band shown: with auto width its headers share the client width.
    Band(1)->SetVisible(false);
    Band(2)->SetVisible(false);
    list->SetOptions(list->GetOptions() + tloAutoWidth);
    const auto widths = [&] {
        std::vector<int> result;
        for (int i = 0; i < list->GetColumnCount(); ++i)
            result.push_back(list->GetHeaderDisplayWidth(i));
        return result;
    };
    const auto total = [&] {
        const std::vector<int> w = widths();
        return w[0] + w[1] + w[2];
    };
    const int client = list->GetClientWidth();
    EXPECT_EQ(total(), client);
    // Each step changes what the cached widths were worked out from.
    form->SetWidth(form->GetWidth() - 100);
    Input::ProcessMessages();
    EXPECT_EQ(total(), list->GetClientWidth());
    EXPECT_EQ(list->GetClientWidth(), client - 100);
    const std::vector<int> before = widths();
    list->BeginUpdate();
    list->GetColumn(0)->SetWidth(300);
    list->EndUpdate();
    EXPECT_GT(list->GetHeaderDisplayWidth(0), before[0]);
    list->GetColumn(1)->SetVisible(false);
    EXPECT_EQ(list->GetHeaderDisplayWidth(1), 0);
    EXPECT_EQ(list->GetHeaderDisplayWidth(0) + list->GetHeaderDisplayWidth(2), list->GetClientWidth());
    // Rows enough for the vertical scroll bar narrow the client area.
    const int wide = list->GetClientWidth();
    for (int i = 0; i < 100; ++i)
        list->Add()->SetText(0, "row");
    Input::ProcessMessages();
    ASSERT_LT(list->GetClientWidth(), wide);
    EXPECT_EQ(list->GetHeaderDisplayWidth(0) + list->GetHeaderDisplayWidth(2), list->GetClientWidth());
    list->GetColumn(1)->SetVisible(true);
    list->SetOptions(list->GetOptions() - tloAutoWidth);
    list->GetColumn(2)->SetWidth(123);
    EXPECT_EQ(list->GetHeaderDisplayWidth(2), 123);
}

TEST_F(ControlTest, AHiddenHeaderIsDraggedOutOfTheCustomizingList) {
    Build({0, 0, 0});
    list->SetOptions(list->GetOptions() + tloColumnMoving);
    list->GetColumn(1)->SetVisible(false);
    list->SetSimpleCustomizeBox(true);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    TForm* customizing = list->GetCustomizingForm();
    ASSERT_NE(customizing, nullptr);
    TqmHeadersListBox* box = nullptr;
    for (int i = 0; i < customizing->GetComponentCount() && !box; ++i)
        box = dynamic_cast<TqmHeadersListBox*>(customizing->GetComponents(i));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetItems()->GetCount(), 1);
    const TRect item = box->ItemRect(0);
    const TPoint at = Point(item.Left + 10, (item.Top + item.Bottom) / 2);

    // A press that selects the entry starts no drag.
    Input::Press(box, at.X, at.Y);
    Input::Move(box, at.X + 8, at.Y);
    Input::Release(box, at.X + 8, at.Y);
    EXPECT_EQ(box->GetItemIndex(), 0);
    EXPECT_EQ(list->GetState(), tsNormal);

    // On the selected entry, 3 pixels are not yet a drag; 4 are.
    Input::Press(box, at.X, at.Y);
    Input::Move(box, at.X + 3, at.Y);
    EXPECT_EQ(list->GetState(), tsNormal);
    Input::Move(box, at.X + 4, at.Y);
    EXPECT_EQ(list->GetState(), tsHeaderDragging);

    // Dropped on the first header, the column is shown in its place and leaves the list.
    const TPoint header = box->ScreenToClient(list->ClientToScreen(HeaderPoint(0)));
    Input::Move(box, header.X, header.Y);
    Input::Release(box, header.X, header.Y);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_TRUE(list->GetColumn(0)->GetVisible());
    EXPECT_EQ(list->GetColumn(0)->GetCaption(), "C1");
    EXPECT_EQ(box->GetItems()->GetCount(), 0);

    // Esc cancels a drag.
    list->GetColumn(2)->SetVisible(false);
    list->HideHeader(2);
    ASSERT_EQ(box->GetItems()->GetCount(), 1);
    box->SetItemIndex(0);
    Input::Press(box, at.X, at.Y);
    Input::Move(box, at.X, at.Y + 5);
    EXPECT_EQ(list->GetState(), tsHeaderDragging);
    box->SetFocus();
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
    Input::Release(box, at.X, at.Y + 5);
    EXPECT_FALSE(list->GetColumn(2)->GetVisible());
    customizing->Close();
    Input::ProcessMessages();
}

} // namespace

TEST_F(ControlTest, CreatedColumnsTakeTheNextFreeNameAndOtherClassesLeaveNothing) {
    list->SetName("Grid");
    (new TqmTreeListColumn(form))->SetName("GridColumn1");
    EXPECT_EQ(list->CreateColumn(TComponentClass::Of<TqmTreeListColumn>(), form)->GetName(), "GridColumn2");

    const int components = form->GetComponentCount();
    EXPECT_THROW(list->CreateColumn(TComponentClass::Of<TComponent>(), form), EInvalidqmTreeListOperation);
    EXPECT_EQ(form->GetComponentCount(), components);
}
