/*
 * Carries a form from creation to a single result report. Close requests and direct calls meet in
 * DestroyWindow, which hands DialogResult to Finished. The destructor covers forms that die still
 * open, and windowDestroyed_ keeps the two from both reporting.
 */
#include "dialogs/dialog_form.h"

#include "core/texts/font_spec.h"

#include <QApplication>
#include <QCloseEvent>

void SetControlFontSpec(QWidget& control, const Text& fontSpec)
{
    control.setFont(ControlFontFromSpecText(fontSpec, QApplication::font(), control.logicalDpiY()).Font);
}

DialogForm::DialogForm()
    : QWidget(nullptr)
{
}

DialogForm::~DialogForm()
{
    if (windowDestroyed_)
        return;
    windowDestroyed_ = true;
    // Overrides in derived classes are out of reach during this destructor, so a fixed value
    // replaces DialogResult.
    if (Finished)
        Finished(NoDialogResult);
}

void DialogForm::CreateForm(QWidget* owner, Qt::WindowFlags flags)
{
    setParent(owner != nullptr ? owner->window() : nullptr, flags);
    resize(GetDesignWidth(), GetDesignHeight());
    // A form created again keeps its controls, but OnCreated runs each time.
    if (!controlsCreated_) {
        controlsCreated_ = true;
        CreateControls();
    }
    OnCreated();
}

void DialogForm::DestroyWindow()
{
    if (windowDestroyed_)
        return;
    // Set before the hooks run, so a nested call returns early.
    windowDestroyed_ = true;
    hide();
    OnDestroyed();
    const std::function<void(int32_t)> finished = std::move(Finished);
    // A moved-from std::function has an unspecified value, hence the explicit reset.
    Finished = nullptr;
    if (finished)
        finished(DialogResult());
    if (ReleasesItself)
        deleteLater();
}

void DialogForm::closeEvent(QCloseEvent* event)
{
    // The window is destroyed by DestroyWindow alone, so that every way of
    // closing reports the result once.
    event->ignore();
    if (!windowDestroyed_ && OnClosing())
        DestroyWindow();
}
