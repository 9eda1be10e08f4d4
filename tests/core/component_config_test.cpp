/*
 * Checks the configuration object that adds KeyRegistry and Direction to a base configuration: its
 * empty start, cloning, comparison, streaming and Reset, and the defaults the global ProgramConfig
 * gives for unset keys.
 */
#include <gtest/gtest.h>

#include "core/globals/component_config.h"
#include "core/globals/program_globals.h"

TEST(ComponentConfig, NewInstanceIsAnEmptyConfiguration)
{
    rg_TovrinMFCZuJianPeiZhiLei config;
    EXPECT_TRUE(config.FilePath.isEmpty());
    EXPECT_TRUE(config.Sections.isEmpty());
    EXPECT_TRUE(config.CurrentSection.isEmpty());
    EXPECT_TRUE(config.KeyRegistry.empty());
    EXPECT_EQ(config.Direction, 0);
    EXPECT_TRUE(config.IsKindOf<rg_TovrinPeiZhiLei>());
    EXPECT_EQ(config.GetInt(QStringLiteral("k"), 7), 7);
}

TEST(ComponentConfig, CopyStreamAndEquality)
{
    rg_TovrinMFCZuJianPeiZhiLei config;
    config.CurrentSection = QStringLiteral("主界面");
    config.SetBool(QStringLiteral("开关"), true);
    config.KeyRegistry[42] = QStringLiteral("滑块条音量");
    config.Direction = 1;
    auto copy = std::static_pointer_cast<rg_TovrinMFCZuJianPeiZhiLei>(config.Clone());
    // The clone carries the added fields as well as the base's settings.
    EXPECT_EQ(copy->KeyRegistry, config.KeyRegistry);
    EXPECT_EQ(copy->Direction, 1);
    EXPECT_TRUE(copy->GetBool(QStringLiteral("开关"), false));
    EXPECT_FALSE(copy->IsEqual(config)); // member objects compare by identity
    EXPECT_TRUE(config.IsEqual(config));

    // The stream holds the base's fields and then Direction; the map adds nothing.
    rg_TovrinPeiZhiLei base;
    // Copies the shared part into a plain base object, whose stream then serves as the expected
    // beginning of the derived one.
    base.AssignFrom(config);
    ByteStream baseOut;
    base.SaveToStream(baseOut);
    ByteStream out;
    config.SaveToStream(out);
    // Direction 1 follows as four bytes, low byte first. KeyRegistry held an entry when this was
    // written, so the equality also shows that the map is left out.
    EXPECT_EQ(out.Bytes(), baseOut.Bytes() + QByteArray::fromHex("01000000"));
    rg_TovrinMFCZuJianPeiZhiLei back;
    ByteStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.Direction, 1);
    EXPECT_EQ(back.CurrentSection, QStringLiteral("主界面"));

    config.Reset();
    EXPECT_TRUE(config.KeyRegistry.empty());
    EXPECT_EQ(config.Direction, 0);
}

TEST(ComponentConfig, ProgramConfigAnswersDefaultsBeforeLoading)
{
    EXPECT_TRUE(ProgramConfig.FilePath.isEmpty());
    // Holds only while nothing else in the same process has loaded or filled the global
    // configuration.
    EXPECT_EQ(
        ProgramConfig.GetText(QStringLiteral("未设置"), QStringLiteral("默认")), QStringLiteral("默认"));
    EXPECT_EQ(ProgramConfig.GetNumber(QStringLiteral("未设置"), 1.5), 1.5);
}
