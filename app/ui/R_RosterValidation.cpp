// The printed validation results. The detail band prints once per node of the window's grid, walked in
// tree order from the first root node, so the paper shows the grid's sorting and grouping; group rows
// themselves are not printed. Each cell holds a period as two lines, From above To.
#include "app/ui/R_RosterValidation.h"

#include "app/data/D_Main.h"
#include "app/data/RosterValidationSql.h"
#include "app/ui/M_Preferences.h"
#include "app/ui/M_RosterValidation.h"
#include "controls/ReportFit.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/report/ReportControls.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Variant.h"

namespace {

// Date-times here count days, so half a second is 0.5 / 86400. Adding it before cutting off
// seconds or minutes turns truncation into rounding.
constexpr double halfSecond = 0.5 / 86400;
// One line of text in design pixels. The heights of the detail and heading bands and the offsets
// of second and third lines are multiples of it.
constexpr int lineHeight = 13;

// Left edges of the columns (design pixels; the printable width of A4 is about 698, the heading rule's
// width): four columns of one moment's width, two of a name's and one of a date's after the resource's,
// which takes the rest: names wrap onto the row's second line.
constexpr int pageWidth = 698;
// Widening any of these three columns takes the width from the resource column, because colSlot is
// what remains of pageWidth.
constexpr int columnWidth = 91;
constexpr int nameColumnWidth = 80;
constexpr int dateColumnWidth = 64;
// The edges run 0, 110, 201, 292, 372, 463, 543 and 634. The first step is 698 - 4 * 91 - 2 * 80 -
// 64 = 110, and the last column ends at 634 + 64 = 698, exactly the page width. Headings and
// detail labels share these edges, so they stay aligned.
enum : int {
    colResource = 0,
    colSlot = pageWidth - 4 * columnWidth - 2 * nameColumnWidth - dateColumnWidth,
    colBoundary = colSlot + columnWidth,
    colConstraintName = colBoundary + columnWidth,
    colConstraint = colConstraintName + nameColumnWidth,
    colCommitmentRosterType = colConstraint + columnWidth,
    colCommitment = colCommitmentRosterType + nameColumnWidth,
    colAvailability = colCommitment + columnWidth
};
// Labels are two pixels narrower than their columns, 89, 78 and 62, so that neighbouring texts do
// not touch.
constexpr int momentWidth = columnWidth - 2;
constexpr int nameWidth = nameColumnWidth - 2;
constexpr int availabilityWidth = dateColumnWidth - 2;

// A name longer than its column takes the line below it rather than the next column.
void WrapOnTwoLines(TQRLabel* label) {
    // Overrides the single-line height that NewLabel gave the label, so it has to be called after
    // NewLabel.
    label->SetWordWrap(true);
    label->SetHeight(2 * lineHeight);
}

// Turns Null, empty and unconvertible values into 0, which FormatDateAndTime adds up as nothing. A
// bad value therefore leaves a blank cell instead of stopping the print.
TDateTime DateTimeOf(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return 0;
    try {
        return value.AsDateTime();
    } catch (const EVariantError&) {
        return 0;
    }
}

} // namespace

TRRosterValidation::TRRosterValidation(TComponent* owner) : TQuickRep(owner) {
    SetName("RRosterValidation");
    SetReportTitle("Roster Validation Results");
    TQRPage* page = GetPage();
    page->SetPaperSize(qrpA4);
    page->SetOrientation(poPortrait);
    // One value goes to all four margin setters through member pointers. pageWidth is the
    // printable width these margins leave, so a wider margin needs narrower columns as well.
    for (auto set : {&TQRPage::SetTopMargin, &TQRPage::SetBottomMargin, &TQRPage::SetLeftMargin,
                     &TQRPage::SetRightMargin})
        (page->*set)(12.7);
    SetOptions({qoFirstPageHeader, qoLastPageFooter});
    GetFont()->SetSize(7);
    CreatePageHeader();
    CreateDetail();
}

// The report owns each label and so frees it; the band is only its parent. The width is fixed with
// auto-size off, so a long caption cannot grow into the next column.
TQRLabel* TRRosterValidation::NewLabel(TQRCustomBand* band, const char* name, const std::string& caption,
                                       int left, int top, int width) {
    auto* label = new TQRLabel(this);
    label->SetName(name);
    label->SetParentBand(band);
    label->SetBounds(left, top, width, lineHeight);
    label->SetAutoSize(false);
    label->SetCaption(caption);
    return label;
}

