// The resources data module. A resource is a RosterResource row plus a Person or an Asset row; the person
// or asset row is written before the resource row refers to it and deleted after the resource row is
// gone, so the foreign keys hold at every statement. Nothing reaches the file before the caller applies.
#include "app/data/D_RosterResource.h"

#include "app/data/D_Main.h"
#include "app/data/DataFields.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Format.h"

namespace {

// The largest rate the dialog takes, either way.
constexpr double maxRate = 999999.99;

// The resource's slots begin and end within its dates; the texts name the person's or the asset's dates.
struct TDateTexts {
    // Names of the two qrySelect fields that CheckDates reads for this kind of resource. Either
    // field may be null in a row, and a null date leaves that end of the range open.
    const char* beginField;
    const char* endField;
    // Thrown as it stands, while the next two are Format patterns whose single %s takes the
    // display text of the first slot's begin or the last slot's end.
    const char* order;
    const char* alreadyRostered;
    const char* stillRostered;
};

// CheckDates takes this set for a resource whose SubClass is "Person", and assetDates for anything
// else.
const TDateTexts personDates{
    "DateBeginEmployment", "DateEndEmployment",
    "The start of the employment must be before the end of employment.",
    "This person is already rostered on '%s'. The start employment date must not be after then.",
    "This person is still rostered on '%s'. The end employment date must not be before then."};
const TDateTexts assetDates{
    "DateAcquisition", "DateDisposal", "The acquisition date must be before the disposal date.",
    "This asset is already rostered on '%s'. The acquisition date must not be after then.",
    "This asset is still rostered on '%s'. The disposal date must not be before then."};

} // namespace

