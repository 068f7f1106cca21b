// The printed validation results: a line per finding, read from the validation window's grid in its
// current order and grouping, under the report header and above the footer of the preferences.
#pragma once

#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"

#include <string>

class TMRosterValidation;
class TQRLabel;
class TqmTreeListNode;
class Variant;

class TRRosterValidation : public TQuickRep {
    TL_CLASS(TRRosterValidation, TQuickRep)
    explicit TRRosterValidation(TComponent* owner);

    // The text of a date and a time value added up, each rounded to the second; empty when the sum is
    // nothing (a Null or a value that is no date counts as 0).
    static std::string FormatDateAndTime(const Variant& date, const Variant& time, const std::string& format);

    // The window whose grid is printed, and the node that prints next.
    TMRosterValidation* ValidationForm = nullptr;
    TqmTreeListNode* CurrentNode = nullptr;

    TQRBand* bndPageHeader = nullptr;
    TQRBand* dtb = nullptr;
    TQRBand* bndPageFooter = nullptr;
    TQRLabel* qrlHeader = nullptr;
    TQRLabel* qrlRosterType = nullptr;
    TQRLabel* qrlFrom = nullptr;
    TQRLabel* qrlTo = nullptr;
    TQRLabel* qrlFooter = nullptr;
    TQRLabel* qrlResource = nullptr;
    TQRLabel* qrlSlotBegin = nullptr;
    TQRLabel* qrlSlotEnd = nullptr;
    TQRLabel* qrlBoundaryBegin = nullptr;
    TQRLabel* qrlBoundaryEnd = nullptr;
    TQRLabel* qrlConstraintName = nullptr;
    TQRLabel* qrlConstraintBegin = nullptr;
    TQRLabel* qrlConstraintEnd = nullptr;
    TQRLabel* qrlCommitmentRosterType = nullptr;
    TQRLabel* qrlCommitmentBegin = nullptr;
    TQRLabel* qrlCommitmentEnd = nullptr;
    TQRLabel* qrlAvailabilityBegin = nullptr;
    TQRLabel* qrlAvailabilityEnd = nullptr;

protected:
    void DoBeforePrint(bool& printReport) override;
    void DoNeedData(bool& moreData) override;

private:
    void CreatePageHeader();
    void CreateDetail();
    TQRLabel* NewLabel(TQRCustomBand* band, const char* name, const std::string& caption, int left, int top,
                       int width);
    void dtbBeforePrint(bool& printBand);
    void dtbAfterPrint();
    // The node's value in the grid's column of the field.
    Variant NodeValue(const char* field) const;
    std::string NodeMoment(const char* date, const char* time) const;
};
