// The streaming JSON writer: what it writes reads back as the values given, however it is cut
// into chunks.

#include "tools/drdtool/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

TEST(JsonWriter, NumbersAreTheLibrarysShortestTextsToTheByte)
{
    // The writer finds the text of a number with a few decimals by itself: it must be exactly
    // what the library's shortest conversion gives, sign, notation and all.
    const auto check = [](double v) {
        char mine[40], theirs[40];
        const std::string_view a(mine, size_t(JsonNumberText(v, mine, mine + sizeof mine) - mine));
        const std::string_view b(theirs, size_t(std::to_chars(theirs, theirs + sizeof theirs, v).ptr - theirs));
        return a == b ? std::string() : std::string(a) + " for " + std::string(b);
    };
    std::vector<double> values = {0.0,     -0.0,    1,       -1,       10,     100,    1000,   10000,  100000,
                                  1e6,     1e8,     1e9,     -1e9,     1e10,   0.1,    0.01,   0.001,  0.0001,
                                  1e-5,    1e-6,    1e-7,    0.3,      1.005,  2.675,  1.55,   1500,   1550,
                                  120000,  123e5,   99999.5, 999999999.999999, 999999999.5, 0.000125, 5e-7,
                                  1234.5678, 4503599627370496.0, 0.1 + 0.2};
    std::mt19937_64 rng(11);
    for (int k = 0; k <= 7; ++k) {
        std::uniform_int_distribution<int64_t> m(1, int64_t(1e9) * int64_t(std::pow(10, k)));
        for (int i = 0; i < 100000; ++i) {
            const double v = double(m(rng)) / std::pow(10.0, k) * (i % 2 ? -1 : 1);
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 1e300));
        }
        // whole numbers with zeros at the end, and small ones
        for (int i = 0; i < 2000; ++i)
            values.push_back(double(m(rng) % 1000) * std::pow(10.0, i % 9) / std::pow(10.0, k));
    }
    std::uniform_real_distribution<double> any(-1e10, 1e10);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 200000; ++i) {
        values.push_back(any(rng));
        double b;
        const uint64_t u = bits(rng);
        std::memcpy(&b, &u, sizeof b);
        if (std::isfinite(b))
            values.push_back(b);
    }
    int wrong = 0;
    for (const double v : values) {
        const std::string fault = check(v);
        if (!fault.empty() && ++wrong <= 10)
            ADD_FAILURE() << fault;
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size();
}
