// The language packs started on a program folder made from the input
// (fuzz/program_folder_input.h); a line "r<path>" gives the route path of the
// settings, relative to the program folder. Every language found is switched
// to and a few texts translated. Nothing outside the program folder changes,
// no file in it but the route file in the language-pack folder does, and no
// text grows past the limit.
#include "app/languages/language_pack.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/program_folder_input.h"
#include "platform/files.h"

#include <QCoreApplication>

using namespace program_folder_input;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        static int argc = 1;
        static char name[] = "language_pack";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        return true;
    }();
    (void)started;

    const ProgramFolder folder(data, size);
    if (!folder.IsValid())
        return 0;
    const Text program = ToProgramPath(QString::fromStdString(folder.Program.string())) + u'\\';
    Text route;
    for (const QByteArray& line :
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        if (line.startsWith('r'))
            route = program + QString::fromUtf8(Unescape(line.mid(1))).replace(u'/', u'\\');
    }
    const auto before = Snapshot(folder.Program);

    rg_TovrinDuoYuYanZhiChiLei packs;
    packs.ProgramFolderPath = program;
    packs.LoadRoute(route);
    const TextArray languages = packs.LanguageNames;
    for (const Text& language : languages) {
        packs.SwitchLanguage(language);
        for (const char* key : { "标题", "托盘显示按钮.标题", "新建按钮.提示" }) {
            Text text = QStringLiteral("内置");
            packs.TranslateText(text, QString::fromUtf8(key), QStringLiteral("主界面"));
            FUZZ_CHECK(text.size() <= rg_TovrinDuoYuYanZhiChiLei::MaxTextLength);
        }
    }
    packs.SwitchLanguage(Text());

    FUZZ_CHECK(folder.NothingChangedOutside());
    // The route file, the one file written, lies in the language-pack folder.
    const Text packFolder = packs.GetRouteFilePath().section(u'\\', 0, -2) + u'\\';
    FUZZ_CHECK(
        packs.RoutePath.startsWith(packFolder) && !packs.RoutePath.mid(packFolder.size()).contains(u'\\'));
    const fs::path routeFile = ToNativePath(packs.RoutePath).toStdString();
    const auto after = Snapshot(folder.Program);
    for (const auto& [relative, content] : before) {
        if (folder.Program / relative == routeFile)
            continue;
        const auto now = after.find(relative);
        FUZZ_CHECK(now != after.end() && now->second == content);
    }
    return 0;
}
