// The main window's settings: the control states and values it keeps in the
// program's settings file, restored once after start-up and saved when the
// program ends.
#include "app/mainwindow/main_window.h"

#include "core/globals/program_globals.h"

#include <QSlider>

namespace {
const Text kDefaultFontName = QStringLiteral("微软雅黑");

// Gives null when the bar holds no QSlider among its children.
QSlider* SliderOf(SliderBar& bar)
{
    return bar.findChild<QSlider*>();
}
} // namespace

// A direction of 0 restores and 1 saves. The Sync calls serve both ways, so a key cannot differ
// between loading and saving; they are passed neither direction nor section, so both must be set
// on ProgramConfig first.
void rg_ZhuChuangKouLei::SyncSettings(int32_t direction)
{
    rg_TovrinMFCZuJianPeiZhiLei& config = ProgramConfig;
    config.Direction = direction;
    config.CurrentSection = QStringLiteral("主界面");

    config.SyncComboBox(&FindTextCombo, Text(), 1, true);
    config.SyncComboBox(&MatchModeCombo, Text(), 0, false);
    config.SyncMenuChecks(MenuCommand::IgnoreCase, Text(), FindMenu.GetMenuObject()->Popup());
    for (rg_TovrinAnNiu1* toggle :
        { &FindPanelButton, &FontButton, &CalculateButton, &ReadAloudButton, &PreviewButton })
        config.SyncButtonChecked(toggle, Text());
    config.SyncComboBox(&RateCombo, Text(), 0, false);
    config.SyncSlider(SliderOf(VolumeSlider), QStringLiteral("音量"));
    config.SyncSlider(SliderOf(FontSizeSlider), QStringLiteral("字号"));
    config.SyncCheckBox(&BoldCheckBox, Text());
    QMenu* calcMenu = CalcMenu.GetMenuObject()->Popup();
    for (int32_t id : { MenuCommand::ComputeOnEnter, MenuCommand::ComputeOnEquals,
             MenuCommand::NoNewLineOnEnter, MenuCommand::CtrlEnterSkipsCompute })
        config.SyncMenuChecks(id, Text(), calcMenu);
    config.SyncMenuChecks(MenuCommand::ShowPathBox, Text(), TreeMenu.GetMenuObject()->Popup());
    config.SyncButtonChecked(&TrayButton, Text());
    config.SyncButtonChecked(&TopMostButton, Text());

    // This half must follow the Sync calls above, as it reads the check states and slider
    // positions they have just restored.
    if (direction == 0) {
        SavedVoiceIndex = config.GetInt(QStringLiteral("语音库索引"), 0);
        WebEditors.HtmlEditorMode = config.GetInt(QStringLiteral("HTML编辑器模式"), 0);
        WebEditors.MarkdownEditorMode = config.GetInt(QStringLiteral("MD编辑器模式"), 0);
        SavedFaceName = config.GetText(QStringLiteral("字体库名称"), kDefaultFontName);
        if (SavedFaceName.isEmpty())
            SavedFaceName = kDefaultFontName;

        // A missing value keeps the share the layout was created with.
        double share = config.GetNumber(QStringLiteral("树宽度占比"), TreeWidthPercent);
        // Written as a negated range test so that NaN fails too: 0.5, 120 or NaN becomes 26, while
        // 1 and 100 are kept.
        if (!(share >= 1.0 && share <= 100.0))
            share = 26.0;
        TreeWidthPercent = share;

        if (!TreeMenu.IsItemChecked(MenuCommand::ShowPathBox))
            PathBox.hide();
        if (FindPanelButton.Checked)
            FindPanel.show();
        if (ReadAloudButton.Checked)
            ReadAloudPanel.show();
        if (FontButton.Checked)
            FontPanel.show();
        if (TopMostButton.Checked) {
            // Changing a window flag makes Qt hide the window, so it is shown again, but only if
            // it was visible before; a window not yet shown stays hidden.
            const bool visible = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            if (visible)
                show();
        }
        FontSizeSlider.SetToolTipText(QStringLiteral("字号 ") + Text::number(FontSizeSlider.Position()));
        VolumeSlider.SetToolTipText(QStringLiteral("音量 ") + Text::number(VolumeSlider.Position()));
        // The plain editor takes the restored face, size and weight.
        ApplyEditorFont();
    } else {
        // With an empty list the stored index is left alone rather than overwritten. An index out
        // of range is saved as -1: with three voices, 0 to 2 are kept and 3 becomes -1.
        if (VoiceCombo.ItemCount() > 0) {
            const int32_t index = VoiceCombo.GetCurrentIndex();
            config.SetInt(
                QStringLiteral("语音库索引"), index >= 0 && index < VoiceCombo.ItemCount() ? index : -1);
        }
        // As with the voices, an empty list must not replace the stored name.
        if (FontCombo.ItemCount() > 0)
            config.SetText(QStringLiteral("字体库名称"), FontCombo.GetText());
        config.SetInt(QStringLiteral("HTML编辑器模式"), IsWebEditorAltMode(1) ? 1 : 0);
        config.SetInt(QStringLiteral("MD编辑器模式"), IsWebEditorAltMode(2) ? 1 : 0);
        config.SetNumber(QStringLiteral("树宽度占比"), TreeWidthPercent);
    }

    // Runs in both directions, and before SaveFile so that the position goes into the file as
    // well.
    config.SyncWindowPosition(this, QStringLiteral("主窗口"));
    if (direction == 1)
        config.SaveFile(Text());
}
