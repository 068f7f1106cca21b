// A program that ends with a query open under a grid and an edit on a shown form whose placement is
// kept in the registry store. "alive" leaves them all to the end of the process, where no event of the
// connection or the query may reach the program any more; "freed" has a static object free them as
// the process ends, after Qt's own static objects and the registry store's first use: the data first,
// with the form's controls still on it, then the form, which saves its placement. Either way the
// program must end with status 0 and nothing reported (ProgramEndTest runs it).
#include "controls/Placement.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Forms.h"
#include "resources/Resources.h"
#include "tests/odbc/OdbcFixture.h"

#include <cstdio>
#include <memory>
#include <string>

extern "C" const char* __lsan_default_options() {
    return "suppressions=" TAVROLINK_SOURCE_DIR "/tests/lsan.supp";
}

namespace {

struct TScene {
    TScene(const std::string& database, bool reportEvents) {
        auto* connection = new THdbc(data);
        odbc_test::UseEngine(connection, {"DATABASE=" + database});
        auto* query = new TOdQuery(data);
        query->SethDbc(connection);
        query->GetSQL()->SetText("SELECT ID, NAME FROM Staff ORDER BY ID");
        query->Open();
        if (reportEvents) {
            connection->AfterDisconnect = [](TObject*) { std::fputs("connection closed\n", stderr); };
            query->AfterClose = [](TDataSet*) { std::fputs("query closed\n", stderr); };
        }

        form->SetName("EndForm");
        form->SetBounds(0, 0, 400, 300);
        auto* placement = new TFormPlacement(form);
        placement->SetUseRegistry(true);
        placement->SetIniFileName("\\Software\\Quenmarsh\\TavrolinkLite");
        placement->SetIniSection("EndForm");
        auto* source = new TDataSource(form);
        source->SetDataSet(query);
        auto* grid = new TqmDBGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 30, 400, 270);
        for (const char* field : {"ID", "NAME"})
            grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
        grid->SetKeyField("ID");
        grid->SetDataSource(source);
        auto* edit = new TDBEdit(form);
        edit->SetParent(form);
        edit->SetBounds(0, 0, 200, 24);
        edit->SetDataSource(source);
        edit->SetDataField("NAME");
        form->Show();
        Application->ProcessMessages();
    }
    ~TScene() {
        data->Free();
        form->Free();
    }
    TComponent* data = new TComponent(nullptr);
    TForm* form = new TForm(nullptr);
};

// Reachable to the end, so the leak checker takes nothing left here for lost.
TScene* leftAlive = nullptr;

} // namespace

int main(int argc, char** argv) {
    // Made before Qt starts, so destroyed after Qt's own static objects.
    static std::unique_ptr<TScene> freedAtEnd;
    const std::string way = argc == 3 ? argv[1] : "";
    if (way != "alive" && way != "freed") return 2;
    RegisterResources();
    auto scene = std::make_unique<TScene>(argv[2], way == "alive");
    if (way == "alive")
        leftAlive = scene.release();
    else
        freedAtEnd = std::move(scene);
    return 0;
}
