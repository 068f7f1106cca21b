// Repaints a 1,000 x 800 custom control full of text cells (50 rows x 10 columns) 100 times
// through the window layer (Invalidate, WM_PAINT into the persistent image, the control's Paint
// on its canvas) and draws the same picture with QPainter on a QImage, in the same run; the
// layer should add less than 25%. Qt appears here only as the baseline being compared against.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Graphics.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

constexpr int surfaceWidth = 1000, surfaceHeight = 800, rows = 50, columns = 10;
constexpr int cellWidth = surfaceWidth / columns, cellHeight = surfaceHeight / rows;

std::string CellText(int row, int column) {
    return "Shift " + std::to_string(row * columns + column) + " 08:00-16:30";
}

class TCellGrid : public TCustomControl {
    TL_CLASS(TCellGrid, TCustomControl)
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        TCanvas& canvas = *GetCanvas();
        HDC dc = canvas.GetHandle();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                TRect cell = Bounds(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
                canvas.GetBrush()->SetColor(row % 2 ? clWindow : clInfoBk);
                canvas.FillRect(cell);
                canvas.MoveTo(cell.Left, cell.Bottom - 1);
                canvas.LineTo(cell.Right, cell.Bottom - 1);
                canvas.MoveTo(cell.Right - 1, cell.Top);
                canvas.LineTo(cell.Right - 1, cell.Bottom);
                canvas.GetBrush()->SetStyle(bsClear);
                TRect text = cell;
                InflateRect(text, -2, 0);
                DrawText(dc, CellText(row, column), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
        }
    }
};

void PaintWithQPainter(QImage& image, const QFont& font) {
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QColor window(255, 255, 255), info(255, 255, 225);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect cell(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            painter.fillRect(cell, row % 2 ? window : info);
            painter.setPen(Qt::black);
            painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const QRect text = cell.adjusted(2, 0, -2, 0);
            painter.save();
            painter.setClipRect(text);
            const int y = text.top() + (text.height() - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(text.left(), y, QString::fromStdString(CellText(row, column)));
            painter.restore();
        }
    }
}

struct Fixture {
    Fixture() {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, surfaceWidth, surfaceHeight);
        grid = new TCellGrid(form);
        grid->SetBounds(0, 0, surfaceWidth, surfaceHeight);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
        image = QImage(surfaceWidth, surfaceHeight, QImage::Format_RGB32);
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
    }
    void RepaintThroughLayer() {
        grid->Invalidate();
        grid->Update();
    }
    TForm* form;
    TCellGrid* grid;
    QImage image;
    QFont font;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_RepaintThroughLayer(benchmark::State& state) {
    auto& fixture = Shared();
    for (auto _ : state)
        fixture.RepaintThroughLayer();
}
BENCHMARK(BM_RepaintThroughLayer)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_PaintWithQPainter(benchmark::State& state) {
    auto& fixture = Shared();
    for (auto _ : state)
        PaintWithQPainter(fixture.image, fixture.font);
}
BENCHMARK(BM_PaintWithQPainter)->Iterations(100)->Unit(benchmark::kMillisecond);

// Both, 100 paints each, in the same run; reports the layer's extra time in percent.
void BM_LayerOverhead(benchmark::State& state) {
    auto& fixture = Shared();
    using Clock = std::chrono::steady_clock;
    double overhead = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i)
            fixture.RepaintThroughLayer();
        const auto middle = Clock::now();
        for (int i = 0; i < 100; ++i)
            PaintWithQPainter(fixture.image, fixture.font);
        const auto end = Clock::now();
        const double layer = std::chrono::duration<double>(middle - start).count();
        const double direct = std::chrono::duration<double>(end - middle).count();
        overhead = (layer / direct - 1.0) * 100.0;
    }
    state.counters["overhead_percent"] = overhead;
}
BENCHMARK(BM_LayerOverhead)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