// The order of the steps matters. The queries come first because data sources, update statements
// and lookup fields are handed those objects; calculated and lookup fields are added after
// CreateDataFields has made the plain ones; the queries open last, when fields and handlers are in
// place.
TDRosterResource::TDRosterResource(TComponent* owner) : TDataModule(owner) {
    SetName("DRosterResource");
    // The old-style outer joins keep every RosterResource row although normally just one of Asset
    // and Person matches it; the columns of the other table are then NULL. A NULL type or
    // workgroup is read as 0, the key of the blank row in the two lists below. SubClass tests
    // idAsset first, so a row holding both ids would read as an asset.
    qrySelect = NewQuery(
        this, "qrySelect",
        {"SELECT RRS.idRosterResource, COALESCE(RRS.idResourceType, 0) AS idResourceType,",
         "  COALESCE(RRS.idBusinessUnit, 0) AS idBusinessUnit, AST.idAsset,",
         "  CASE WHEN RRS.idPerson IS NULL THEN AST.Identifier ELSE PRS.Identifier END AS Identifier,",
         "  CONVERT(MONEY, RRS.Rate) AS Rate, RRS.RateScale, AST.Name, AST.DateAcquisition, "
         "AST.DateDisposal,",
         "  PRS.idPerson, PRS.NameFamily, PRS.NameFirstGiven, PRS.NameSecondGiven AS NameSecondgiven,",
         "  PRS.DateBeginEmployment, PRS.DateEndEmployment, PRS.PhHome, PRS.PhWork, PRS.PhMobile, "
         "PRS.FxHome,",
         "  CONVERT(CHAR(6), CASE WHEN RRS.idAsset IS NOT NULL THEN 'Asset' WHEN RRS.idPerson IS NOT NULL",
         "    THEN 'Person' ELSE '' END) AS SubClass", "FROM RosterResource RRS, Asset AST, Person PRS",
         "WHERE (AST.idAsset =* RRS.idAsset)", "  AND (PRS.idPerson =* RRS.idPerson)"});
    qrySelect->SetCachedUpdates(true);
    qrySelect->SetEditable(true);
    // The union adds a row with key 0 and a blank name, the one an untyped resource finds in its
    // lookup. SysVar merely supplies a table to select from: UNION removes duplicates, so one
    // blank row appears however many rows SysVar has. Sorting by the name puts the blanks at the
    // top.
    qryResourceType = NewQuery(this, "qryResourceType",
                               {"SELECT idResourceType, Name, Description FROM ResourceType", "UNION",
                                "SELECT 0, '          ', '          ' FROM SysVar", "ORDER BY 2"});
    qryBusinessUnit =
        NewQuery(this, "qryBusinessUnit",
                 {"SELECT idBusinessUnit, idBusinessUnitType, Name, Description FROM BusinessUnit", "UNION",
                  "SELECT DISTINCT 0, 0, '          ', '          ' FROM SysVar", "ORDER BY 3"});
    // Sorted by id rather than by name, so that "(none)" with its 0 stands before the types with
    // positive ids.
    qryResourceConstraintType =
        NewQuery(this, "qryResourceConstraintType",
                 {"SELECT idResourceConstraintType, Name, Description FROM ResourceConstraintType", "UNION",
                  "SELECT 0, '(none)', '(none)' FROM SysVar", "ORDER BY 1"});
    // Holds the constraints of one resource at a time. OpenResourceConstraints sets the parameter
    // and reopens the query, so it has to be called again when another resource becomes current.
    qryResourceConstraint =
        NewQuery(this, "qryResourceConstraint",
                 {"SELECT idResourceConstraint, idRosterResource,",
                  "  COALESCE(idResourceConstraintType, 0) AS idResourceConstraintType, DateBegin, "
                  "TimeBegin, DateEnd, "
                  "TimeEnd",
                  "FROM ResourceConstraint", "WHERE (idRosterResource = :idRosterResource)",
                  "ORDER BY DateBegin, TimeBegin"});
    qryResourceConstraint->SetCachedUpdates(true);
    qryResourceConstraint->SetEditable(true);
    // The handlers that write changes use this query alone, so a check running through qry or
    // qryRecordExists does not replace the text of a statement being written.
    qryUpdate = NewQuery(this, "qryUpdate");
    qry = NewQuery(this, "qry");
    qryRecordExists = NewQuery(this, "qryRecordExists");

    dscSelect = NewDataSource(this, "dscSelect", qrySelect);
    dscResourceType = NewDataSource(this, "dscResourceType", qryResourceType);
    dscBusinessUnit = NewDataSource(this, "dscBusinessUnit", qryBusinessUnit);
    dscResourceConstraintType = NewDataSource(this, "dscResourceConstraintType", qryResourceConstraintType);
    dscResourceConstraint = NewDataSource(this, "dscResourceConstraint", qryResourceConstraint);

    // qrySelect joins three tables, so each has its own statements. These cover the columns of
    // RosterResource, and qrySelectUpdateRecord decides when they run relative to those of Person
    // and Asset.
    uspRosterResource =
        NewUpdateSQL(this, "uspRosterResource",
                     "UPDATE RosterResource SET idResourceType = :idResourceType, idBusinessUnit = "
                     ":idBusinessUnit, idAsset = "
                     ":idAsset, idPerson = :idPerson, Rate = :Rate, RateScale = :RateScale\r\n"
                     "WHERE idRosterResource = :idRosterResource",
                     "INSERT INTO RosterResource (idRosterResource, idResourceType, idBusinessUnit, idAsset, "
                     "idPerson, Rate, "
                     "RateScale)\r\nVALUES (:idRosterResource, :idResourceType, :idBusinessUnit, :idAsset, "
                     ":idPerson, :Rate, "
                     ":RateScale)",
                     "DELETE FROM RosterResource WHERE idRosterResource = :idRosterResource");
    // Not attached to a dataset, unlike uspRosterResource: qrySelectUpdateRecord picks insert,
    // modify or delete for the person row by itself, as that can differ from the kind of change
    // made to the resource. The same goes for uspAsset.
    uspPerson = NewUpdateSQL(
        this, "uspPerson",
        "UPDATE Person SET NameFamily = :NameFamily, NameFirstGiven = :NameFirstGiven, NameSecondGiven = "
        ":NameSecondGiven, Identifier = :Identifier, DateBeginEmployment = :DateBeginEmployment, "
        "DateEndEmployment = :DateEndEmployment, PhHome = :PhHome, PhWork = :PhWork, PhMobile = :PhMobile, "
        "FxHome = :FxHome\r\nWHERE idPerson = :idPerson",
        "INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, NameSecondGiven, Identifier, "
        "DateBeginEmployment, DateEndEmployment, PhHome, PhWork, PhMobile, FxHome)\r\nVALUES (:idPerson, "
        ":NameFamily, :NameFirstGiven, :NameSecondGiven, :Identifier, :DateBeginEmployment, "
        ":DateEndEmployment, "
        ":PhHome, :PhWork, :PhMobile, :FxHome)",
        "DELETE FROM Person WHERE idPerson = :idPerson");
    uspAsset = NewUpdateSQL(this, "uspAsset",
                            "UPDATE Asset SET Name = :Name, Identifier = :Identifier, DateAcquisition = "
                            ":DateAcquisition, DateDisposal = :DateDisposal\r\nWHERE idAsset = :idAsset",
                            "INSERT INTO Asset (idAsset, Name, Identifier, DateAcquisition, DateDisposal)\r\n"
                            "VALUES (:idAsset, :Name, :Identifier, :DateAcquisition, :DateDisposal)",
                            "DELETE FROM Asset WHERE idAsset = :idAsset");
    uspResourceConstraint = NewUpdateSQL(
        this, "uspResourceConstraint",
        "UPDATE ResourceConstraint SET idRosterResource = :idRosterResource, idResourceConstraintType = "
        ":idResourceConstraintType, DateBegin = :DateBegin, TimeBegin = :TimeBegin, DateEnd = :DateEnd, "
        "TimeEnd = :TimeEnd\r\nWHERE idResourceConstraint = :idResourceConstraint",
        "INSERT INTO ResourceConstraint (idResourceConstraint, idRosterResource, idResourceConstraintType, "
        "DateBegin, TimeBegin, DateEnd, TimeEnd)\r\nVALUES (:idResourceConstraint, :idRosterResource, "
        ":idResourceConstraintType, :DateBegin, :TimeBegin, :DateEnd, :TimeEnd)",
        "DELETE FROM ResourceConstraint WHERE idResourceConstraint = :idResourceConstraint");
    qrySelect->SetUpdateObject(uspRosterResource);
    qryResourceConstraint->SetUpdateObject(uspResourceConstraint);

    // Display must exist before the lookup fields of qrySelect are added, since the type and
    // workgroup lookups show that field.
    for (TOdQuery* query : {qryResourceType, qryBusinessUnit, qryResourceConstraintType}) {
        CreateDataFields(query);
        AddCalcField(query, "Display", ftString, 150);
        query->OnCalcFields = CalcDisplayField;
    }
    CreateDataFields(qrySelect);
    auto* rate = static_cast<TFloatField*>(qrySelect->FieldByName("Rate"));
    // The rate may be negative; the limits are the same distance from zero on both sides.
    rate->SetCurrency(true);
    rate->SetMinValue(-maxRate);
    rate->SetMaxValue(maxRate);
    AddLookupField(qrySelect, "ResourceType", 30, qryResourceType, "idResourceType", "idResourceType",
                   "Display")
        ->SetDisplayLabel("Resource Type");
    AddLookupField(qrySelect, "BusinessUnit", 30, qryBusinessUnit, "idBusinessUnit", "idBusinessUnit",
                   "Display")
        ->SetDisplayLabel("Workgroup");
    // The lists are read once: each row's lookups read a list of keys rather than search them.
    for (const char* name : {"ResourceType", "BusinessUnit"})
        qrySelect->FieldByName(name)->SetLookupCache(true);
    AddCalcField(qrySelect, "Display", ftString, 62)->SetDisplayLabel("Name");
    qrySelect->OnCalcFields = [](TDataSet* dataSet) { DMain->CalcResourceDisplay(dataSet, ""); };
    qrySelect->OnNewRecord = [this](TDataSet* dataSet) { qrySelectNewRecord(dataSet); };
    qrySelect->BeforePost = [this](TDataSet* dataSet) { qrySelectBeforePost(dataSet); };
    qrySelect->BeforeDelete = [this](TDataSet* dataSet) { DoBeforeDelete(dataSet); };
    // One changed row can need statements for two tables, which a single update object cannot
    // give, so the handler runs them itself.
    qrySelect->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        qrySelectUpdateRecord(dataSet, kind, apply);
    };

    CreateDataFields(qryResourceConstraint);
    for (const char* name : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"}) {
        TField* field = qryResourceConstraint->FieldByName(name);
        field->SetRequired(true);
        // The fifth letter tells the two ends apart: "DateBegin" and "TimeBegin" have B there and
        // become "From", "DateEnd" and "TimeEnd" have E and become "To". A field added to this
        // list needs a name of the same shape.
        field->SetDisplayLabel(name[4] == 'B' ? "From" : "To");
    }
    AddLookupField(qryResourceConstraint, "ResourceConstraintType", 30, qryResourceConstraintType,
                   "idResourceConstraintType", "idResourceConstraintType", "Name")
        ->SetDisplayLabel("Resource Constraint Type");
    qryResourceConstraint->FieldByName("ResourceConstraintType")->SetLookupCache(true);
    // A type left empty reads as 0 at once, as a NULL read from the file does.
    qryResourceConstraint->FieldByName("idResourceConstraintType")->OnChange = [](TField* field) {
        // The null test also ends the chain if storing the 0 raises OnChange again, because the
        // field then has a value.
        if (field->IsNull()) field->SetAsInteger(0);
    };
    qryResourceConstraint->OnNewRecord = [this](TDataSet* dataSet) {
        qryResourceConstraintNewRecord(dataSet);
    };
    qryResourceConstraint->BeforePost = [this](TDataSet* dataSet) {
        qryResourceConstraintBeforePost(dataSet);
    };
    qryResourceConstraint->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        // The type is named to ExecUpdate because 0 in it means no type: the query's COALESCE
        // makes it from NULL, and it is no key of ResourceConstraintType.
        ExecUpdate(qryUpdate, uspResourceConstraint, kind, dataSet, {"idResourceConstraintType"});
        // The statement has been run above, so the dataset is told not to apply the row a second
        // time.
        apply = false;
    };

    // The lists open before the datasets whose lookup fields read them; the destructor closes in
    // the opposite order.
    for (TOdQuery* query :
         {qryResourceType, qryBusinessUnit, qrySelect, qryResourceConstraintType, qryResourceConstraint})
        query->Open();
}

