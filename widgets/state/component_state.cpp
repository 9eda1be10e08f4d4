// Saving and restoring the states of windows and controls in the settings:
// the Sync operations of the program-wide configuration object.
#include "core/globals/component_config.h"

#include "core/texts/number_texts.h"
#include "core/texts/text_split.h"
#include "platform/dpi_scale.h"
#include "platform/number_text.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"
#include "widgets/combo/combo_box.h"
#include "widgets/controls/check_box.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// A number from the settings file: "0x" hexadecimal, or decimal as _wtoi
// reads it (32 bits, clamped); nothing when the text does not begin with a
// number.
std::optional<int32_t> ReadNumber(const Text& stored)
{
    Text text = TrimSplitBlanks(stored);
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        // A bare "0x" yields a blank here and is rejected like "0xg", so neither reads as 0. Only
        // the first digit is checked.
        const char16_t first = text.size() > 2 ? text[2].toLower().unicode() : u' ';
        if (!((first >= u'0' && first <= u'9') || (first >= u'a' && first <= u'f')))
            return std::nullopt;
        return ParseHexInt(text);
    }
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        ++at;
    // isDigit also accepts digits of other scripts, hence the limit to 127. "-12" and "12px" pass,
    // while "-" and an empty text give nothing.
    if (at >= text.size() || !text[at].isDigit() || text[at].unicode() > 127)
        return std::nullopt;
    return TextToInt(text);
}

int32_t ReadInt(const rg_TovrinPeiZhiLei& config, const Text& key, int32_t fallback)
{
    // A control character as default tells a key that is not there from one stored empty. Either
    // way, as with text that is no number, the result is fallback.
    const Text missing = QStringLiteral("\u0001");
    const Text stored = config.GetText(key, missing);
    if (stored == missing)
        return fallback;
    return ReadNumber(stored).value_or(fallback);
}

QAction* FindMenuItem(QMenu* menu, int32_t itemId)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // Submenus are searched depth first, and an entry that opens one is not itself compared.
        // An action without data counts as id 0.
        if (action->menu() != nullptr) {
            if (QAction* found = FindMenuItem(action->menu(), itemId))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == itemId) {
            return action;
        }
    }
    return nullptr;
}

// A rectangle for a top-level window that lies on a screen there is: at
// least a usable size, no larger than the screen, and moved onto the primary
// screen when no screen shows a usable part of it.
QRect KeepOnScreen(const QRect& saved, const QWidget* window)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen there is nothing to measure against, and the rectangle goes back
    // unchanged.
    if (primary == nullptr)
        return saved;
    const QSize least = QSize(ScaleByDpi(200), ScaleByDpi(120)).expandedTo(window->minimumSize());
    QRect rect(saved.topLeft(), saved.size().expandedTo(least));
    QScreen* home = nullptr;
    for (QScreen* screen : screens) {
        // At a scale of 1 and a small minimum size, 100 x 30 pixels must show and the top edge
        // must lie on the screen. A window whose top is at -40 on a screen starting at 0 fails,
        // however much of it is visible.
        const QRect shown = screen->availableGeometry().intersected(rect);
        // The title bar's part must be reachable: a strip along the top.
        if (shown.width() >= least.width() / 2 && shown.height() >= ScaleByDpi(30)
            && screen->availableGeometry().contains(QPoint(shown.left(), rect.top()))) {
            home = screen;
            break;
        }
    }
    const QRect area = (home != nullptr ? home : primary)->availableGeometry();
    rect.setSize(rect.size().boundedTo(area.size()));
    // Centred on the primary screen: 800 x 600 in an area of 1920 x 1040 is offset by 560 and 220.
    // A window that has a home screen keeps its position.
    if (home == nullptr)
        rect.moveTopLeft(
            area.topLeft() + QPoint((area.width() - rect.width()) / 2, (area.height() - rect.height()) / 2));
    return rect;
}

} // namespace

