// Header, band and node drags: drop places, drop arrows, the drop's outcome, cursors, the
// scrolling near the edges and the feedback that painting hides.
#include "platform/graphics/Bitmap.h"
#include "TreeListFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/ImgList.h"

namespace {

// Some tests drive whole drags through Input, others ask the list for a drop place without any
// drag going on. The list takes the focus in SetUp so that keys such as Esc reach it.
class TreeListDragTest : public TreeListTest {
protected:
    void SetUp() override {
        TreeListTest::SetUp();
        list->SetFocus();
        Input::ProcessMessages();
    }
    // Computed anew on each call, because tests change bands, header rows and widths after SetUp,
    // and rectangles taken before such a change would be stale.
    TqmTreeListDrawInfo Areas() {
        TqmTreeListDrawInfo info;
        list->CalcDrawInfo(info);
        return info;
    }
    // Takes client coordinates and turns them into the screen coordinates that
    // GetHeaderDropPosition works with. Code tells the outcome: -3 is a move to Band, Row and Col,
    // -2 a place where the header may not go or already is, -1 a point outside the header panel.
    TqmHeaderPosInfo DropAt(int dragged, int x, int y) {
        TqmHeaderPosInfo info;
        list->GetHeaderDropPosition(list->ClientToScreen(Point(x, y)), info, dragged, false);
        return info;
    }
    // For bands Code itself carries the answer: the new band index from 0 up, or -2 and -1 with
    // the same meaning as for headers.
    int BandDropAt(int dragged, int x, int y) {
        TqmHeaderPosInfo info;
        list->GetHeaderDropPosition(list->ClientToScreen(Point(x, y)), info, dragged, true);
        return info.Code;
    }
    // Presses header at x and drags it past the threshold to (toX, toY).
    void DragHeader(int x, int toX, int toY) {
        const int y = Areas().HeaderPanel.Top + 6;
        Input::Press(list, x, y);
        // Ten pixels are past the drag threshold, so the drag has already begun when the pointer
        // goes on to its target.
        Input::Move(list, x + 10, y, {ssLeft});
        Input::Move(list, toX, toY, {ssLeft});
    }
    // The middle of a row, counted from the first row in view; it holds only while the rows have
    // the default height.
    int RowY(int row) {
        return Areas().Nodes.Top + row * list->GetDefaultRowHeight() + list->GetDefaultRowHeight() / 2;
    }
};

struct THeaderDrop {
    const char* What;
    int Dragged, X, Row; // Row: header row of the point (1: the empty second row)
    TqmHeaderPosInfo Expected;
};

TEST_F(TreeListDragTest, HeaderDropPlaces) {
    list->HeaderPanelRows = 2;
    list->LayoutChanged();
    const TqmTreeListDrawInfo info = Areas();
    // The headers are 100 pixels wide, so 0, 1 and 2 cover 0 to 300. Col counts the row without
    // the dragged header: with 0 taken out, {1, 2} remains, and a drop on the right half of header
    // 1 goes in at 1, which gives {1, 0, 2}.
    const THeaderDrop cases[] = {
        {"own right half", 0, 70, 0, {-1, -1, -1, -2}},
        {"left half of the next", 0, 120, 0, {-1, -1, -1, -2}},
        {"right half of the next", 0, 170, 0, {0, 0, 1, -3}},
        {"before the first", 2, 20, 0, {0, 0, 0, -3}},
        {"right of the last band", 0, 350, 0, {0, 0, 2, -3}},
        {"below a header: a new row", 0, 150, 1, {0, 1, 1, -3}},
    };
    for (const THeaderDrop& drop : cases) {
        const int y = info.HeaderPanel.Top + drop.Row * list->GetHeaderRowHeight() + 5;
        const TqmHeaderPosInfo got = DropAt(drop.Dragged, drop.X, y);
        // With -2 there is no target, so Band, Row and Col of the result are not compared.
        if (drop.Expected.Code == -2) {
            EXPECT_EQ(got.Code, -2) << drop.What;
            continue;
        }
        EXPECT_EQ(
            std::make_tuple(got.Band, got.Row, got.Col, got.Code),
            std::make_tuple(drop.Expected.Band, drop.Expected.Row, drop.Expected.Col, drop.Expected.Code))
            << drop.What;
    }
    EXPECT_EQ(DropAt(0, 150, info.Nodes.Top + 5).Code, -1) << "outside the header panel";
}

TEST_F(TreeListDragTest, OnlyOwnColumnsKeepsHeadersInTheirBand) {
    // A covers x from 0 to 200 and B from 200 to 300, so 220 is a point in B, while 20 and 170 are
    // points in A.
    list->Bands = {TTestBand{"A", 200, 20, {{0, 1}}}, TTestBand{"B", 100, 20, {{2}}}};
    list->OnlyOwnBand = 1;
    list->LayoutChanged();
    const int y = Areas().HeaderPanel.Top + 5;
    const TqmHeaderPosInfo into = DropAt(0, 220, y);
    // The band under the point is reported even though the code refuses the drop.
    EXPECT_EQ(std::make_tuple(into.Band, into.Code), std::make_tuple(1, -2));
    const TqmHeaderPosInfo outOf = DropAt(2, 20, y);
    EXPECT_EQ(std::make_tuple(outOf.Band, outOf.Code), std::make_tuple(0, -2));
    EXPECT_EQ(DropAt(0, 170, y).Code, -3) << "inside its own band it moves";
}

TEST_F(TreeListDragTest, BandDropPlacesKeepFixedBandsAtTheEnds) {
    list->Bands = {TTestBand{"A", 100, 20, {{0}}}, TTestBand{"B", 100, 20, {{1}}},
                   TTestBand{"C", 100, 20, {{2}}}};
    list->SetShowBands(true);
    list->FixedLeft = 0;
    list->LayoutChanged();
    const TqmTreeListDrawInfo info = Areas();
    const int y = info.BandPanel.Top + 5;
    const int b = info.Bands[1].Rect.Left, c = info.Bands[2].Rect.Left;
    EXPECT_EQ(BandDropAt(2, 10, y), -2) << "before the fixed-left band";
    EXPECT_EQ(BandDropAt(2, b + 10, y), 1) << "C before B";
    // The index counts the bands without the dragged one: A, B, C without B is A, C, so the place
    // after C is 2 and not 3.
    EXPECT_EQ(BandDropAt(1, c + 80, y), 2) << "B after C";
    EXPECT_EQ(BandDropAt(1, c + 10, y), -2) << "B just before C is where it is";
    EXPECT_EQ(BandDropAt(1, b + 80, y), -2) << "its own place";
    EXPECT_EQ(BandDropAt(1, b + 10, info.Nodes.Top + 5), -1) << "outside the band panel";
}

TEST_F(TreeListDragTest, ArrowsFollowTheDropPlaceAndTheDropMovesTheHeader) {
    Build(1, 0);
    const TqmTreeListDrawInfo info = Areas();
    const int y = info.HeaderPanel.Top + 6;
    DragHeader(50, 270, y); // right half of "Note"
    ASSERT_EQ(list->GetState(), tsHeaderDragging);
    // The right edge of "Note" is at x = 300; the arrows stand 5 pixels left of that edge and 9
    // above the header panel.
    EXPECT_EQ(list->GetDropArrowsPos(), Point(300 - 5, info.HeaderPanel.Top - 9));
    EXPECT_TRUE(list->GetDropArrowsVisible());
    Input::Move(list, 60, y, {ssLeft}); // its own place: no arrows
    EXPECT_FALSE(list->GetDropArrowsVisible());
    Input::Move(list, 120, y, {ssLeft}); // left half of "Kind": the same place again
    EXPECT_FALSE(list->GetDropArrowsVisible());
    Input::Move(list, 230, y, {ssLeft}); // left half of "Note"
    EXPECT_EQ(list->GetDropArrowsPos(), Point(200 - 5, info.HeaderPanel.Top - 9));
    // Painting meanwhile keeps the arrows; the feedback is hidden only while it runs.
    list->HideDragFeedback();
    EXPECT_FALSE(list->GetDropArrowsVisible());
    list->Invalidate();
    list->Update();
    list->ShowDragFeedback();
    EXPECT_TRUE(list->GetDropArrowsVisible());
    Input::Release(list, 230, y);
    EXPECT_FALSE(list->GetDropArrowsVisible()) << "the drop hides the arrows";
    // Header 0 taken out of {0, 1, 2} leaves {1, 2}; the boundary at x = 200 is then index 1,
    // between the two.
    EXPECT_EQ(list->Bands[0].Rows[0], (std::vector<int>{1, 0, 2}));
}

TEST_F(TreeListDragTest, DropsOutsideHideOnlyWhatMayBeHidden) {
    Build(3, 0);
    list->SetOptions(list->GetOptions() + tloExtCustomizing);
    list->Headers[2].DisableCustomizing = true;
    // The second row lies below the header panel, so a release at this height is a drop outside
    // the headers.
    const int rows = RowY(1);
    // A header that may not be hidden stays, with the delete cursor meanwhile.
    DragHeader(250, 250, rows);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(-1124));
    Input::Release(list, 250, rows);
    EXPECT_TRUE(list->Hidden.empty());
    // Without this pause the next press could count as the second half of a double click instead
    // of starting a new drag.
    clock.Advance(GetDoubleClickTime() + 10);
    DragHeader(150, 150, rows);
    Input::Release(list, 150, rows);
    EXPECT_EQ(list->Hidden, (std::vector<int>{1}));
    // Without extended customizing (and no customizing form) nothing is hidden.
    list->SetOptions(list->GetOptions() - tloExtCustomizing);
    clock.Advance(GetDoubleClickTime() + 10);
    DragHeader(50, 50, rows);
    Input::Release(list, 50, rows);
    EXPECT_EQ(list->Hidden, (std::vector<int>{1}));
    // The only visible header stays.
    list->SetOptions(list->GetOptions() + tloExtCustomizing);
    list->Headers[2].DisableCustomizing = false;
    // Header 2 leaves the row without being entered in Hidden, so a change of Hidden below could
    // come only from dropping header 0.
    list->Bands[0].Rows[0] = {0};
    list->LayoutChanged();
    clock.Advance(GetDoubleClickTime() + 10);
    DragHeader(50, 50, rows);
    Input::Release(list, 50, rows);
    EXPECT_EQ(list->Hidden, (std::vector<int>{1}));
}

