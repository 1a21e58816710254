/*
 * Checks that TModule loads a shared library, finds its exports and hands the library over on a
 * move, and that a missing file or one that is no library leaves a readable reason in LastError.
 */
#include "platform/core/Module.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Module, LoadsAPluginAndCallsItsExport)
{
    TModule m;
    ASSERT_TRUE(m.Load(TEST_PLUGIN_PATH)) << m.LastError().toStdString();
    auto answer = m.Function<int (*)()>("TestPluginAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // This is the mangled name of HiddenHelper() in the test plug-in: the function is there and
    // works for TestPluginAnswer, but a lookup by name must fail.
    EXPECT_EQ(m.Symbol("_Z12HiddenHelperv"), nullptr) << "only extern \"C\" exports are visible";
    EXPECT_TRUE(m.LastError().contains("_Z12HiddenHelperv"));
    TModule moved = std::move(m);
    EXPECT_FALSE(m.IsLoaded());
    EXPECT_TRUE(moved.IsLoaded());
}

TEST(Module, MissingOrBrokenFilesGiveAClearError)
{
    TModule m;
    EXPECT_FALSE(m.Load("/nonexistent/folder/tsdrvNone.drd"));
    EXPECT_TRUE(m.LastError().contains("tsdrvNone.drd"));
    EXPECT_TRUE(m.LastError().contains("does not exist"));
    EXPECT_EQ(m.Symbol("CreateDriverInterface"), nullptr);

    QTemporaryDir dir;
    const QString fake = dir.filePath("fake.drd");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared object");
    f.close();
    EXPECT_FALSE(m.Load(fake));
    EXPECT_TRUE(m.LastError().startsWith("Cannot load")) << m.LastError().toStdString();
}
