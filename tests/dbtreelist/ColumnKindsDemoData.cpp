// The column kinds' demo data: six people with a value for each kind and one row of Nulls.
#include "ColumnKindsDemoData.h"

#include "FieldMaking.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"

#include <string>

namespace {

// A small picture: a coloured disc on white.
std::string Portrait(TColor color, int width, int height) {
    // Draws into a temporary bitmap and returns its saved bytes, which become the value of a Photo
    // field.
    std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
    bitmap->SetSize(width, height);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, width, height));
    canvas->GetBrush()->SetColor(color);
    // Multiplying before dividing matters in integer arithmetic, as 3 / 4 would be 0. For 48 x 64
    // the disc spans (12, 8) to (36, 40) and the block below it (8, 40) to (40, 64), so the two
    // meet at height 40.
    canvas->Ellipse(width / 4, height / 8, width * 3 / 4, height * 5 / 8);
    canvas->Rectangle(width / 6, height * 5 / 8, width * 5 / 6, height);
    return bitmap->SaveToBytes();
}

// Three status images: green, amber and red squares.
TCustomImageList* StatusImages(TComponent* owner) {
    auto* images = new TCustomImageList(16, 16, owner);
    // The order counts: the Status column pairs these images by position with its values ok, late
    // and off. TColor holds blue, green, red from the high byte down, so 0x0080FF is full red with
    // half green.
    for (TColor color : {clGreen, TColor(0x0080FF), clRed}) {
        std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
        bitmap->SetSize(16, 16);
        // Olive serves as the mask colour, so the two-pixel margin around each square turns
        // transparent in AddMasked. None of the squares may use it.
        bitmap->GetCanvas()->GetBrush()->SetColor(clOlive);
        bitmap->GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        bitmap->GetCanvas()->GetBrush()->SetColor(color);
        bitmap->GetCanvas()->FillRect(Rect(2, 2, 14, 14));
        images->AddMasked(bitmap.get(), clOlive);
    }
    return images;
}

// Creates a column of the class the caller names, binds it to a field and sets its width. The cast
// holds because the grid is asked for exactly that class. TColumn appears only in the result, so
// it can't be deduced and must be written out in each call.
template <class TColumn> TColumn* Column(TqmDBGrid* grid, TComponent* owner, const char* field, int width) {
    auto* column = static_cast<TColumn*>(grid->CreateColumnEx(TComponentClass::Of<TColumn>(), owner));
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
}

} // namespace