TDRosterResource::~TDRosterResource() {
    for (TOdQuery* query :
         {qryResourceConstraint, qryResourceConstraintType, qrySelect, qryBusinessUnit, qryResourceType})
        query->Close();
}

void TDRosterResource::OpenResourceConstraints() {
    qryResourceConstraint->Close();
    TField* id = qrySelect->FieldByName("idRosterResource");
    // A cleared parameter makes the comparison with NULL match no row, so the list comes up empty
    // when there is no current resource. Read as an integer, a null id would pass for a number.
    if (id->IsNull())
        qryResourceConstraint->ParamByName("idRosterResource")->Clear();
    else
        qryResourceConstraint->ParamByName("idRosterResource")->SetAsInteger(id->GetAsInteger());
    qryResourceConstraint->Open();
}

void TDRosterResource::ApplyUpdates() {
    // Posted even when untouched: a new resource nobody typed into is refused by the checks, not dropped.
    for (TOdQuery* query : {qrySelect, qryResourceConstraint})
        if (query->GetState() == dsEdit || query->GetState() == dsInsert) query->Post();
    // The resource goes first in the list because a new constraint refers to its idRosterResource,
    // which must be in the file by then.
    ApplyUpdatesTogether({qrySelect, qryResourceConstraint});
}

void TDRosterResource::CancelUpdates() {
    for (TOdQuery* query : {qrySelect, qryResourceConstraint}) {
        // Cancel drops the row still being edited, then CancelAllUpdates drops the rows already
        // posted to the cache. Both are needed, as neither state includes the other.
        query->Cancel();
        query->CancelAllUpdates();
    }
}

