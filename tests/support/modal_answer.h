#pragma once
// Answers the next modal dialog of type Dialog that opens: once it is the
// active modal widget, act runs on it (and should close it). Arm before the
// call that shows the dialog.
#include <QApplication>
#include <QTimer>

#include <functional>

template <typename Dialog> void AnswerNextModal(std::function<void(Dialog*)> act)
{
    QTimer::singleShot(10, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            AnswerNextModal<Dialog>(act);
            return;
        }
        act(dialog);
    });
}
