// The two web editor pages: made, kept on their own files, and lost.
#include "app/editors/web_editor_pages.h"
#include "app/editors/web_page_scripts.h"

#include "core/texts/escaping.h"
#include "core/texts/html_filter.h"
#include "platform/files.h"
#include "platform/message_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace page_scripts;

WebEditorPages::WebEditorPages(
    BrowserBox& htmlBrowser, BrowserBox& markdownBrowser, const Text& programFolder)
    : programFolder_(programFolder)
{
    PageState& html = pages_[0];
    html.browser = &htmlBrowser;
    html.object = QStringLiteral("window.HtmlEditor");
    html.file = QStringLiteral("editor\\html.html");
    html.setter = QStringLiteral("setHTML");
    html.getter = QStringLiteral("getHTML");
    html.defaultMode = QStringLiteral("design");
    html.otherMode = QStringLiteral("source");
    html.type = WebEditorType::Html;

    PageState& markdown = pages_[1];
    markdown.browser = &markdownBrowser;
    markdown.object = QStringLiteral("window.MarkdownEditor");
    markdown.file = QStringLiteral("editor\\md.html");
    markdown.setter = QStringLiteral("setMarkdown");
    markdown.getter = QStringLiteral("getMarkdown");
    markdown.defaultMode = QStringLiteral("split");
    markdown.otherMode = QStringLiteral("editor-only");
    markdown.type = WebEditorType::Markdown;

    for (PageState& page : pages_) {
        PageState* state = &page;
        page.inputPause.setSingleShot(true);
        QObject::connect(&page.inputPause, &QTimer::timeout, [this, state] {
            if (!state->composing)
                SendInputMark(*state);
        });
        page.browser->NavigationStarting.Bind(page.browser,
            [this, state](const Text& address) { return OnNavigationStarting(*state, address) ? 0 : 1; });
        page.browser->NavigationCompleted.Bind(page.browser, [this, state](bool loaded) {
            OnNavigationCompleted(*state, loaded);
            return 0;
        });
        page.browser->RenderProcessGone.Bind(page.browser, [this, state] {
            OnPageLost(*state);
            return 0;
        });
        page.watchPoll.setSingleShot(true);
        QObject::connect(&page.watchPoll, &QTimer::timeout, [this, state] { PollWatchedPage(*state); });
        page.browser->PageWoke.Bind(page.browser, [state] {
            if (state->watched)
                state->watchPoll.start(0);
            return 0;
        });
    }
}

WebEditorPages::~WebEditorPages()
{
    for (PageState& page : pages_) {
        page.browser->NavigationStarting.Unbind();
        page.browser->NavigationCompleted.Unbind();
        page.browser->RenderProcessGone.Unbind();
        page.browser->PageWoke.Unbind();
    }
}

Text WebEditorPages::PageAddress(const PageState& page) const
{
    return programFolder_ + page.file;
}

bool WebEditorPages::OnNavigationStarting(PageState& page, const Text& address)
{
    // The page itself (also reloaded, or with a fragment) may load; nothing
    // else replaces an editor page: links open outside, through the program.
    QUrl target(address);
    target.setFragment(QString());
    return target == QUrl::fromLocalFile(ToNativePath(PageAddress(page)));
}

bool WebEditorPages::ShowsOwnPage(const PageState& page) const
{
    const QWebEngineView* view = page.browser->WebView();
    if (!view)
        return false;
    QUrl url = view->url();
    url.setFragment(QString());
    url.setQuery(QString());
    return url.isLocalFile()
        && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(ToNativePath(PageAddress(page)));
}

// The guard above is not asked for every address: the engine goes to an
// about: address without asking. A page that got elsewhere that way has no
// editor in it, so it counts as lost.
void WebEditorPages::OnNavigationCompleted(PageState& page, bool loaded)
{
    if ((page.ready || page.holdsNote) && !ShowsOwnPage(page))
        OnPageLost(page);
    // A page that failed to load is loaded again by the next load.
    else if (!loaded && !page.ready)
        page.loading = false;
}

void WebEditorPages::OnPageLost(PageState& page)
{
    ForgetLoad(page);
    page.hung = false;
    page.noteToken = 0;
    page.ready = false;
    page.holdsNote = false;
    page.readOnly = false;
    page.lockedAfterFailedLoad = false;
    // Deferred: the engine is still reporting the crash or the navigation.
    const std::weak_ptr<bool> alive = alive_;
    const int32_t type = page.type;
    QMetaObject::invokeMethod(
        page.browser,
        [this, alive, type] {
            if (!alive.expired())
                PageCrashed.Fire(type);
        },
        Qt::QueuedConnection);
}
