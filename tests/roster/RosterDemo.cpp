// The demo program: a window with a roster chart holding a week of slots for a few resources,
// to try the chart by hand (drag slots, Alt+drag, right-click for the slot actions).
#include "RosterDemoData.h"
#include "platform/forms/Forms.h"
#include "roster/RosterChart.h"

int main() {
    Application->Initialize();
    Application->SetTitle("Roster chart");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Roster chart");
    form->SetBounds(100, 100, 1100, 420);
    auto* chart = new TRoster(form);
    chart->SetParent(form);
    chart->SetAlign(alClient);
    FillDemoChart(chart, EncodeDate(2026, 3, 2));
    Application->Run();
    return 0;
}