// The key column is built from the table name: "Asset" with id 12 asks for SELECT COUNT(*) FROM
// Asset WHERE idAsset = 12. It therefore works just for tables whose key is "id" followed by the
// table's own name.
bool TDRosterResource::RecordExists(const std::string& tableName, TField* id) {
    if (id->IsNull() || id->GetAsString().empty()) return false;
    return CountOf(qryRecordExists, Format("SELECT COUNT(*) FROM %s WHERE id%s = %d",
                                           {tableName, tableName, id->GetAsInteger()})) > 0;
}

void TDRosterResource::qrySelectNewRecord(TDataSet* dataSet) {
    // For stored rows SubClass is worked out by the query; a new row has not been read from the
    // file, so it is set here and starts as a person.
    dataSet->FieldByName("SubClass")->SetAsString("Person");
    dataSet->FieldByName("idRosterResource")->SetAsInteger(DMain->GetNextTableId("RosterResource"));
    // Both part ids are taken at once, so the user can switch between person and asset before
    // posting without a new id being needed. The one not used is cleared in qrySelectBeforePost
    // and its number is simply left out.
    dataSet->FieldByName("idPerson")->SetAsInteger(DMain->GetNextTableId("Person"));
    dataSet->FieldByName("idAsset")->SetAsInteger(DMain->GetNextTableId("Asset"));
    // No type and no workgroup as a stored row reads them, so the lists show their blank row.
    dataSet->FieldByName("idResourceType")->SetAsInteger(0);
    dataSet->FieldByName("idBusinessUnit")->SetAsInteger(0);
}

