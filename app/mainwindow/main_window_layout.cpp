// The main window's layout: the tool panels under the toolbar, the path box
// at the bottom, the note tree left of the splitter and the editors (and the
// recycle tree, when shown) right of it.
#include "app/mainwindow/main_window.h"

#include "platform/dpi_scale.h"

#include <cmath>

void rg_ZhuChuangKouLei::LayOutControls(int32_t force)
{
    const int32_t clientWidth = width();
    const int32_t clientHeight = height();
    if (force != 1) {
        if (clientWidth == 0 || (clientWidth == LastClientWidth && clientHeight == LastClientHeight))
            return;
    }
    if (!NewTextNodeButton.HasWindow())
        return;
    LastClientWidth = clientWidth;
    LastClientHeight = clientHeight;

    int32_t top = NewTextNodeButton.y() + NewTextNodeButton.height();
    const std::pair<rg_TovrinAnNiu1*, QWidget*> panels[] = { { &FindPanelButton, &FindPanel },
        { &ReadAloudButton, &ReadAloudPanel }, { &FontButton, &FontPanel } };
    for (const auto& [toggle, panel] : panels) {
        if (!toggle->Checked)
            continue;
        panel->move(0, top + int32_t(3 * DpiFactor()));
        top = panel->y() + panel->height();
    }

    PathBox.setGeometry(0, clientHeight - PathBox.height(), clientWidth, PathBox.height());

    // The note tree's menu shows and hides the path box and the recycle tree.
    const bool pathShown = TreeMenu.IsItemChecked(MenuCommand::ShowPathBox);
    const bool recycleShown = TreeMenu.IsItemChecked(MenuCommand::ShowRecycleTree);

    if (std::isnan(TreeWidthPercent))
        return;
    const int32_t splitterX = int32_t(clientWidth / 100.0 * TreeWidthPercent);
    const int32_t height = clientHeight - (pathShown ? PathBox.height() : 0) - top;
    TreeSplitter.setGeometry(splitterX, top, TreeSplitter.width(), height);

    const int32_t editorX = splitterX + TreeSplitter.width();
    const int32_t editorWidth = (clientWidth - TreeSplitter.width() - splitterX) / (recycleShown ? 2 : 1);
    for (QWidget* editor : StackedEditors())
        editor->setGeometry(editorX, top, editorWidth, height);
    if (ShownOpeningNotice())
        openingNotice_.setGeometry(editorX, top, editorWidth, height);
    ShowActiveEditor();

    // A tree lays its rows out again when its size changes.
    if (recycleShown)
        RecycleTreeBox.setGeometry(editorX + editorWidth, top, editorWidth, height);
    NoteTreeBox.setGeometry(0, top, splitterX, height);
}