void TRRosterValidation::CreatePageHeader() {
    bndPageHeader = new TQRBand(this);
    bndPageHeader->SetName("bndPageHeader");
    bndPageHeader->SetParentReport(this);
    bndPageHeader->SetBandType(rbPageHeader);
    bndPageHeader->SetHeight(88);
    const int width = pageWidth;
    // Header and footer labels start empty; DoBeforePrint reads their texts anew for each run.
    qrlHeader = NewLabel(bndPageHeader, "qrlHeader", "", 0, 0, width);
    qrlHeader->SetAlignment(taCenter);
    TQRLabel* title = NewLabel(bndPageHeader, "qrlTitle", "Roster Validation Results", 0, 18, width);
    title->GetFont()->SetSize(12);
    title->GetFont()->SetStyle({fsBold});
    title->SetHeight(22);
    title->SetAlignment(taCenter);
    NewLabel(bndPageHeader, "qrlRosterTypeCaption", "Roster Type :", 0, 48, 60);
    // This class sets no text for qrlRosterType, qrlFrom and qrlTo; they print empty unless filled
    // through the public fields before the run.
    qrlRosterType = NewLabel(bndPageHeader, "qrlRosterType", "", 62, 48, 300);
    NewLabel(bndPageHeader, "qrlFromCaption", "From :", 0, 62, 60);
    qrlFrom = NewLabel(bndPageHeader, "qrlFrom", "", 62, 62, 120);
    NewLabel(bndPageHeader, "qrlToCaption", "To :", 190, 62, 30);
    qrlTo = NewLabel(bndPageHeader, "qrlTo", "", 222, 62, 120);
    auto* page = new TQRSysData(this);
    page->SetName("qrsPage");
    page->SetParentBand(bndPageHeader);
    page->SetData(qrsPageNumber);
    page->SetText("Page : ");
    // The box reaches from 578 to the right page edge at 698, and right alignment keeps the number
    // against that edge as it gains digits.
    page->SetAlignment(taRightJustify);
    page->SetAutoSize(false);
    page->SetBounds(width - 120, 48, 120, lineHeight);

    // The column headings, on every page below the header.
    bndPageHeader->SetHasChild(true);
    // The child band exists only once SetHasChild(true) has been called, so the two lines cannot
    // be swapped.
    TQRChildBand* headings = bndPageHeader->GetChildBand();
    headings->SetName("chbHeadings");
    // Three text lines, at 0, 13 and 26, and the rule at 41, two pixels high, fit in the resulting
    // 45.
    headings->SetHeight(3 * lineHeight + 6);
    // The groups' titles in bold on the first line; the names of the texts a group shows beside its
    // period below them, as From and To are.
    const struct {
        const char* name;
        const char* caption;
        int left;
        bool title;
    } headers[] = {{"qrlResourceHeading", "Resource", colResource, true},
                   {"qrlSlotHeading", "Slot Details", colSlot, true},
                   {"qrlBoundaryHeading", "Boundary", colBoundary, true},
                   {"qrlConstraintHeading", "Constraint", colConstraintName, true},
                   {"qrlConstraintNameHeading", "Constraint Name", colConstraintName, false},
                   {"qrlCommitmentHeading", "Commitment", colCommitmentRosterType, true},
                   {"qrlRosterTypeHeading", "Roster Type", colCommitmentRosterType, false},
                   {"qrlAvailabilityHeading", "Availability", colAvailability, true}};
    for (const auto& header : headers) {
        if (header.title) {
            // The Constraint and Commitment titles start over their name columns and are wider
            // than these. They may run on into the period column beside them, which has no title
            // of its own on this line.
            TQRLabel* label = NewLabel(headings, header.name, header.caption, header.left, 0,
                                       header.left == colAvailability ? availabilityWidth : momentWidth);
            label->GetFont()->SetStyle({fsBold});
            continue;
        }
        WrapOnTwoLines(NewLabel(headings, header.name, header.caption, header.left, lineHeight, nameWidth));
    }
    // The number only makes the component names unique, from qrlFromHeading1 to qrlFromHeading5;
    // the printed captions are the same in each column.
    int index = 0;
    for (int left : {colSlot, colBoundary, colConstraint, colCommitment, colAvailability}) {
        const std::string number = std::to_string(++index);
        NewLabel(headings, ("qrlFromHeading" + number).c_str(), "From", left, lineHeight, 40);
        NewLabel(headings, ("qrlToHeading" + number).c_str(), "To", left, 2 * lineHeight, 40);
    }
    auto* line = new TQRShape(this);
    line->SetName("qrsHeadingLine");
    line->SetParentBand(headings);
    line->SetShape(qrsHorLine);
    line->SetBounds(0, 3 * lineHeight + 2, width, 2);

    bndPageFooter = new TQRBand(this);
    bndPageFooter->SetName("bndPageFooter");
    bndPageFooter->SetParentReport(this);
    bndPageFooter->SetBandType(rbPageFooter);
    bndPageFooter->SetHeight(lineHeight + 4);
    qrlFooter = NewLabel(bndPageFooter, "qrlFooter", "", 0, 4, width);
    qrlFooter->SetAlignment(taCenter);
}

