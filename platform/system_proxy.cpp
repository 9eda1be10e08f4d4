/*
 * Picks the proxy for a URL from environment variables by its scheme, then drops it when the
 * exclusion list covers the host. An empty result means no proxy, which is also what a URL with
 * another scheme or none gets.
 */
#include "platform/system_proxy.h"

#include <QUrl>
#include <QtGlobal>

namespace {

Text EnvironmentText(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

Text FirstSet(const char* first, const char* second)
{
    Text value = EnvironmentText(first);
    // A variable holding only blanks was trimmed to empty and counts as unset, so the second name
    // is tried.
    if (value.isEmpty() && second)
        value = EnvironmentText(second);
    return value;
}

} // namespace

bool NoProxyCoversHost(const Text& noProxyList, const Text& host)
{
    if (host.isEmpty())
        return false;
    const Text wanted = host.toLower();
    const TextArray entries = noProxyList.split(QLatin1Char(','));
    for (Text entry : entries) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // Without its leading dots, an entry .b.test also covers the host b.test itself.
        while (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        // The added dot keeps matches to whole labels: b.test covers a.b.test but not ab.test.
        if (wanted == entry || wanted.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

Text SystemProxyServer(const Text& url)
{
    const QUrl parsed(url);
    const Text scheme = parsed.scheme().toLower();
    Text proxy;
    if (scheme == QLatin1String("https"))
        proxy = FirstSet("https_proxy", "HTTPS_PROXY");
    else if (scheme == QLatin1String("http"))
        proxy = FirstSet("http_proxy", nullptr);
    if (proxy.isEmpty())
        return Text();
    if (NoProxyCoversHost(FirstSet("no_proxy", "NO_PROXY"), parsed.host()))
        return Text();
    return proxy;
}
