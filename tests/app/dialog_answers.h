#pragma once
// Answers to the dialogs the main window's commands open: the drawn message
// box (what it showed is kept) and the file dialogs (a path is chosen).
#include "dialogs/message_box.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/support/modal_answer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <functional>
#include <memory>

// What the next message box showed: its text, its title and its font size.
struct SeenBox {
    Text Message;
    Text Title;
    int32_t FontSize = 0;
    bool Shown = false;
};

// Answers the next message box with the button (its only button when that
// one is missing) and keeps what it showed.
inline std::shared_ptr<SeenBox> AnswerNextBox(int32_t button = InfoBoxButton::Ok)
{
    auto seen = std::make_shared<SeenBox>();
    AnswerNextDialog<rg_TovrinXinXiKuangLei>([seen, button](rg_TovrinXinXiKuangLei* box) {
        seen->Message = box->Message;
        seen->Title = box->windowTitle();
        seen->FontSize = box->FontSize;
        seen->Shown = true;
        if (rg_TovrinAnNiu1* b = box->ButtonById(button))
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            box->close();
    });
    return seen;
}

// Answers every message box shown while it lives with the button (closed
// when it has none), keeping each box's text: a question that must not
// come never holds the test.
class BoxAnswers {
public:
    explicit BoxAnswers(int32_t button)
    {
        QObject::connect(&look_, &QTimer::timeout, [this, button] {
            for (rg_TovrinXinXiKuangLei* box : OpenDialogsOf<rg_TovrinXinXiKuangLei>()) {
                if (answered_.contains(box))
                    continue;
                answered_.append(box);
                seen.append(box->Message);
                if (rg_TovrinAnNiu1* b = box->ButtonById(button))
                    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                else
                    box->close();
            }
        });
        look_.start(5);
    }
    QStringList seen;

private:
    QTimer look_;
    QList<rg_TovrinXinXiKuangLei*> answered_;
};

// Chooses the file (a native path) in the next open or save dialog; title
// receives the dialog's title, and chosen runs once the dialog has taken
// the file. A dialog that does not take the file fails the test and is
// cancelled rather than left open.
inline void ChooseFileInNextDialog(
    const QString& nativePath, QString* title = nullptr, std::function<void()> chosen = {})
{
    AnswerNextModal<QFileDialog>([nativePath, title, chosen](QFileDialog* dialog) {
        if (title)
            *title = dialog->windowTitle();
        const QFileInfo file(nativePath);
        dialog->setDirectory(file.absolutePath());
        dialog->selectFile(nativePath);
        // selectFile leaves the name box alone while it has the focus, which
        // it has once the dialog's window is active.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file.fileName());
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << nativePath.toStdString();
            dialog->reject();
        } else if (chosen) {
            chosen();
        }
    });
}

// Answers the next drawn message boxes in turn with the buttons, keeping
// each box's text; a box without the button is closed.
inline void AnswerBoxesWith(
    std::shared_ptr<QStringList> seen, QList<int32_t> buttons, QList<rg_TovrinXinXiKuangLei*> answered = {})
{
    if (buttons.isEmpty())
        return;
    AnswerNextDialog<rg_TovrinXinXiKuangLei>(
        [seen, buttons, answered](rg_TovrinXinXiKuangLei* box) {
            seen->append(box->Message);
            AnswerBoxesWith(seen, buttons.mid(1), answered + QList<rg_TovrinXinXiKuangLei*> { box });
            if (rg_TovrinAnNiu1* button = box->ButtonById(buttons.first()))
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            else
                box->close();
        },
        answered);
}
