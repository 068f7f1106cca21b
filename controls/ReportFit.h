// Fitting a report to the default printer's paper, and the default printer check: the routines
// of the application's shared unit that need the report framework.
#pragma once

#include "platform/report/Report.h"

// Puts report on the default printer's paper and scales its bands' controls across by the ratio
// of that paper's width to the width of the paper they are laid out for: designPaper, or after
// an earlier fit the paper of that fit, so fitting again to the same printer changes nothing.
void FitReportToPrinterPaper(TQuickRep* report, TQRPaperSize designPaper);
// Every control on band: Left scaled by factor, Width too except for images (their picture keeps
// its size).
void ScaleBandControls(TQRCustomBand* band, double factor);
// The default printer's paper as a report paper size: Letter to E sheet as they are, any other
// paper custom; current when there is no printer.
TQRPaperSize DefaultPrinterPaperSize(TQRPaperSize current);
// True when there is a printer with a name; never raises.
bool HasDefaultPrinter();
// Raises Exception "You don't have a default printer. ..." when HasDefaultPrinter is false.
void CheckDefaultPrinter();