Text rg_TovrinMFCZuJianPeiZhiLei::ResolveKey(
    intptr_t identity, const Text& prefix, const Text& defaultSuffix, const Text& key)
{
    // A key given by the caller is used directly and not registered.
    if (!key.isEmpty())
        return prefix + key;
    // The name made at the first call stays with the identity, so saving still finds the same
    // entry after a caption or window title has changed.
    const auto found = KeyRegistry.find(identity);
    if (found != KeyRegistry.end() && !found->second.isEmpty())
        return found->second;
    const Text made = prefix + defaultSuffix;
    KeyRegistry[identity] = made;
    return made;
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncWindowPosition(QWidget* window, const Text& key)
{
    if (window == nullptr)
        return;
    // The scale factor is part of the name, so positions saved at different scales do not
    // overwrite each other.
    const Text prefix = QStringLiteral("窗口位置<DPI") + FormatNumberG15(DpiScale) + QStringLiteral(">");
    const Text name = ResolveKey(intptr_t(window), prefix, window->windowTitle(), key);
    const int32_t state = window->isMinimized() ? 2 : (window->isMaximized() ? 3 : 0);
    if (Direction == 1) {
        SetText(name,
            QStringLiteral("%1,%2,%3,%4,%5")
                .arg(window->x())
                .arg(window->y())
                .arg(window->width())
                .arg(window->height())
                .arg(state));
        return;
    }
    // Holding Ctrl skips the restoring and leaves the window where it is.
    if (IsKeyDown(VirtualKey::Control))
        return;
    TextArray parts = GetText(name, Text()).split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    // Short entries are padded with empty texts and long ones cut. "10,20" sets only the position:
    // size and state fall back to the current values.
    parts.resize(5);
    // A part that does not read as a number keeps the window's own value.
    const int32_t current[5] = { window->x(), window->y(), window->width(), window->height(), 0 };
    int32_t values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = ReadNumber(parts[i]).value_or(current[i]);
    // For a maximized window the saved rectangle is not applied, only the state; a minimized one
    // restores nothing at all.
    if (values[4] == 3) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    if (values[4] == 2)
        return;
    // Bounds that no screen reaches keep the rectangle's arithmetic in range.
    constexpr int32_t far = 1000000;
    QRect rect(std::clamp(values[0], -far, far), std::clamp(values[1], -far, far),
        std::clamp(values[2], 0, far), std::clamp(values[3], 0, far));
    // A child's position is relative to its parent, so the screen check is for top-level windows;
    // a child only needs to be at least 1 x 1.
    if (window->isWindow())
        rect = KeepOnScreen(rect, window);
    else
        rect.setSize(rect.size().expandedTo(QSize(1, 1)));
    window->move(rect.topLeft());
    window->resize(rect.size());
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncSlider(QSlider* slider, const Text& key)
{
    if (slider == nullptr)
        return;
    const Text name = ResolveKey(intptr_t(slider), QStringLiteral("滑块条"), slider->objectName(), key);
    if (Direction == 1) {
        SetInt(name, slider->value());
        return;
    }
    // A missing or unreadable entry leaves the slider as it is; a stored value is first limited to
    // 0 to 32767.
    slider->setValue(qBound(0, ReadInt(*this, name, slider->value()), 0x7FFF));
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncComboBox(
    rg_TovrinZuGeKuang1* comboBox, const Text& key, int32_t mode, bool pinFirst)
{
    if (comboBox == nullptr)
        return;
    const Text suffix = comboBox->Caption.isEmpty() ? comboBox->objectName() : comboBox->Caption;
    const Text name = ResolveKey(intptr_t(comboBox), QStringLiteral("组合框"), suffix, key);
    // Mode 0 keeps the selected index, or the colour when ColourMode is 1 or more; mode 1 keeps
    // the text. Other modes leave the selection alone, and pinFirst works with each of them.
    if (mode == 0 && comboBox->ColourMode < 1) {
        const int32_t current = comboBox->GetCurrentIndex();
        if (Direction == 1)
            SetInt(name, current);
        else
            comboBox->SelectItem(ReadInt(*this, name, current));
    } else if (mode == 0) {
        const Text colourKey = name + QStringLiteral(".颜色");
        if (Direction == 1)
            SetInt(colourKey, comboBox->GetColour());
        else
            comboBox->SetColour(ReadInt(*this, colourKey, comboBox->GetColour()));
    } else if (mode == 1) {
        const Text textKey = name + QStringLiteral(".内容");
        if (Direction == 1)
            SetText(textKey, comboBox->GetText());
        else
            comboBox->SelectByText(GetText(textKey, comboBox->GetText()));
    }
    if (!pinFirst)
        return;
    const Text pinKey = name + QStringLiteral(".置顶");
    if (Direction == 1) {
        const Text current = comboBox->GetText();
        // An empty text does not overwrite the pinned text saved earlier.
        if (!current.isEmpty())
            SetText(pinKey, current);
        return;
    }
    const Text pinned = GetText(pinKey, Text());
    if (pinned.isEmpty())
        return;
    // Loading writes the pinned text over the first item; one is added only when the list is
    // empty.
    if (comboBox->ItemCount() == 0) {
        comboBox->AddItem(pinned, int32_t(0x80000000), Text());
    } else {
        comboBox->SetItemText(0, pinned);
        comboBox->Relayout();
    }
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncCheckBox(rg_TovrinXuanZhongKuang1* checkBox, const Text& key)
{
    if (checkBox == nullptr)
        return;
    const Text name = ResolveKey(intptr_t(checkBox), QStringLiteral("Tovrin选中框"), checkBox->Caption, key);
    if (Direction == 1)
        SetBool(name, checkBox->Checked != 0);
    else
        checkBox->SetChecked(GetBool(name, checkBox->Checked != 0) ? 1 : 0);
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncButtonChecked(rg_TovrinAnNiu1* button, const Text& key)
{
    if (button == nullptr)
        return;
    // The suffix is added after ResolveKey, so it also follows a key given by the caller and is
    // not part of the registered name.
    const Text name = ResolveKey(intptr_t(button), QStringLiteral("Tovrin按钮"), button->Caption, key)
        + QStringLiteral(".选中");
    if (Direction == 1)
        SetBool(name, button->Checked != 0);
    else
        button->SetChecked(GetBool(name, button->Checked != 0) ? 1 : 0);
}

void rg_TovrinMFCZuJianPeiZhiLei::SyncMenuChecks(int32_t itemId, const Text& key, QMenu* menu)
{
    QAction* item = FindMenuItem(menu, itemId);
    const Text caption = item != nullptr ? item->text() : Text();
    // The item id is the identity here, not the address of the action, so the name holds when the
    // menu is built anew.
    const Text name = ResolveKey(intptr_t(itemId), QStringLiteral("菜单"), caption, key);
    const bool checked = item != nullptr && item->isChecked();
    // Saving an item that is not in the menu stores false, whereas loading one changes nothing.
    if (Direction == 1) {
        SetBool(name, checked);
        return;
    }
    if (item == nullptr)
        return;
    // Without this, an action not set up as checkable would not show the restored state.
    item->setCheckable(true);
    item->setChecked(GetBool(name, checked));
}