TEST_F(TreeListDragTest, HeaderDragsScrollSidewaysNearTheEdges) {
    Build(2, 0);
    // Three columns of 300 pixels are wider than the 400 pixel form, which leaves room to scroll.
    list->SetColumns({"A", "B", "C"}, 300);
    Input::ProcessMessages();
    const TqmTreeListDrawInfo info = Areas();
    const int y = info.HeaderPanel.Top + 6;
    const int right = info.Nodes.Right;
    DragHeader(150, right - 5, y);
    clock.Advance(100);
    // Scrolling runs at 32 pixels per 100 ms: 32 after the first 100 ms, 3 * 32 = 96 after 300.
    EXPECT_EQ(list->GetLeftCoord(), 32);
    clock.Advance(200);
    EXPECT_EQ(list->GetLeftCoord(), 96);
    // Back to the left edge: scrolls left to 0, and the tick that finds 0 ends the timer.
    Input::Move(list, info.Nodes.Left + 5, y, {ssLeft});
    // From 96 three steps reach 0 (64, 32, 0), and the rest of the 400 ms lets a further tick find
    // nothing left to scroll.
    clock.Advance(400);
    EXPECT_EQ(list->GetLeftCoord(), 0);
    clock.Advance(100);
    // The pointer still rests near the left edge, so a timer that was still running would bring
    // this back to 0 within the next 300 ms.
    list->SetLeftCoord(64);
    clock.Advance(300);
    EXPECT_EQ(list->GetLeftCoord(), 64) << "the timer is gone";
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
}

