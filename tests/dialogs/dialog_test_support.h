#pragma once
// Finding and answering the drawn dialogs that a call under test opens.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "tests/support/screenshot_child.h"

#include <functional>
#include <gtest/gtest.h>

// A left click near a button's top left corner, inside it whatever its size.
inline void ClickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The visible dialogs of type Dialog whose window is still there.
template <typename Dialog> QList<Dialog*> OpenDialogsOf()
{
    QList<Dialog*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<Dialog*>(w);
        if (dialog != nullptr && dialog->isVisible() && !dialog->IsWindowDestroyed())
            open.append(dialog);
    }
    return open;
}

// Runs act on the first open dialog of type Dialog that is not in skip, as
// soon as there is one (arm it before the call that shows the dialog).
template <typename Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> act, QList<Dialog*> skip = {}, int triesLeft = 3000)
{
    QTimer::singleShot(5, [act, skip, triesLeft] {
        for (Dialog* dialog : OpenDialogsOf<Dialog>()) {
            if (!skip.contains(dialog)) {
                act(dialog);
                return;
            }
        }
        if (triesLeft > 0)
            AnswerNextDialog<Dialog>(act, skip, triesLeft - 1);
    });
}
