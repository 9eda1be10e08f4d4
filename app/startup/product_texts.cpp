/*
 * Copies the built-in UTF-16 title and description into the program's global texts at the first
 * call and leaves them alone after that.
 */
#include "app/startup/product_texts.h"

#include "core/globals/program_globals.h"

namespace {

// Shown by the help button and offered to language packs under its caption.
const char16_t kDescription[]
    = u"Calvenor 是 Tovrin 制作的树形笔记本。\r\n"
      u"\r\n"
      u"笔记排成一棵不限层数的树：每个节点是一篇笔记，可以是纯文本、Markdown 或 HTML。"
      u"纯文本在代码编辑框里编辑，可以在当前行上直接计算算式，结果写在等号后面；"
      u"Markdown 一边编辑一边预览；HTML 可以在可视设计和源码之间切换，"
      u"插入的图片、音视频和附件都复制到程序目录下，用相对路径引用。\r\n"
      u"\r\n"
      u"节点可以添加、改名、上下移动、升降层级、拖放、剪切、复制和粘贴；"
      u"删除的节点进入回收库，可以还原，也可以彻底清除。"
      u"查找可以在笔记名和笔记内容里进行，支持普通文本、通配符和正则表达式，"
      u"向前向后都可以找。笔记可以朗读，也可以把朗读保存成声音文件。\r\n"
      u"\r\n"
      u"所有数据都在程序自己的目录里：笔记库“元库”、回收库“回收库”、"
      u"备份“备份”、设置文件“软件配置.ini”和多国语言包。"
      u"把整个目录复制到别处，程序和笔记就一起搬走了。"
      u"每篇笔记保存时先写临时文件再替换，断电或磁盘写满也不会留下半截文件；"
      u"程序每五天自动备份一次，保留最近三份，也可以随时手动备份。\r\n"
      u"\r\n"
      u"同一个程序文件只运行一份：再次启动时，已经运行的那一份会回到前台。"
      u"打开托盘选项后，关闭窗口只是隐藏到通知区域，右键点击托盘图标才会退出。\r\n"
      u"\r\n"
      u"界面文字都可以用语言包替换。欢迎使用 Tovrin·Calvenor！";

} // namespace

void SetProductTexts()
{
    // The display name alone marks both texts as set, so kProductTitle must not be empty, or each
    // call would set them again.
    if (!ProductDisplayName.isEmpty())
        return;
    // Without a length, fromUtf16 reads up to the terminating zero, so a zero character inside the
    // text would cut it short.
    ProductDescription = QString::fromUtf16(kDescription);
    ProductDisplayName = QString::fromUtf16(kProductTitle);
}
