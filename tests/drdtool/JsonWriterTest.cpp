// The streaming JSON writer: what it writes reads back as the values given, however it is cut
// into chunks.

#include "tools/drdtool/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray Written(const std::function<void(TJsonWriter&)>& write, int* chunks = nullptr)
{
    QByteArray bytes;
    {
        TJsonWriter w([&](const char* b, size_t n) {
            bytes.append(b, qsizetype(n));
            if (chunks)
                ++*chunks;
        });
        write(w);
    }
    return bytes;
}

} // namespace

TEST(JsonWriter, TextsNumbersAndNestingReadBack)
{
    const std::u16string text = u"quote \" back \\ tab \t line \n bell \x07 \u00e9 \U0001F600 lone \xD800!";
    const QByteArray bytes = Written([&](TJsonWriter& w) {
        w.BeginObject();
        w.Key("text");
        w.String(text);
        w.Key("numbers");
        w.BeginArray();
        w.Number(0.1);
        w.Number(-1e100);
        w.Number(1.5707963267948966);
        w.Number(HUGE_VAL);
        w.Number(std::nan(""));
        w.Integer(-42);
        w.EndArray();
        w.Key("empty");
        w.BeginObject();
        w.EndObject();
        w.Key("flags");
        w.BeginArray();
        w.Bool(true);
        w.Null();
        w.EndArray();
        w.EndObject();
    });
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(bytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes.constData();
    QString expected = QString::fromStdU16String(text);
    expected.replace(QChar(0xD800), QChar(0xFFFD)); // a lone surrogate has no UTF-8 form
    EXPECT_EQ(o.value("text").toString(), expected);
    const QJsonArray numbers = o.value("numbers").toArray();
    ASSERT_EQ(numbers.size(), 6);
    EXPECT_EQ(numbers[0].toDouble(), 0.1) << "numbers read back exactly";
    EXPECT_EQ(numbers[1].toDouble(), -1e100);
    EXPECT_EQ(numbers[2].toDouble(), 1.5707963267948966);
    EXPECT_TRUE(numbers[3].isNull() && numbers[4].isNull()) << "JSON has no infinity or NaN";
    EXPECT_EQ(numbers[5].toInt(), -42);
    EXPECT_TRUE(o.value("empty").toObject().isEmpty());
    EXPECT_EQ(o.value("flags").toArray(), QJsonArray({true, QJsonValue()}));
}

TEST(JsonWriter, LargeOutputGoesOutInChunks)
{
    int chunks = 0;
    const QByteArray bytes = Written(
        [](TJsonWriter& w) {
            w.BeginArray();
            for (int i = 0; i < 100000; ++i)
                w.String(u"a string of some length");
            w.EndArray();
        },
        &chunks);
    EXPECT_GT(chunks, 10) << "the text is never held whole";
    EXPECT_EQ(QJsonDocument::fromJson(bytes).array().size(), 100000);
}
