/*
 * Keeps one DPI factor and scales design sizes by it. InitDpiScaleFromScreen stores it through
 * SetDpiScale, which holds it at 1 or more, and both scaling functions read it through DpiFactor.
 */
#include "platform/dpi_scale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

double DpiScale = 1.0;

void InitDpiScaleFromScreen()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // 144 DPI gives 1.5; 72 DPI gives 0.75, which SetDpiScale raises to 1.
    SetDpiScale(screen->logicalDotsPerInchY() / 96.0);
}

void SetDpiScale(double factor)
{
    // NaN needs its own test because comparing it with 1.0 is false.
    DpiScale = (std::isnan(factor) || factor < 1.0) ? 1.0 : factor;
}

double DpiFactor()
{
    // DpiScale can be assigned directly from elsewhere, so the lower bound is applied again on
    // reading.
    return DpiScale < 1.0 ? 1.0 : DpiScale;
}

int32_t ScaleByDpi(int32_t value)
{
    return int32_t(std::trunc(double(value) * DpiFactor()));
}

int32_t RoundByDpi(int32_t value)
{
    // Halves round away from zero: at 1.5, 3 gives 4.5 and so 5, where ScaleByDpi gives 4.
    return int32_t(std::lround(double(value) * DpiFactor()));
}
