#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

// The program's texts and its default face are Chinese: without a CJK font
// behind "微软雅黑" every Chinese text would be drawn as boxes, and nothing
// else would report it. (The test main configures the application as the
// program does.)
TEST(ApplicationFonts, DefaultFaceHasChineseGlyphs)
{
    for (const char16_t* face : { u"微软雅黑", u"宋体" }) {
        const QFontMetrics metrics(QFont(QString::fromUtf16(face), 11));
        for (const char16_t c : { u'中', u'树', u'笔' })
            EXPECT_TRUE(metrics.inFont(QChar(c))) << QString::fromUtf16(face).toStdString();
    }
}