TEST_F(TreeListDragTest, NodeDragsShowAPictureAndCopyCursors) {
    Build(4, 0);
    list->SetDragMode(dmAutomatic);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    list->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    // The press below lands on row 1, which is selected already. Such a press leaves the selection
    // whole until the release, so the drag carries both nodes.
    list->Selection = {list->GetItem(0), list->GetItem(1)};
    list->DragCopy = true;
    Input::Press(list, 150, RowY(1), mbLeft);
    Input::Move(list, 150, RowY(1) + 8, {ssLeft});
    Input::Move(list, 150, RowY(2), {ssLeft});
    ASSERT_EQ(list->GetState(), tsNodeDrag);
    TDragImageList* picture = list->GetDragImages();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 126);
    EXPECT_EQ(picture->GetHeight(), list->GetDefaultRowHeight() + 6);
    TDragObject* drag = GetDragObject();
    ASSERT_NE(drag, nullptr);
    const int several = list->GetSelectedCount();
    ASSERT_GT(several, 1);
    EXPECT_EQ(drag->GetDragCursor(true, 0, 0), crMultiDrag);
    // GetDragCursor is passed no keys, so Ctrl has to be set as key state. The copy cursor needs
    // both Ctrl and DragCopy, as the next two checks show.
    Input::SetKeyState(VK_CONTROL, true);
    EXPECT_EQ(drag->GetDragCursor(true, 0, 0), -1139);
    list->DragCopy = false;
    EXPECT_EQ(drag->GetDragCursor(true, 0, 0), crMultiDrag) << "copying not allowed";
    // Ctrl is let go before the drop, so that the key state does not outlast the drag.
    Input::SetKeyState(VK_CONTROL, false);
    Input::Release(list, 150, RowY(2));
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_EQ(list->GetDragImages(), nullptr);
}

