// The font panel: the plain editor's face, size and bold, and the list of
// installed font families; with the combo-box and slider handlers it shares
// with reading aloud.
#include "app/tools/font_panel.h"

#include "app/mainwindow/main_window.h"
#include "app/tools/reading_aloud.h"
#include "platform/message_loop.h"

#include <QFontDatabase>

#include <algorithm>

// The sort comes first because std::unique drops only neighbours that are equal.
Text GetFontFamilyList()
{
    QStringList names = QFontDatabase::families();
    // The plain view comparison is case-sensitive and ignores the locale, so names differing only
    // in case both stay.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b)) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names.join(QLatin1Char('\n'));
}

// Joins face, size and bold into the editor's font text: face "Arial", size 12 and bold checked
// give "Arial, 12, 1, 0, 0, 0, 0".
void rg_ZhuChuangKouLei::ApplyEditorFont()
{
    const int32_t index = FontCombo.GetCurrentIndex();
    // With nothing chosen, as before FillFontList has run, the saved face is used, so moving the
    // size slider does not lose it.
    const Text face = index >= 0 && index < FontCombo.ItemCount() ? FontCombo.GetText() : SavedFaceName;
    const Text fontSpec = face + QStringLiteral(", ") + QString::number(FontSizeSlider.Position())
        + QStringLiteral(", ") + (BoldCheckBox.Checked ? QStringLiteral("1") : QStringLiteral("0"))
        + QStringLiteral(", 0, 0, 0, 0");
    if (fontSpec != PlainEditor.FontSpec)
        PlainEditor.SetFontSpec(fontSpec);
}

void rg_ZhuChuangKouLei::FillFontList()
{
    // The list is filled once; later calls find items and return.
    if (FontCombo.ItemCount() > 0)
        return;
    ProcessPendingMessages();
    Text list = GetFontFamilyList();
    list.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const TextArray names = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Names with a leading "@" are the Windows variants for vertical writing and are left out.
    for (const Text& name : names)
        if (!name.startsWith(QLatin1Char('@')))
            FontCombo.AddItem(name, -1, Text());
    FontCombo.SelectByText(SavedFaceName);
}

int32_t rg_ZhuChuangKouLei::OnComboSelectionChanged(QObject* sender)
{
    if (sender == &FontCombo) {
        ApplyEditorFont();
    } else if (sender == &RateCombo) {
        // Without a voice object there is nothing to set; StartOrPauseReading reads the combo box
        // itself when it creates one.
        if (Voice.HasObject())
            Voice.SetRate(ReadingRateOfIndex(RateCombo.GetCurrentIndex()));
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnSliderChanged(QObject* sender)
{
    if (sender == &FontSizeSlider) {
        FontSizeSlider.SetToolTipText(QStringLiteral("字号 ") + QString::number(FontSizeSlider.Position()));
        ApplyEditorFont();
    } else if (sender == &VolumeSlider) {
        if (Voice.HasObject())
            Voice.SetVolume(VolumeSlider.Position());
        VolumeSlider.SetToolTipText(QStringLiteral("音量 ") + QString::number(VolumeSlider.Position()));
    }
    return 0;
}
