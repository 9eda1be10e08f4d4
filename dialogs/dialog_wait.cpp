#include "dialogs/dialog_wait.h"

#include "dialogs/dialog_form.h"
#include "platform/message_loop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<bool> ProgramClosing { false };

// The dialogs open now (user-interface thread only).
QList<QPointer<DialogForm>>& OpenDialogs()
{
    static QList<QPointer<DialogForm>> open;
    return open;
}

// The answer a waiting caller receives, handed over between threads.
struct Answer {
    std::mutex Lock;
    std::condition_variable Done;
    bool Given = false; // under Lock
    int32_t Result = 0; // under Lock
    PumpingWait* UiWait = nullptr; // set while the user-interface thread waits

    void Give(int32_t result)
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Given)
            return;
        Given = true;
        Result = result;
        Done.notify_all();
        if (UiWait != nullptr)
            UiWait->Finish();
    }
};

bool OnUiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Opens the dialog (user-interface thread); the answer is given when its
// window is gone. Returns the dialog, or null when none was shown.
DialogForm* Open(
    const std::function<DialogForm*()>& make, const std::shared_ptr<Answer>& answer, int32_t closingResult)
{
    if (!DialogsCanShow()) {
        answer->Give(closingResult);
        return nullptr;
    }
    DialogForm* form = make();
    if (form == nullptr) {
        answer->Give(closingResult);
        return nullptr;
    }
    OpenDialogs().removeIf([](const QPointer<DialogForm>& open) { return open.isNull(); });
    form->Finished = [answer, closingResult](int32_t result) {
        answer->Give(result == DialogForm::NoDialogResult ? closingResult : result);
    };
    OpenDialogs().append(form);
    return form;
}

// Gives the closing answer when the request is dropped without running (the
// application went away before it could run it).
struct DroppedRequestGuard {
    std::shared_ptr<Answer> Target;
    int32_t ClosingResult = 0;
    bool Ran = false;
    ~DroppedRequestGuard()
    {
        if (!Ran)
            Target->Give(ClosingResult);
    }
};

} // namespace

bool DialogsCanShow()
{
    if (ProgramClosing.load() || QCoreApplication::closingDown())
        return false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    // The screens belong to the user-interface thread; a request from
    // another thread is checked again when it runs there.
    return !OnUiThread() || !QGuiApplication::screens().isEmpty();
}

void SetDialogsClosing(bool closing)
{
    ProgramClosing.store(closing);
    if (!closing || !OnUiThread())
        return;
    const QList<QPointer<DialogForm>> open = OpenDialogs();
    OpenDialogs().clear();
    for (const QPointer<DialogForm>& form : open) {
        if (!form.isNull())
            form->DestroyWindow();
    }
}

int32_t ShowDialogAndWait(const std::function<DialogForm*()>& make, int32_t closingResult)
{
    if (!DialogsCanShow())
        return closingResult;
    auto answer = std::make_shared<Answer>();
    if (OnUiThread()) {
        PumpingWait wait;
        {
            std::lock_guard<std::mutex> guard(answer->Lock);
            answer->UiWait = &wait;
        }
        QPointer<DialogForm> form;
        {
            // Input given while an operation held it was aimed at the window
            // as it was before the question: it never answers the question.
            // The user answers it also when an operation that holds input
            // shows it.
            UserInputHold::QuestionWait answerable;
            form = Open(make, answer, closingResult);
            // Further dialogs may open and close while this one waits; the
            // loop also ends when the application quits its event loops.
            if (!form.isNull())
                wait.Wait(-1);
        }
        {
            std::lock_guard<std::mutex> guard(answer->Lock);
            answer->UiWait = nullptr;
        }
        if (!form.isNull() && !form->IsWindowDestroyed())
            form->DestroyWindow();
        OpenDialogs().removeAll(form);
        answer->Give(closingResult);
        std::lock_guard<std::mutex> guard(answer->Lock);
        return answer->Result;
    }
    auto guard = std::make_shared<DroppedRequestGuard>();
    guard->Target = answer;
    guard->ClosingResult = closingResult;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, make, answer, closingResult] {
            guard->Ran = true;
            Open(make, answer, closingResult);
        },
        Qt::QueuedConnection);
    guard.reset();
    std::unique_lock<std::mutex> lock(answer->Lock);
    answer->Done.wait(lock, [&] { return answer->Given; });
    return answer->Result;
}