void TRRosterValidation::CreateDetail() {
    dtb = new TQRBand(this);
    dtb->SetName("dtb");
    dtb->SetParentReport(this);
    dtb->SetBandType(rbDetail);
    // Room for two lines starting at 1 and 14, the second ending at 27, in a band of 29.
    dtb->SetHeight(2 * lineHeight + 3);
    // BeforePrint fills the labels from CurrentNode and AfterPrint moves it on, so the order of
    // the two matters. The walk relies on AfterPrint also following a band that BeforePrint held
    // back; otherwise it would stay on the first group row.
    dtb->BeforePrint = [this](TQRCustomBand*, bool& printBand) { dtbBeforePrint(printBand); };
    dtb->AfterPrint = [this](TQRCustomBand*, bool) { dtbAfterPrint(); };
    auto name = [this](const char* label, int left, int width) {
        TQRLabel* made = NewLabel(dtb, label, "", left, 1, width);
        WrapOnTwoLines(made);
        return made;
    };
    // The resource text starts at 0 and is 106 wide, which leaves a gap of 4 before the slot
    // column.
    qrlResource = name("qrlResource", colResource, colSlot - 4);
    qrlResource->GetFont()->SetStyle({fsBold});
    // Makes the two labels of a period, begin above end, and stores them in the members passed by
    // reference.
    auto period = [this](const char* name, int left, TQRLabel*& begin, TQRLabel*& end,
                         int width = momentWidth) {
        begin = NewLabel(dtb, (std::string(name) + "Begin").c_str(), "", left, 1, width);
        end = NewLabel(dtb, (std::string(name) + "End").c_str(), "", left, 1 + lineHeight, width);
    };
    period("qrlSlot", colSlot, qrlSlotBegin, qrlSlotEnd);
    period("qrlBoundary", colBoundary, qrlBoundaryBegin, qrlBoundaryEnd);
    qrlConstraintName = name("qrlConstraintName", colConstraintName, nameWidth);
    period("qrlConstraint", colConstraint, qrlConstraintBegin, qrlConstraintEnd);
    qrlCommitmentRosterType = name("qrlCommitmentRosterType", colCommitmentRosterType, nameWidth);
    period("qrlCommitment", colCommitment, qrlCommitmentBegin, qrlCommitmentEnd);
    period("qrlAvailability", colAvailability, qrlAvailabilityBegin, qrlAvailabilityEnd, availabilityWidth);
}

std::string TRRosterValidation::FormatDateAndTime(const Variant& date, const Variant& time,
                                                  const std::string& format) {
    // Rounded to the second, so that a time stored a little early does not show the minute before.
    const TDateTime datePart = DateTimeOf(date);
    // With date 45000 and time 0.33333 (a fraction of a second before 08:00), adding half a second
    // carries the time past 08:00, so a format without seconds shows 08:00 and not 07:59.
    const TDateTime timePart = DateTimeOf(time);
    // The tolerance, under a hundredth of a second, treats rounding noise like 0. Without this
    // test an empty period would print as the zero date.
    if (datePart + timePart <= 1e-7) return std::string();
    return FormatDateTime(format, Int(datePart + halfSecond) + Frac(timePart + halfSecond));
}

void TRRosterValidation::DoBeforePrint(bool& printReport) {
    // Page set-up and texts are settled before the base class is told that printing starts.
    FitReportToPrinterPaper(this, qrpA4);
    qrlHeader->SetCaption(DMain ? DMain->GetRegistryValue(ReportsHeaderKey, "") : std::string());
    qrlFooter->SetCaption(DMain ? DMain->GetRegistryValue(ReportsFooterKey, "") : std::string());
    TqmDBGrid* grid = ValidationForm ? ValidationForm->dbg : nullptr;
    // Each run starts again at the first root node, since a finished walk leaves CurrentNode null.
    // An empty grid gives null too, and DoNeedData then reports no rows.
    CurrentNode = grid && grid->GetCount() > 0 ? grid->GetItem(0) : nullptr;
    // Without a window there is nothing to read, so the run is refused. The base class gets this
    // answer and is called last.
    printReport = ValidationForm != nullptr;
    TQuickRep::DoBeforePrint(printReport);
}

