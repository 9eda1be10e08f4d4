#pragma once
// A tree box in a shown window on the offscreen platform, filled from
// (name, level, state) lists, with helpers to read its painted rows.
#include "tree_fixtures.h"
#include "treebox/tree_box.h"

#include "platform/colours.h"
#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

inline QRgb Rgb(int32_t bgr)
{
    return ColourFromBgr(bgr).rgb();
}

// PNG bytes of a w x h picture of one colour.
inline ByteBuffer PictureBytes(int w, int h, int32_t bgr)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(ColourFromBgr(bgr));
    ByteBuffer bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The width of a text in the box's row font, without styles.
inline int32_t MeasureWidthOf(const rg_TovrinShuXingKuang& box, const Text& text)
{
    const QFont font
        = ControlFontFromSpecText(box.RowFontSpec(), QApplication::font(), box.logicalDpiY()).Font;
    return QFontMetrics(font).horizontalAdvance(text);
}

class TreeBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ClearPointerState(); }
    void TearDown() override
    {
        box.reset();
        window.reset();
        SetDpiScale(1.0);
        ClearPointerState();
    }

    // A box of width x height in a shown window, at the DPI factor. prepare
    // runs before the window is created (options the owner sets first).
    void Make(double dpi = 1.0, int width = 320, int height = 220,
        const std::function<void(rg_TovrinShuXingKuang&)>& prepare = {})
    {
        SetDpiScale(dpi);
        window = std::make_unique<QWidget>();
        window->resize(width + 20, height + 20);
        box = std::make_unique<rg_TovrinShuXingKuang>();
        box->FontSize = 9; // keeps the text lower than the rows the tests lay out
        if (prepare)
            prepare(*box);
        box->CreateWindow(window.get(), 0, 0, width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        ASSERT_EQ(box->Shown, 1);
    }

    void Load(const std::vector<ItemSpec>& items)
    {
        Fill(*box, items);
        box->Relayout(-1);
    }

    // The painted rows as the screen shows them.
    const QImage& Picture() const { return box->RowSurface.Canvas(); }

    // Pixels of exactly this colour inside the rectangle (surface x).
    int CountColour(int32_t bgr, int left, int top, int right, int bottom) const
    {
        const QImage& picture = Picture();
        int count = 0;
        for (int y = qMax(0, top); y < qMin(bottom, picture.height()); ++y)
            for (int x = qMax(0, left + box->SurfaceLeft);
                 x < qMin(right + box->SurfaceLeft, picture.width()); ++x)
                count += picture.pixel(x, y) == Rgb(bgr) ? 1 : 0;
        return count;
    }

    int32_t RowTop(int32_t slot) const { return slot * (box->RowGap + box->RowHeight) + box->Margin; }

    // A surface point in the middle of a row's text.
    QPoint TextPoint(int32_t slot) const
    {
        return QPoint((box->RowHitLeft[slot] + box->RowHitRight[slot]) / 2 + box->SurfaceLeft,
            RowTop(slot) + box->RowHeight / 2);
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<rg_TovrinShuXingKuang> box;
};
