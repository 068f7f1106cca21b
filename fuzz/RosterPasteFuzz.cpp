// The roster chart's paste on any clipboard text after the "RosterSlots" line: text that does not
// read raises EConvertError and adds nothing; text that reads adds its slots, whatever times and
// resources they name, and the chart takes them (it is painted after each paste).

#include "fuzz/FuzzTargets.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Exceptions.h"
#include "roster/RosterChart.h"

namespace tavrolink::fuzz {
namespace {

// A week's roster on a shown form, made once.
class Chart {
public:
    Chart() {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 600, 300);
        chart_ = new TRoster(form_);
        chart_->SetParent(form_);
        chart_->SetAlign(alClient);
        chart_->SetDTBegin(EncodeDate(2026, 3, 2) + EncodeTime(8, 0, 0, 0));
        chart_->SetDTEnd(EncodeDate(2026, 3, 9) + EncodeTime(8, 0, 0, 0));
        form_->Show();
        Input::ProcessMessages();
    }
    TRoster* Roster() const { return chart_; }

private:
    TForm* form_;
    TRoster* chart_;
};

} // namespace

void RosterPaste(std::string_view input) {
    static Chart chart;
    TRoster* roster = chart.Roster();
    roster->GetSlots()->Clear();
    Clipboard()->SetAsText("RosterSlots\r\n" + std::string(input));
    if (!roster->CanPaste()) return;
    try {
        roster->PasteSlots();
    } catch (const EConvertError&) {
        if (roster->GetSlots()->GetCount() != 0) Broken("a paste that did not read added slots");
        return;
    }
    roster->Repaint();
    Input::ProcessMessages();
}

} // namespace tavrolink::fuzz