void TDRosterResource::qrySelectBeforePost(TDataSet* dataSet) {
    const std::string subClass = dataSet->FieldByName("SubClass")->GetAsString();
    // The checks run from the cheapest to those that query the database, and the first failure
    // throws, which keeps the row in edit with its values unchanged.
    if (subClass.empty()) throw Exception("You must specify whether this resource is a person or an asset.");
    const bool person = subClass == "Person";
    // One of the two names is enough for a person; both must be empty for a refusal.
    if (person && dataSet->FieldByName("NameFamily")->GetAsString().empty() &&
        dataSet->FieldByName("NameFirstGiven")->GetAsString().empty())
        throw Exception("You must provide a family name or a first given name.");
    if (!person && dataSet->FieldByName("Name")->GetAsString().empty())
        throw Exception("You must provide a name.");
    CheckDates(dataSet, person);
    // Asset names may repeat; uniqueness is asked of persons only.
    if (person) CheckUniqueNames(dataSet);
    // Only a row that passed drops the id of the other kind: a refused new person keeps its asset id
    // for when the user makes it an asset.
    if (!person) dataSet->FieldByName("idPerson")->Clear();
    if (subClass != "Asset") dataSet->FieldByName("idAsset")->Clear();
}

void TDRosterResource::CheckDates(TDataSet* dataSet, bool person) {
    const TDateTexts& texts = person ? personDates : assetDates;
    TField* begin = dataSet->FieldByName(texts.beginField);
    TField* end = dataSet->FieldByName(texts.endField);
    // Equal dates pass, so a resource may begin and end on the same day.
    if (!begin->IsNull() && !end->IsNull() && end->GetAsDateTime() < begin->GetAsDateTime())
        throw Exception(texts.order);
    const int id = dataSet->FieldByName("idRosterResource")->GetAsInteger();
    qry->Close();
    qry->GetSQL()->SetText(
        Format("SELECT MIN(DateBegin + TimeBegin) AS DTMin, MAX(DateEnd + TimeEnd) AS DTMax "
               "FROM RosterSlot WHERE (idResource_Rostered = %d) OR (idResource_StandIn = %d)",
               {id, id}));
    qry->Open();
    TField* first = qry->FieldByName("DTMin");
    TField* last = qry->FieldByName("DTMax");
    std::string refusal;
    // The end date means its whole day, hence the + 1. With dates 10 March to 31 March, a slot
    // starting 10 March 06:00 passes and one starting 9 March 22:00 is refused; a slot ending 1
    // April 00:00 passes and one ending 1 April 06:00 is refused.
    if (!begin->IsNull() && !first->IsNull() && first->GetAsDateTime() < begin->GetAsDateTime())
        refusal = Format(texts.alreadyRostered, {first->GetDisplayText()});
    else if (!end->IsNull() && !last->IsNull() && last->GetAsDateTime() > end->GetAsDateTime() + 1)
        refusal = Format(texts.stillRostered, {last->GetDisplayText()});
    // The message is built while the row is still open and thrown only after the close, so a
    // refusal does not leave qry open.
    qry->Close();
    if (!refusal.empty()) throw Exception(refusal);
}

void TDRosterResource::CheckUniqueNames(TDataSet* dataSet) {
    std::string sql = "SELECT COUNT(*) FROM Person";
    const char* joint = "\r\nWHERE";
    for (const char* name : {"NameFamily", "NameFirstGiven", "NameSecondGiven"}) {
        // An empty name is compared with IS NULL, since = never matches a NULL. Smith, Ann and no
        // second name give WHERE (NameFamily = :NameFamily) AND (NameFirstGiven = :NameFirstGiven)
        // AND (NameSecondGiven IS NULL).
        sql += dataSet->FieldByName(name)->GetAsString().empty()
                   ? Format("%s (%s IS NULL)", {joint, name})
                   : Format("%s (%s = :%s)", {joint, name, name});
        joint = "\r\nAND";
    }
    // An edited person would otherwise find its own stored row and be refused. A row being
    // inserted is not in the file yet, so it needs no exception.
    if (dataSet->GetState() == dsEdit) sql += " AND (idPerson <> :idPerson)";
    qry->Close();
    qry->GetSQL()->SetText(sql);
    // The parameters carry the names of the dataset's fields, which is how their values are found;
    // the text must be set before this call, as it defines the parameters.
    DMain->BindParameters(dataSet, qry);
    qry->Open();
    const int count = qry->GetFields()->GetFields(0)->GetAsInteger();
    qry->Close();
    if (count > 0)
        throw Exception(
            "The names you provided are not unique. There is already another person with the same "
            "names.");
}