TEST_F(TreeListDragTest, DragCollapseTogglesEveryTwoWaits) {
    Build(4, 2);
    list->SetDragMode(dmAutomatic);
    list->SetOptionsEx(list->GetOptionsEx() + tlxDragCollapse);
    list->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    Input::Press(list, 150, RowY(0));
    Input::Move(list, 150, RowY(0) + 6, {ssLeft});
    // At x = 8 the pointer is on the expand button of R2; the roots are collapsed, so row 2 is
    // root 2.
    Input::Move(list, 8, RowY(2), {ssLeft});
    const int wait = list->GetWaitForExpandNodeTime();
    // The first toggle comes after one wait and the second two waits later, at three in all. The
    // checks fall at wait + 10, 2 * wait + 10 and 3 * wait + 10, so the node is open, still open,
    // then closed.
    clock.Advance(wait + 10);
    EXPECT_TRUE(list->GetItem(2)->GetExpanded());
    clock.Advance(wait);
    EXPECT_TRUE(list->GetItem(2)->GetExpanded()) << "the next toggle waits twice as long";
    clock.Advance(wait);
    EXPECT_FALSE(list->GetItem(2)->GetExpanded());
    Input::Release(list, 8, RowY(2));
}

TEST_F(TreeListDragTest, PaintingHidesTheSizingLineOnlyMeanwhile) {
    Build(3, 0);
    list->SetOptionsEx(list->GetOptionsEx() - tlxBandHeaderWidth);
    const TqmTreeListDrawInfo info = Areas();
    const int y = info.HeaderPanel.Top + 6, lineY = info.Nodes.Top + 40;
    // Read before the press, as the colour that must come back whenever the line is hidden.
    const TColor plain = Input::Pixel(list, 140, lineY);
    // Two pixels left of the first header's right edge at 100, which is close enough to start
    // sizing.
    Input::Press(list, 98, y);
    Input::Move(list, 140, y, {ssLeft});
    ASSERT_NE(Input::Pixel(list, 140, lineY), plain);
    list->HideDragFeedback();
    EXPECT_EQ(Input::Pixel(list, 140, lineY), plain);
    list->Invalidate();
    list->Update();
    list->ShowDragFeedback();
    EXPECT_NE(Input::Pixel(list, 140, lineY), plain) << "the line survives a repaint";
    // This repaint is not wrapped in hiding and showing, so the line has to survive the painting
    // by itself.
    list->Invalidate();
    list->Update();
    EXPECT_NE(Input::Pixel(list, 140, lineY), plain);
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(Input::Pixel(list, 140, lineY), plain);
    Input::Release(list, 140, y);
}

} // namespace

namespace {

TEST_F(TreeListDragTest, DropsOnTheCustomizingFormHideButKeepTheLastHeader) {
    Build(3, 0);
    list->ColumnsCustomizing();
    TForm* customizing = list->GetCustomizingForm();
    ASSERT_NE(customizing, nullptr);
    Input::ProcessMessages();
    // Input takes points in the list's client coordinates, so the middle of the other form goes
    // through the screen into them; the result may lie outside the list.
    const TPoint over = list->ScreenToClient(customizing->ClientToScreen(
        Point(customizing->GetClientWidth() / 2, customizing->GetClientHeight() / 2)));
    ASSERT_TRUE(list->IsPointInCustomizingForm(list->ClientToScreen(over)));
    DragHeader(150, over.X, over.Y);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crDrag));
    EXPECT_FALSE(list->GetDropArrowsVisible());
    Input::Release(list, over.X, over.Y);
    EXPECT_EQ(list->Hidden, (std::vector<int>{1}));
    // The last visible header shows the delete cursor there and stays.
    list->Bands[0].Rows[0] = {0};
    list->LayoutChanged();
    clock.Advance(GetDoubleClickTime() + 10);
    DragHeader(50, over.X, over.Y);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(-1124));
    Input::Release(list, over.X, over.Y);
    EXPECT_EQ(list->Hidden, (std::vector<int>{1}));
}

} // namespace

// Writes the drag picture to a file for looking at; the one thing checked is that a picture exists
// during the drag.
TEST_F(TreeListDragTest, ProbeDragPicture) {
    list->BeginUpdate();
    list->AddNode(nullptr, {"Smith, John (Paul)", "root"});
    list->AddNode(nullptr, {"Other", "root"});
    list->EndUpdate();
    list->SetDragMode(dmAutomatic);
    list->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    Input::Press(list, 30, RowY(0), mbLeft);
    Input::Move(list, 30, RowY(0) + 8, {ssLeft});
    Input::Move(list, 30, RowY(1), {ssLeft});
    TDragImageList* picture = list->GetDragImages();
    ASSERT_NE(picture, nullptr);
    TBitmap bitmap;
    bitmap.SetSize(picture->GetWidth(), picture->GetHeight());
    // A strong background colour shows which parts of the picture let the canvas through.
    bitmap.GetCanvas()->GetBrush()->SetColor(clLime);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, picture->GetWidth(), picture->GetHeight()));
    picture->Draw(bitmap.GetCanvas(), 0, 0, 0, true);
    bitmap.SaveToFile("/tmp/appui-drag.png");
    Input::Release(list, 30, RowY(1));
}
