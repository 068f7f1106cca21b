// The roster data module: the tree of roster types and rosters, the slots of one roster with cached
// updates, the resources that may be allocated, the reference lookups, the defaults and checks of new
// and changed rows, the two checks after a save, and the copying of slots into another roster.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/DateTime.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TDataSource;
class TField;
class TOdParams;
class TOdQuery;
class TOdUpdateSQL;
class TParam;
class TStringList;

// A date-time split into the DATE and TIME parts the database keeps, both taken from the value rounded
// once to the second, the time then cut to the minute when truncMinute: 23:59:59.7 gives the next day
// at 00:00, never the same day at 23:59.
struct TDateTimeParts {
    TDateTime Date = 0;
    TDateTime Time = 0;
};
enum TSplitPrecision { spSecond, spMinute };
TDateTimeParts SplitDateTime(TDateTime value, TSplitPrecision precision);

class TDRoster : public TDataModule {
    TL_CLASS(TDRoster, TDataModule)
    explicit TDRoster(TComponent* owner);
    ~TDRoster() override;

    // Fills the qrySelect row being inserted ("Roster" or "RosterType"); called right after Insert.
    void PrepareNewRecord(const std::string& tableName);
    // Deletes the current qrySelect row (its checks and confirmation run) and writes the delete.
    void DeleteRecord();
    // Posts qrySelect and qryRosterSlot and writes both as one unit: a failure writes nothing and
    // keeps every change pending.
    void ApplyUpdates();
    void CancelUpdates();
    // The warnings after a save; each shows its message and answers false when it finds something.
    bool CheckSlotsInRange(TDateTime rosterBegin, TDateTime rosterEnd);
    bool CheckSlotAllocationDates(int idRoster);
    // Inserts a copy of every slot of one roster into another, shifted by offset days, as one unit.
    void CopySlots(int idSourceRoster, int idTargetRoster, bool keepRostered, bool keepAlternates,
                   double offset);
    // Limits the slot lookups and the resource list to the roster type's workgroup.
    void SetConstrainResources(bool value);
    bool GetConstrainResources() const { return constrainResources_; }
    void RefreshRosterResources();

    // Takes the ids of the next count new slot rows as one block.
    void ReserveSlotIds(int count);

    // Length in days of a new slot row (the roster editor's default slot length).
    TDateTime DefaultSlotLength = 1.0 / 3;

    TStringList* ResourceList() const { return resourceList_.get(); }
    TStringList* ResourceInclusiveList() const { return resourceInclusiveList_.get(); }
    TStringList* ResourceLookupList() const { return resourceLookupList_.get(); }
    // The display name of a resource of ResourceLookupList, "" for an id it does not hold; found in
    // constant time, as a roster's every slot asks.
    std::string ResourceLookupName(int id) const;

    TOdQuery* qrySelect = nullptr;
    TOdQuery* qryRosterSlot = nullptr;
    TOdQuery* qryRosterResource = nullptr;
    TOdQuery* qryRosterResourceInclusive = nullptr;
    TOdQuery* qryRosterResourceLookup = nullptr;
    TOdQuery* qryRosterStatus = nullptr;
    TOdQuery* qryResourceAllocationStatus = nullptr;
    TOdQuery* qryResourceAllocationType = nullptr;
    TOdQuery* qryStandInReasonType = nullptr;
    TOdQuery* qryResourceType = nullptr;
    TOdQuery* qryResourceConstraintType = nullptr;
    TOdQuery* qryBusinessUnit = nullptr;
    TOdQuery* qryRosterType = nullptr;
    TOdQuery* qryCheckSlotAllocationDates = nullptr;
    TOdQuery* qryCheckConstraints = nullptr;
    // The validation's findings; the validation window replaces its text (RosterValidationSql).
    TOdQuery* qryRosterValidation = nullptr;
    TOdQuery* qryUpdate = nullptr;
    TOdQuery* qrySource = nullptr;
    TOdQuery* qry = nullptr;

    TDataSource* dasSelect = nullptr;
    TDataSource* dasRosterSlot = nullptr;
    TDataSource* dasRosterResource = nullptr;
    TDataSource* dasRosterResourceInclusive = nullptr;
    TDataSource* dscRosterResourceLookup = nullptr;
    TDataSource* dasRosterStatus = nullptr;
    TDataSource* dasRosterType = nullptr;
    TDataSource* dasBusinessUnit = nullptr;
    TDataSource* dasResourceAllocationStatus = nullptr;
    TDataSource* dasResourceAllocationType = nullptr;
    TDataSource* dasStandInReasonType = nullptr;
    TDataSource* dasResourceConstraintType = nullptr;
    TDataSource* dscResourceType = nullptr;

