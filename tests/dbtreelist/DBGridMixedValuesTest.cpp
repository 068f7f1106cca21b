// Grouping by values of mixed kinds: text, whole and real numbers, dates, Booleans and Nulls in one
// column. The groups follow the variant order (Null first, then Booleans, numbers and dates by
// value, then text), equal values make one group, and every way of building or sorting the groups
// gives the same rows in the same order.
#include "DBGridFixture.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <map>

namespace {

// A text field whose value takes its kind from a prefix: "n:" a whole number, "f:" a real, "d:" a
// date (yyyymmdd), "b:" a Boolean; any other text is text.
class TMixedField : public TStringField {
    TL_CLASS(TMixedField, TStringField)
    using TStringField::TStringField;

protected:
    Variant GetValueAsVariant() const override {
        const std::string text = GetAsString();
        if (text.size() < 2 || text[1] != ':') return text;
        const std::string value = text.substr(2);
        switch (text[0]) {
        case 'n':
            return StrToInt(value);
        case 'f':
            return StrToFloat(value);
        case 'd':
            return Variant::FromDateTime(EncodeDate(
                StrToInt(value.substr(0, 4)), StrToInt(value.substr(4, 2)), StrToInt(value.substr(6, 2))));
        case 'b':
            return value == "1";
        default:
            return text;
        }
    }
};

const std::vector<StaffRow> mixed = {
    {1, "Ann", "Red", 1, 1},       {2, "Bob", "n:9", 2, 1},    {3, "Cy", nullptr, 3, 1},
    {4, "Di", "d:20240102", 4, 1}, {5, "Ed", "f:2.5", 5, 1},   {6, "Flo", "10", 6, 1},
    {7, "Gus", nullptr, 7, 1},     {8, "Hal", "b:1", 8, 1},    {9, "Ivy", "n:9", 9, 1},
    {10, "Jo", "n:-3", 1, 1},      {11, "Kim", "f:9.0", 2, 1},
};

} // namespace

class DBGridMixedValuesTest : public DBGridTest {
protected:
    // The dataset again with Team as a mixed field that shows its value's text.
    void SetUp() override {
        DBGridTest::SetUp();
        data->Close();
        TFieldDefs* defs = data->GetFieldDefs();
        for (int i = 0; i < defs->GetCount(); ++i) {
            TFieldDef* def = defs->GetItems(i);
            if (def->GetName() != "Team") {
                def->CreateField(data, data);
                continue;
            }
            auto* team = new TMixedField(data);
            team->SetSize(def->GetSize());
            team->SetFieldName("Team");
            team->SetDataSet(data);
            team->OnGetText = [](TField* field, std::string& text, bool) {
                text = VarToStr(field->GetAsVariant());
            };
        }
        data->Open();
    }
    void Refill(std::vector<StaffRow> rows) {
        data->ClearRecords();
        Fill(rows);
    }
    // The top group rows in order, each with the names of the records below it sorted, and the
    // number of records.
    std::string Groups() {
        std::string text;
        int records = 0;
        const int name = Column("Name")->GetIndex();
        for (int i = 0; i < grid->GetCount(); ++i) {
            TqmTreeListNode* group = grid->GetItem(i);
            std::vector<std::string> names;
            std::vector<TqmTreeListNode*> pending{group};
            while (!pending.empty()) {
                TqmTreeListNode* node = pending.back();
                pending.pop_back();
                if (node->GetCount() == 0) names.push_back(grid->GetNodeString(node, name));
                for (int j = 0; j < node->GetCount(); ++j)
                    pending.push_back(node->GetItem(j));
            }
            std::sort(names.begin(), names.end());
            records += static_cast<int>(names.size());
            text += "[" + grid->GetNodeString(group, 0) + "]";
            for (const std::string& each : names)
                text += " " + each;
            text += "\n";
        }
        return text + std::to_string(records) + " records";
    }
};

TEST_F(DBGridMixedValuesTest, GroupsFollowTheVariantOrderWhateverBuildsThem) {
    const std::string date = VarToStr(Variant::FromDateTime(EncodeDate(2024, 1, 2)));
    const std::string ascending =
        "[Team :  ] Cy Gus\n[Team : " + VarToStr(true) +
        " ] Hal\n[Team : -3 ] Jo\n[Team : 2.5 ] Ed\n[Team : 9 ] Bob Ivy Kim\n[Team : " + date +
        " ] Di\n[Team : 10 ] Flo\n[Team : Red ] Ann\n11 records";
    const std::string descending =
        "[Team : Red ] Ann\n[Team : 10 ] Flo\n[Team : " + date +
        " ] Di\n[Team : 9 ] Bob Ivy Kim\n[Team : 2.5 ] Ed\n[Team : -3 ] Jo\n[Team : " + VarToStr(true) +
        " ] Hal\n[Team :  ] Cy Gus\n11 records";
    std::vector<StaffRow> reversed(mixed.rbegin(), mixed.rend());
    grid->SetOptions(grid->GetOptions() + egoSmartReload);
    grid->SetOptionsEx(grid->GetOptionsEx() + egoAutoSort + egoAnsiSort);
    Fill(mixed);
    Connect();
    int reads = 0;
    grid->OnClearNodeData = [&](TObject*) { ++reads; };
    struct Step {
        const char* what;
        std::function<void()> run;
        const std::string& expected;
        bool readsDataSet;
    };
    const Step steps[] = {
        {"a load", [&] { Column("Team")->SetGroupIndex(0); }, ascending, true},
        {"a load of the records the other way round",
         [&] {
             Refill(reversed);
             grid->ReloadNodes();
         },
         ascending, true},
        {"sorted down in place", [&] { Column("Team")->SetSorted(csDown); }, descending, false},
        {"a load sorted down", [&] { grid->ReloadNodes(); }, descending, true},
        {"sorted up in place", [&] { Column("Team")->SetSorted(csUp); }, ascending, false},
        {"regrouped from the held rows, hours below", [&] { Column("Hours")->SetGroupIndex(1); }, ascending,
         false},
        {"and hours out again", [&] { Column("Hours")->SetGroupIndex(-1); }, ascending, false},
    };
    for (const Step& step : steps) {
        const int before = reads;
        step.run();
        Input::ProcessMessages();
        EXPECT_EQ(Groups(), step.expected) << step.what;
        EXPECT_EQ(reads > before, step.readsDataSet) << step.what;
    }
}
