// The picture both paint benchmarks draw: a 1,000 x 800 surface of text cells (50 rows x 10
// columns), once through the layer's canvas and once with QPainter alone on a QImage, so the two
// areas compare the same work. Qt appears here only as the baseline being compared against.
#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/graphics/QtSupport.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace paintscene {

constexpr int surfaceWidth = 1000, surfaceHeight = 800, rows = 50, columns = 10;
constexpr int cellWidth = surfaceWidth / columns, cellHeight = surfaceHeight / rows;

inline std::string CellText(int row, int column) {
    return "Shift " + std::to_string(row * columns + column) + " 08:00-16:30";
}

inline void PaintThroughLayer(TCanvas& canvas) {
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

// The baseline's own surface: an image and the font the layer's default text comes out in.
struct QPainterSurface {
    QPainterSurface() : image(surfaceWidth, surfaceHeight, QImage::Format_RGB32) {
        font = QFont(QtSupport::DefaultFontFamily());
        font.setPixelSize(11);
    }
    void Paint() {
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
    QImage image;
    QFont font;
};

// 100 paints each way in the same run; reports the layer's extra time in percent.
template <typename LayerPaint>
void MeasureOverhead(benchmark::State& state, LayerPaint&& paintThroughLayer, QPainterSurface& baseline) {
    using Clock = std::chrono::steady_clock;
    double overhead = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i)
            paintThroughLayer();
        const auto middle = Clock::now();
        for (int i = 0; i < 100; ++i)
            baseline.Paint();
        const auto end = Clock::now();
        const double layer = std::chrono::duration<double>(middle - start).count();
        const double direct = std::chrono::duration<double>(end - middle).count();
        overhead = (layer / direct - 1.0) * 100.0;
    }
    state.counters["overhead_percent"] = overhead;
}

} // namespace paintscene
