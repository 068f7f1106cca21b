// A week of slots for a few resources on a roster chart, with the ruler units of the roster
// editor's layout: what the demo program shows and the screenshot test saves.
#pragma once

#include "platform/rtl/DateTime.h"

class TRoster;

// Fills chart with the roster of the week beginning on monday (a date), and shows it from
// 06:00 of that day.
void FillDemoChart(TRoster* chart, TDateTime monday);