void TRRosterValidation::DoNeedData(bool& moreData) {
    // One detail band is asked for per node, group rows included; dtbBeforePrint suppresses those.
    moreData = CurrentNode != nullptr;
    TQuickRep::DoNeedData(moreData);
}

Variant TRRosterValidation::NodeValue(const char* field) const {
    // Needs both ValidationForm and CurrentNode; dtbBeforePrint returns before any call when there
    // is no node. A field without a grid column yields Null and prints as blank.
    TqmDBTreeListColumn* column = ValidationForm->dbg->ColumnByFieldName(field);
    return column ? CurrentNode->GetValue(column->GetIndex()) : Variant::Null();
}

std::string TRRosterValidation::NodeMoment(const char* date, const char* time) const {
    // The formats are read at each call, so the text follows the current locale settings.
    return FormatDateAndTime(NodeValue(date), NodeValue(time),
                             FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat);
}

void TRRosterValidation::dtbBeforePrint(bool& printBand) {
    // A node with children is a group row and carries no finding of its own; only leaves print.
    if (!CurrentNode || CurrentNode->GetCount() > 0) {
        printBand = false;
        return;
    }
    qrlResource->SetCaption(VarToStr(NodeValue("ResourceError")));
    qrlSlotBegin->SetCaption(NodeMoment("DateBegin", "TimeBegin"));
    qrlSlotEnd->SetCaption(NodeMoment("DateEnd", "TimeEnd"));
    // The same labels serve every row and the switch fills just one group of them. Without this
    // clearing, a boundary finding after a constraint finding would still show the constraint's
    // name and period.
    for (TQRLabel* label : {qrlBoundaryBegin, qrlBoundaryEnd, qrlConstraintName, qrlConstraintBegin,
                            qrlConstraintEnd, qrlCommitmentRosterType, qrlCommitmentBegin, qrlCommitmentEnd,
                            qrlAvailabilityBegin, qrlAvailabilityEnd})
        label->SetCaption("");
    const Variant type = NodeValue("ErrorType");
    // A Null type counts as 0. A type that matches no case still prints its resource and slot,
    // with the other columns blank.
    switch (type.IsNull() ? 0 : type.AsInteger()) {
    case vetBoundary:
        qrlBoundaryBegin->SetCaption(NodeMoment("RosterDateBegin", "RosterTimeBegin"));
        qrlBoundaryEnd->SetCaption(NodeMoment("RosterDateEnd", "RosterTimeEnd"));
        break;
    case vetConstraint:
        qrlConstraintName->SetCaption(VarToStr(NodeValue("ConstraintName")));
        qrlConstraintBegin->SetCaption(NodeMoment("ConstraintDateBegin", "ConstraintTimeBegin"));
        qrlConstraintEnd->SetCaption(NodeMoment("ConstraintDateEnd", "ConstraintTimeEnd"));
        break;
    case vetCommitment:
        qrlCommitmentRosterType->SetCaption(VarToStr(NodeValue("CommitmentRosterType")));
        qrlCommitmentBegin->SetCaption(NodeMoment("CommitmentDateBegin", "CommitmentTimeBegin"));
        qrlCommitmentEnd->SetCaption(NodeMoment("CommitmentDateEnd", "CommitmentTimeEnd"));
        break;
    case vetPersonAvailability:
    case vetAssetAvailability:
        // Availability is shown as whole days: the Null time adds 0 and the format has only the
        // date, which fits the narrower column.
        qrlAvailabilityBegin->SetCaption(FormatDateAndTime(NodeValue("AvailabilityDateBegin"),
                                                           Variant::Null(), FormatSettings.ShortDateFormat));
        qrlAvailabilityEnd->SetCaption(FormatDateAndTime(NodeValue("AvailabilityDateEnd"), Variant::Null(),
                                                         FormatSettings.ShortDateFormat));
        break;
    }
}

void TRRosterValidation::dtbAfterPrint() {
    if (!CurrentNode) return;
    // Children come before siblings, and whether the node is expanded is not asked.
    if (CurrentNode->GetCount() > 0) {
        CurrentNode = CurrentNode->GetItem(0);
        return;
    }
    TqmTreeListNode* node = CurrentNode;
    // From a leaf, climbs to the nearest node that has a next sibling. With group A holding a1 and
    // a2, followed by group B, the walk goes A, a1, a2, then up to A and across to B. After the
    // last leaf the climb ends in null, and DoNeedData ends the report.
    while (node && !node->GetNextSibling())
        node = node->GetParent();
    CurrentNode = node ? node->GetNextSibling() : nullptr;
}
