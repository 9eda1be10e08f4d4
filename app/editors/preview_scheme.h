#pragma once
// The preview page is served from the program's own address scheme rather
// than as a file: such a page cannot load the user's other files, only what
// this handler serves, which is the page itself and the files inserted into
// notes (the program folder's "editor\filedata\").
#include "platform/runtime_types.h"

#include <QWebEngineUrlSchemeHandler>

// The scheme and the page's address in it.
inline constexpr char PreviewScheme[] = "notes-preview";
inline const Text PreviewPageAddress = QStringLiteral("notes-preview://note/preview.html");

// Registers the scheme with the web engine; it must run before the
// application object is made (the program does it while it is loaded).
void RegisterPreviewScheme();

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    // programFolder ends in "\".
    PreviewSchemeHandler(const Text& programFolder, QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The file an address of the scheme stands for; empty when it is none
    // that the preview may load.
    QString FileFor(const QUrl& url) const;

    // The addresses refused so far, newest last.
    QList<QUrl> Refused;

private:
    QString editorFolder_; // native path of "editor", no trailing "/"
};
