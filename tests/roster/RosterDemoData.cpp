// The demo roster: five people over one week in early and late shifts, some with stand-ins, two
// clashing slots and one that leaves the limit hours, so every colour of the chart shows.
#include "RosterDemoData.h"

#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "roster/RosterChart.h"

namespace {

// FillDemoChart copies these fields to a new ruler unit. The rows are filled in by position, so
// the order here must match theirs. Marks and Captions hold the zoom factors at which the unit's
// tick or text is shown; an empty set shows it at none.
struct UnitRow {
    const char* Name;
    double Minutes;
    const char* Format;
    TRosterUnitCaptionAlignment Alignment;
    TRosterUnitCaptionLocation Location;
    TRosterZoomFactors Marks;
    TRosterZoomFactors Captions;
    int Height;
    int Width;
};

// Units take turns as the zoom grows coarser: at rzfMinute5 the ticks come from 30 Minutes, 1
// Hour, 4 Hours and 1 Day, the texts from 4 Hours and 1 Day. A Short unit shares no caption factor
// with its long form, so a stretch is not captioned twice.
const UnitRow units[] = {
    {"15 Minutes", 15, "h:nn", rucaCenter, ruclBottom, {rzfMinute, rzfMinute2}, {}, 3, 1},
    {"30 Minutes",
     30,
     "h:nn",
     rucaCenter,
     ruclBottom,
     {rzfMinute, rzfMinute2, rzfMinute5},
     {rzfMinute},
     5,
     1},
    {"1 Hour",
     60,
     "h:nn",
     rucaCenter,
     ruclBottom,
     {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10},
     {rzfMinute, rzfMinute2},
     8,
     1},
    {"4 Hours",
     240,
     "h:nn",
     rucaCenter,
     ruclBottom,
     {rzfMinute5, rzfMinute10, rzfMinute15, rzfMinute20},
     {rzfMinute5},
     10,
     1},
    {"12 Hours",
     720,
     "h:nn",
     rucaCenter,
     ruclBottom,
     {rzfMinute20, rzfMinute30, rzfHour},
     {rzfMinute10, rzfMinute15, rzfMinute20},
     12,
     1},
    {"12 Hours (Short)", 720, "h", rucaCenter, ruclBottom, {}, {rzfMinute30, rzfHour}, 12, 1},
    {"1 Day",
     1440,
     "dddd d",
     rucaFill,
     ruclTop,
     {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10, rzfMinute15, rzfMinute20, rzfMinute30, rzfHour},
     {rzfMinute, rzfMinute2, rzfMinute5, rzfMinute10},
     15,
     2},
    {"1 Day (Short)",
     1440,
     "ddd",
     rucaFill,
     ruclTop,
     {},
     {rzfMinute15, rzfMinute20, rzfMinute30, rzfHour},
     15,
     2},
    {"1 Week", 10080, "d mmm", rucaCenter, ruclBottom, {}, {rzfHour}, 15, 3},
};

struct Person {
    const char* Name;
    int Id;
};

const Person people[] = {
    {"Ann Archer", 11}, {"Ben Boyd", 12}, {"Cara Cole", 13}, {"Dev Dunn", 14}, {"Eli Ford", 15}};

} // namespace

void FillDemoChart(TRoster* chart, TDateTime monday) {
    // Held until the function returns, so validity is worked out once the slots and limits are all
    // in place.
    TRosterUpdateLock lock(*chart);
    for (const UnitRow& row : units) {
        TRosterUnit* unit = chart->GetUnits()->Add();
        unit->SetName(row.Name);
        unit->SetMinutes(row.Minutes);
        unit->SetFormat(row.Format);
        unit->SetCaptionAlignment(row.Alignment);
        unit->SetCaptionLocation(row.Location);
        unit->SetMarkZoomFactors(row.Marks);
        unit->SetCaptionZoomFactors(row.Captions);
        unit->SetHeight(row.Height);
        unit->SetWidth(row.Width);
    }
    chart->UpdateUnits();
    // Id 1 in these three lists is what the slots below refer to by number.
    chart->GetSlotStatus()->AddObject("Confirmed", IdToObject(1));
    chart->GetSlotType()->AddObject("Regular", IdToObject(1));
    chart->GetSlotReason()->AddObject("Training", IdToObject(1));
    chart->SetDTBegin(monday + 6.0 / 24);
    chart->SetDTEnd(monday + 5 + 22.0 / 24);
    chart->SetLimitHoursBegin(6.0 / 24);
    chart->SetLimitHoursEnd(22.0 / 24);
    chart->SetDTBeginView(monday + 6.0 / 24);
    for (int day = 0; day < 5; ++day) {
        for (int p = 0; p < 5; ++p) {
            // Shifts alternate by day and person: on day 0 people 0, 2 and 4 start at 06:00,
            // people 1 and 3 at 14:00.
            const bool early = (day + p) % 2 == 0;
            const TDateTime begin = monday + day + (early ? 6.0 : 14.0) / 24;
            TRosterSlot* slot = chart->GetSlots()->Add();
            slot->SetDTEnd(begin + 8.0 / 24);
            slot->SetDTBegin(begin);
            slot->SetResource(0, people[p].Name, people[p].Id);
            slot->SetResourceAllocationStatus(1);
            slot->SetResourceAllocationType(1);
            if ((day * 5 + p) % 3 == 0) {
                const Person& standIn = people[(p + 2) % 5];
                slot->SetResource(1, standIn.Name, standIn.Id);
                slot->SetStandInReasonType(1);
            }
        }
    }
    // A clash in Ben's row and a late slot past the limit hours, to show the invalid colours.
    TRosterSlot* clash = chart->GetSlots()->Add();
    // Tuesday 07:00 to 11:00 lies within this person's early shift of 06:00 to 14:00, so both
    // slots turn invalid.
    clash->SetDTEnd(monday + 1 + 11.0 / 24);
    clash->SetDTBegin(monday + 1 + 7.0 / 24);
    clash->SetResource(0, people[1].Name, people[1].Id);
    TRosterSlot* late = chart->GetSlots()->Add();
    // Thursday 19:00 to 23:30. Id 16 is not among people, so the slot has a row to itself and only
    // the 22:00 limit makes it invalid.
    late->SetDTEnd(monday + 3 + 23.5 / 24);
    late->SetDTBegin(monday + 3 + 19.0 / 24);
    late->SetResource(0, "Fay Gray", 16);
    chart->SetLimitHours(true);
}
