/*
 * Sets up headers, bands and view options first, then adds two teams as root nodes with their
 * people as children, all between one BeginUpdate and EndUpdate. Column numbers tie the parts
 * together: the bands name headers by index, and the texts of each node follow the same order.
 * Adding or moving a header therefore means changing the bands, the preview column and the texts
 * as well.
 */
#include "TreeListDemoData.h"

#include "TestTreeList.h"

void FillDemoTreeList(TTestTreeList* list) {
    list->BeginUpdate();
    list->Headers = {TTestHeader{"Name", 140}, TTestHeader{"Given", 90}, TTestHeader{"Phone", 230},
                     TTestHeader{"Roster", 120}, TTestHeader{"Hours", 120}};
    list->Headers[0].Sorted = csUp;
    // Person is 230 wide: headers 0 and 1 fill its first row (140 + 90), header 2 its second.
    list->Bands = {TTestBand{"Person", 230, 40, {{0, 1}, {2}}}, TTestBand{"Rostering", 120, 40, {{3}, {4}}}};
    list->HeaderPanelRows = 2;
    list->Footers = true;
    // The headers use texts 0 to 4; text 5, the note, has no header of its own.
    list->PreviewColumn = 5;
    list->SetShowBands(true);
    list->SetShowIndicator(true);
    list->SetShowFooter(true);
    list->SetShowRowFooter(true);
    list->SetShowGrid(true);
    list->SetOptions(list->GetOptions() + tloPreview - tloRowSelect);
    struct Person {
        const char* Name;
        const char* Given;
        const char* Phone;
        const char* Roster;
        const char* Hours;
        const char* Note;
    };
    const Person north[] = {{"Abernethy", "Isla", "01632 960 014", "Early", "38:00", "Team lead, first aid"},
                            {"Brennan", "Owen", "01632 960 211", "Late", "30:00", "Prefers late shifts"},
                            {"Castell", "Mair", "01632 960 358", "Nights", "40:00", "Night allowance"}};
    const Person south[] = {{"Dunmore", "Ewan", "01632 960 472", "Early", "22:30", "Part time"},
                            {"Elphick", "Rhona", "01632 960 590", "Late", "37:30", "Forklift licence"}};
    auto team = [&](const char* name, const auto& people) {
        TqmTreeListNode* group = list->AddNode(nullptr, {name, "", "", "", "", ""});
        for (const Person& person : people)
            list->AddNode(
                group, {person.Name, person.Given, person.Phone, person.Roster, person.Hours, person.Note});
        group->SetExpanded(true);
    };
    team("North depot", north);
    team("South depot", south);
    list->EndUpdate();
}