// Builds the team names, then the main data with its lookup into them, then the columns, and
// connects the grid to the data last. The datasets, the data source and the columns are created
// with the given owner.
void SetUpKindsGrid(TqmDBGrid* grid, TComponent* owner) {
    TqmMemoryData* teams = MakeNames(owner, {{1, "Blue"}, {2, "Red"}, {3, "Redwood"}, {4, "Green"}});

    auto* data = new TqmMemoryData(owner);
    AddField(data, "ID", ftInteger);
    AddField(data, "Name", ftString, 20);
    AddField(data, "Code", ftString, 8);
    AddField(data, "Start", ftDateTime);
    AddField(data, "Active", ftBoolean);
    AddField(data, "Status", ftString, 8);
    AddField(data, "Hours", ftInteger);
    AddField(data, "TeamId", ftInteger);
    AddField(data, "Grade", ftString, 10);
    AddField(data, "Amount", ftFloat);
    AddField(data, "Notes", ftMemo);
    AddField(data, "Web", ftString, 40);
    AddField(data, "Shift", ftTime);
    AddField(data, "Rate", ftCurrency);
    AddField(data, "Comment", ftMemo);
    AddField(data, "Photo", ftGraphic);
    // Comes after the sixteen stored fields, so the values passed to AppendRecord line up with
    // those by position. Team gets no value of its own; it is found through TeamId.
    AddNameLookup(data, "Team", "TeamId", teams);
    data->Open();
    const char* names[] = {"Ann Lee", "Bob Marsh", "Cid Okafor", "Dee Park", "Eve Quinn"};
    const TColor colors[] = {clNavy, clMaroon, clGreen, clPurple, clTeal};
    // For i = 3 this gives Dee Park with code R-103, not active, status ok, 9 hours, team 4
    // (Green), Senior, amount 50 and rate 23.75. Row i = 1 has Null notes and row i = 2 a mail
    // link in place of a web address.
    for (int i = 0; i < 5; ++i)
        data->AppendRecord(
            {Variant(i + 1), Variant(names[i]), Variant("R-" + std::to_string(100 + i)),
             Variant(EncodeDate(2026, 3, 2 + i) + EncodeTime(8 + i, 15, 30, 0)), Variant(i % 2 == 0),
             Variant(i % 3 == 0   ? "ok"
                     : i % 3 == 1 ? "late"
                                  : "off"),
             Variant(6 + i), Variant(1 + i % 4), Variant(i % 2 ? "Senior" : "Junior"),
             Variant(12.5 * (i + 1)),
             Variant(i == 1 ? Null : Variant("Allergic to peanuts.\nPrefers mornings.")),
             Variant(i == 2 ? "mailto:cid@example.org" : "https://example.org/staff/" + std::to_string(i)),
             Variant(EncodeTime(7 + i, 30, 0, 0)), Variant(20.0 + i * 1.25),
             Variant("Line one of " + std::string(names[i]) + "\nLine two"),
             Variant(Portrait(colors[i], 48, 64))});
    // Only ID and Name are given; the fields after them stay Null.
    data->AppendRecord({Variant(6), Variant("(Nulls)")});
    // Appending leaves the cursor on the last row, so it is moved back to the top.
    data->First();
    auto* source = new TDataSource(owner);
    source->SetDataSet(data);

    grid->SetOptionsEx(grid->GetOptionsEx() + egoShowButtonAlways);
    grid->SetDefaultRowHeight(40);
    Column<TqmDBGridMaskColumn>(grid, owner, "Name", 90);
    auto* button = Column<TqmDBGridButtonColumn>(grid, owner, "Code", 70);
    button->SetShowButtonStyle(sbAlways);
    Column<TqmDBGridDateColumn>(grid, owner, "Start", 130);
    auto* check = Column<TqmDBGridCheckColumn>(grid, owner, "Active", 50);
    // Affects the last row, whose Active is Null and neither true nor false.
    check->SetShowNullFieldStyle(nsGrayedChecked);
    // The pictures early, so that their tool bar and popup open beside them on a small screen.
    Column<TqmDBGridGraphicColumn>(grid, owner, "Photo", 50);
    // A second column on the same field, so one picture can be tried in both editors; the caption
    // tells them apart.
    auto* photoPopup = Column<TqmDBGridBlobColumn>(grid, owner, "Photo", 50);
    photoPopup->SetCaption("Photo popup");
    auto* image = Column<TqmDBGridImageColumn>(grid, owner, "Status", 80);
    image->SetImages(StatusImages(owner));
    // Values, images and descriptions match line by line: "late" is the second line, so it shows
    // the amber square and "Late".
    image->GetValues()->SetText("ok\nlate\noff");
    image->GetDescriptions()->SetText("On time\nLate\nOff duty");
    image->SetShowDescription(true);
    Column<TqmDBGridSpinColumn>(grid, owner, "Hours", 50);
    Column<TqmDBGridLookupColumn>(grid, owner, "Team", 80);
    auto* pick = Column<TqmDBGridPickColumn>(grid, owner, "Grade", 70);
    // "Lead" occurs in no record and can only be chosen from the list.
    pick->GetItems()->SetText("Junior\nSenior\nLead");
    Column<TqmDBGridCalcColumn>(grid, owner, "Amount", 70);
    Column<TqmDBGridBlobColumn>(grid, owner, "Notes", 50);
    Column<TqmDBGridHyperLinkColumn>(grid, owner, "Web", 150);
    Column<TqmDBGridTimeColumn>(grid, owner, "Shift", 60);
    Column<TqmDBGridCurrencyColumn>(grid, owner, "Rate", 60);
    Column<TqmDBGridMemoColumn>(grid, owner, "Comment", 130);
    // ID differs in every row, including the row of Nulls, so it can identify a record.
    grid->SetKeyField("ID");
    grid->SetDataSource(source);
}
