// A roster chart on a shown form, on the test clock, for the chart's tests and its screenshots:
// a week's roster from Monday 2 March 2026, the view from 06:00 of that day, 5 minutes a pixel.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "roster/RosterChart.h"

#include <gtest/gtest.h>
#include <string>

inline TDateTime At(int day, int hour = 0, int minute = 0) {
    return EncodeDate(2026, 3, 1 + day) + EncodeTime(hour, minute, 0, 0);
}

class RosterChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 900, 400);
        chart = new TRoster(form);
        chart->SetParent(form);
        chart->SetAlign(alClient);
        chart->SetDTBegin(At(1, 8));
        chart->SetDTEnd(At(8, 8));
        chart->SetDTBeginView(At(1, 6));
        form->Show();
        Input::ProcessMessages();
        canvas = chart->GetRosterCanvas();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }

    TRosterSlot* AddSlot(const std::string& name, int id, TDateTime begin, TDateTime end) {
        TRosterSlot* slot = chart->GetSlots()->Add();
        slot->SetDTEnd(end);
        slot->SetDTBegin(begin);
        slot->SetResource(0, name, id);
        return slot;
    }
    TRosterShape* Shape(TRosterSlot* slot) const { return chart->ShapeOf(slot); }
    // The chart-area point of a time in a row (the row band's middle).
    int X(TDateTime time) const { return chart->DateTimeToX(time); }
    int Y(int row) const {
        return row * TRosterModel::RowHeight + TRosterModel::RowHeight / 2 - chart->GetVertPosition();
    }

    Input::TTestClock clock{At(1, 7, 30)};
    TForm* form = nullptr;
    TRoster* chart = nullptr;
    TRosterCanvas* canvas = nullptr;
};