void TDRosterResource::qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply) {
    // Both questions are asked before any statement runs, so the answers describe the file as it
    // was before this row's changes.
    const bool assetExists = RecordExists("Asset", dataSet->FieldByName("idAsset"));
    const bool personExists = RecordExists("Person", dataSet->FieldByName("idPerson"));
    const std::string subClass = dataSet->FieldByName("SubClass")->GetAsString();
    auto writeResource = [&] {
        ExecUpdate(qryUpdate, uspRosterResource, updateKind, dataSet, {"idResourceType", "idBusinessUnit"});
    };
    // The kind of statement for the person or the asset row, or none.
    auto writePart = [&](TOdUpdateSQL* part, bool isKind, bool exists) {
        // A part row that is already stored follows the resource's own kind of change, modify with
        // modify and delete with delete. One that is not stored yet is inserted: a new person with
        // idPerson 40 gives an insert into Person, then the insert into RosterResource.
        if (isKind && exists)
            ExecUpdate(qryUpdate, part, updateKind, dataSet);
        else if (isKind)
            ExecUpdate(qryUpdate, part, ukInsert, dataSet);
        else if (exists)
            ExecUpdate(qryUpdate, part, ukDelete, dataSet);
    };
    if (updateKind == ukDelete) writeResource();
    writePart(uspPerson, subClass == "Person", personExists);
    writePart(uspAsset, subClass == "Asset", assetExists);
    if (updateKind != ukDelete) writeResource();
    apply = false;
}

void TDRosterResource::DoBeforeDelete(TDataSet* dataSet) {
    const int id = dataSet->FieldByName("idRosterResource")->GetAsInteger();
    // Counts slots stored in the file in either role; one is enough to refuse, and the exception
    // stops the delete.
    if (CountOf(qry, Format("SELECT COUNT(*) FROM RosterSlot WHERE (idResource_Rostered = %d) OR "
                            "(idResource_StandIn = %d)",
                            {id, id})) > 0)
        throw Exception("This resource is already/still rostered. You are not allowed to delete it.");
    // Asked last, so the user is not made to confirm a delete that would be refused anyway.
    ConfirmDelete();
}

void TDRosterResource::qryResourceConstraintNewRecord(TDataSet* dataSet) {
    dataSet->FieldByName("idResourceConstraint")->SetAsInteger(DMain->GetNextTableId("ResourceConstraint"));
    // Ties the constraint to the resource row that is current in qrySelect at the moment of the
    // insert.
    dataSet->FieldByName("idRosterResource")
        ->SetAsFloat(qrySelect->FieldByName("idRosterResource")->GetAsFloat());
    dataSet->FieldByName("idResourceConstraintType")->SetAsInteger(0);
    // The default period is one whole day, from today 00:00 to tomorrow 00:00, which already
    // satisfies the order check on posting.
    const TDateTime today = Date();
    dataSet->FieldByName("DateBegin")->SetAsDateTime(today);
    dataSet->FieldByName("DateEnd")->SetAsDateTime(today + 1);
    dataSet->FieldByName("TimeBegin")->SetAsDateTime(0);
    dataSet->FieldByName("TimeEnd")->SetAsDateTime(0);
}

void TDRosterResource::qryResourceConstraintBeforePost(TDataSet* dataSet) {
    // A period that ends where it begins overlaps nothing, so no check could ever use it.
    auto moment = [&](const char* date, const char* time) {
        // A date is a count of whole days and a time a fraction of one, so their sum is a single
        // moment: 06:00 adds 0.25.
        return dataSet->FieldByName(date)->GetAsDateTime() + dataSet->FieldByName(time)->GetAsDateTime();
    };
    // Comparing whole moments lets a period run past midnight: 10 March 22:00 to 11 March 06:00
    // passes although its end time is the smaller one. 10 March 08:00 to 10 March 08:00 is
    // refused.
    if (!(moment("DateEnd", "TimeEnd") > moment("DateBegin", "TimeBegin")))
        throw Exception("The end of the constraint must be after its start.");
}