    TOdUpdateSQL* uspRoster = nullptr;
    TOdUpdateSQL* uspRosterType = nullptr;
    TOdUpdateSQL* uspRosterSlot = nullptr;

    // Which optional slot columns (ids first, then Rosterable and Row) have a NULL old value.
    using TSlotNulls = std::array<bool, 7>;
    // Of them, the ids.
    static constexpr std::size_t slotIdCount = 5;

private:
    // The qrySelect row that was current when an insert began.
    struct TInsertContext {
        std::string TableName, ParentTreeId, TreeId;
        int idRosterType = 0;
        int idBusinessUnit = 0;
        TDateTime Begin = 0;
        TDateTime End = 0;
        bool EndIsNull = true;
        std::string LimitHours;
        std::optional<TDateTime> LimitHoursBegin, LimitHoursEnd;
        std::string ConstrainResources;
    };

    void CreateQueries();
    void CreateFields();
    void CreateValidationFields();
    void OpenQueries();
    void CloseQueries();

    void qrySelectBeforeInsert(TDataSet* dataSet);
    void qrySelectBeforePost(TDataSet* dataSet);
    void qrySelectBeforeDelete(TDataSet* dataSet);
    void qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply);
    void qrySelectCalcFields(TDataSet* dataSet);
    void qrySelectLimitHoursChange(TField* sender);
    void qryRosterSlotNewRecord(TDataSet* dataSet);
    void qryRosterSlotBeforePost(TDataSet* dataSet);
    void qryRosterSlotBeforeScroll(TDataSet* dataSet);
    void qryRosterSlotCalcFields(TDataSet* dataSet);
    void qryRosterSlotUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply);
    void SetResourceListParams(TOdQuery* query);
    void qryRosterResourceAfterOpen(TDataSet* dataSet);
    void qryRosterValidationBeforeOpen(TDataSet* dataSet);
    void qryRosterResourceBeforeClose(TDataSet* dataSet);
    void qryRosterResourceAfterPost(TDataSet* dataSet);
    // Reopens the two resource lists the slot lookups use, and drops the lookups' cached values.
    void ReopenResourceLookups();

    void PrepareNewRoster();
    void PrepareNewRosterType();
    // Reads a row of DTMin and DTMax through qry; null values read as missing.
    bool ReadRange(const std::string& sql, TDateTime& minimum, bool& hasMinimum, TDateTime& maximum,
                   bool& hasMaximum);

    std::unique_ptr<TStringList, TObjectFree> resourceList_;
    std::unique_ptr<TStringList, TObjectFree> resourceInclusiveList_;
    std::unique_ptr<TStringList, TObjectFree> resourceLookupList_;
    std::unordered_map<int, std::string> resourceLookupNames_;
    std::string rosterResourceSql_;
    // The parameters of a slot statement that took an optional column's value in its last SetParams,
    // by column (ids first): the new value, where 0 in an id goes to the file as NULL, and the old value
    // the modify compares (none: IS NULL). Found by their fields, so they follow any text.
    struct TSlotParams {
        std::array<TParam*, std::tuple_size_v<TSlotNulls>> New{};
        std::array<TParam*, std::tuple_size_v<TSlotNulls>> Old{};
    };
    TSlotParams SlotParams(TUpdateKind updateKind) const;

    // Which of a row's old values are NULL in uspRosterSlot's modify text now.
    TSlotNulls slotModifyNulls_{};
    // The fields of the optional slot columns, in the modify text's order.
    std::array<TField*, std::tuple_size_v<TSlotNulls>> slotOptionalFields_{};
    // qrySelect's fields its calculated fields read and write, found once: every row read computes them.
    struct TSelectFields {
        TField *Name, *Display, *DateBegin, *TimeBegin, *DateEnd, *TimeEnd, *DTBegin, *DTEnd;
    };
    TSelectFields selectFields_{};
    bool constrainResources_ = false;
    TInsertContext insert_;
    // Ids taken for new slot rows and not used yet: the next one and how many remain.
    int nextSlotId_ = 0;
    int reservedSlotIds_ = 0;
    // Set from BeforeCancel of a new slot row to the BeforeScroll that follows it.
    bool cancellingInsert_ = false;
};
