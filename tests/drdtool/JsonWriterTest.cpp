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
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs write on a fresh writer and returns all it put out as one byte array. The sink may be
// called many times: each call appends its piece, and chunks, if not null, is raised by one per
// call, so the caller must set it to 0 first.
QByteArray Written(const std::function<void(TJsonWriter&)>& write, int* chunks = nullptr, bool compact = false)
{
    QByteArray bytes;
    {
        // The writer lives in its own block so that it is destroyed before bytes is returned. No
        // test calls a flush, so what the writer still holds at the end must have reached the sink
        // by the time its destructor is done.
        TJsonWriter w(
            [&](const char* b, size_t n) {
                bytes.append(b, qsizetype(n));
                if (chunks)
                    ++*chunks;
            },
            compact);
        write(w);
    }
    return bytes;
}

} // namespace

TEST(JsonWriter, TextsNumbersAndNestingReadBack)
{
    // Holds characters that JSON must escape, a two-byte and a four-byte UTF-8 character, and half
    // a surrogate pair. A \x escape takes every hex digit that follows it, so the blank after \x07
    // and the exclamation mark after \xD800 are needed to end them.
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
        // Infinity and NaN must still take a place in the array as null. If they were dropped, -42
        // would move from index 5 to index 3.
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
    // The replacement works on single UTF-16 units. The emoji is stored as D83D DE00, so only the
    // lone D800 is changed and the pair stays whole.
    QString expected = QString::fromStdU16String(text);
    expected.replace(QChar(0xD800), QChar(0xFFFD)); // a lone surrogate has no UTF-8 form
    EXPECT_EQ(o.value("text").toString(), expected);
    const QJsonArray numbers = o.value("numbers").toArray();
    ASSERT_EQ(numbers.size(), 6);
    // Compared with EXPECT_EQ and not with a tolerance: the text must carry enough digits to parse
    // to the same double, bit for bit.
    EXPECT_EQ(numbers[0].toDouble(), 0.1) << "numbers read back exactly";
    EXPECT_EQ(numbers[1].toDouble(), -1e100);
    EXPECT_EQ(numbers[2].toDouble(), 1.5707963267948966);
    EXPECT_TRUE(numbers[3].isNull() && numbers[4].isNull()) << "JSON has no infinity or NaN";
    EXPECT_EQ(numbers[5].toInt(), -42);
    EXPECT_TRUE(o.value("empty").toObject().isEmpty());
    // A default QJsonValue is null, so this expects true followed by null.
    EXPECT_EQ(o.value("flags").toArray(), QJsonArray({true, QJsonValue()}));
}

TEST(JsonWriter, LargeOutputGoesOutInChunks)
{
    // Each string has 23 characters and two quotes, so the output is above 2.5 MB. A writer that
    // kept it all would call the sink once; more than ten calls show that it hands its text on as
    // it goes.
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
        // The longest shortest text of a double has 24 characters, as in -2.2250738585072014e-308,
        // so 40 are enough. Neither conversion ends its text with a zero byte; the length comes
        // from the returned end pointer.
        char mine[40], theirs[40];
        const std::string_view a(mine, size_t(JsonNumberText(v, mine, mine + sizeof mine) - mine));
        const std::string_view b(theirs, size_t(std::to_chars(theirs, theirs + sizeof theirs, v).ptr - theirs));
        return a == b ? std::string() : std::string(a) + " for " + std::string(b);
    };
    // Many of these lie where the notation changes. The library takes the shorter form and prefers
    // the fixed one on a tie: 10000 stays as it is, 100000 becomes 1e+05, 120000 stays fixed
    // because 1.2e+05 is longer, 0.001 stays and 0.0001 becomes 1e-04. The last value, 0.1 + 0.2,
    // needs 17 digits.
    std::vector<double> values = {0.0,     -0.0,    1,       -1,       10,     100,    1000,   10000,  100000,
                                  1e6,     1e8,     1e9,     -1e9,     1e10,   0.1,    0.01,   0.001,  0.0001,
                                  1e-5,    1e-6,    1e-7,    0.3,      1.005,  2.675,  1.55,   1500,   1550,
                                  120000,  123e5,   99999.5, 999999999.999999, 999999999.5, 0.000125, 5e-7,
                                  1234.5678, 4503599627370496.0, 0.1 + 0.2};
    // The seed is fixed so that a failure comes back on the next run.
    std::mt19937_64 rng(11);
    for (int k = 0; k <= 7; ++k) {
        // The bound grows with k so that m / 10^k stays at or below 1e9 with at most k decimals:
        // for k = 2, m = 12345 gives 123.45. The largest bound, 1e16 for k = 7, still fits
        // int64_t.
        std::uniform_int_distribution<int64_t> m(1, int64_t(1e9) * int64_t(std::pow(10, k)));
        for (int i = 0; i < 100000; ++i) {
            const double v = double(m(rng)) / std::pow(10.0, k) * (i % 2 ? -1 : 1);
            values.push_back(v);
            // A double right next to a short decimal usually needs 16 or 17 digits. A writer that
            // took it for the short decimal would print a text that reads back as another number.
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
        // Copying random bits into a double reaches all exponents, subnormals included, which the
        // even spread of any over -1e10 to 1e10 hardly does.
        std::memcpy(&b, &u, sizeof b);
        if (std::isfinite(b))
            values.push_back(b);
    }
    int wrong = 0;
    for (const double v : values) {
        const std::string fault = check(v);
        // The count goes up only for a fault, and on past ten, so the log stays short while the
        // final check still gives the full number.
        if (!fault.empty() && ++wrong <= 10)
            ADD_FAILURE() << fault;
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size();
}

TEST(JsonWriter, AnglesInRadiansAndEdgeNumbersAreTheLibrarysShortestTexts)
{
    // Nearly every number of an instrument job is an angle in radians made from gon or degrees
    // with a few decimals: the texts of those and of the edges of both notations, to the byte.
    const auto same = [](double v) {
        char mine[40], theirs[40];
        const std::string_view a(mine, size_t(JsonNumberText(v, mine, mine + sizeof mine) - mine));
        const std::string_view b(theirs, size_t(std::to_chars(theirs, theirs + sizeof theirs, v).ptr - theirs));
        return a == b;
    };
    std::vector<double> values;
    constexpr double kPi = 3.14159265358979323846;
    // The step 23 shares no factor with 10, so the last decimals run through all digits while only
    // one value in 23 is tried.
    for (int64_t k = 0; k < 40000000; k += 23) { // gon with five decimals, 0 to 400
        const double gon = double(k) / 1e5;
        // The two ways to convert round at different points and may differ in the last bit, so
        // both are tried. 200 gon are pi radians.
        values.push_back(gon * (kPi / 200));
        values.push_back(gon * kPi / 200);
        values.push_back(-gon * (kPi / 200));
    }
    for (int64_t k = 0; k < 3600000; k += 7) // degrees with four decimals
        values.push_back(double(k) / 1e4 * (kPi / 180));
    // Includes the smallest subnormal, the largest subnormal, the smallest normal and the largest
    // double, and 1e22 and 1e23: the first is the last power of ten a double holds exactly, the
    // second is already rounded.
    const double edges[] = {0.0,     -0.0,    std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                            1e5,     1e8,     1e9,     1e-7,    1e-6,    1e15,    1e16,    1e17,    1e21,
                            1e22,    1e23,    9.5e-7,  123456789012345678.0, 4.9406564584124654e-324,
                            2.2250738585072009e-308, 1.7976931348623157e308, 0.1,     1.0 / 3};
    for (const double e : edges)
        for (const double s : {1.0, -1.0}) {
            values.push_back(e * s);
            values.push_back(std::nextafter(e * s, 0.0));
            // The sign of s makes this step lead away from zero on both sides. From zero it gives
            // the smallest subnormal, from the largest double infinity.
            values.push_back(std::nextafter(e * s, s * HUGE_VAL));
        }
    for (int e = -330; e <= 310; ++e) // every power of ten, and its neighbours
        for (const double m : {1.0, 2.5, 9.999999999999999}) {
            // The ends of the range go past what a double can hold: the power becomes 0 at the
            // bottom and infinite at the top, and the infinite ones are skipped below. The factor
            // 9.999999999999999 lies just under the next power of ten.
            const double v = m * std::pow(10.0, e);
            if (std::isfinite(v))
                for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)})
                    values.push_back(w);
        }
    // Only a yes or no is asked for each of the millions of values. A failure is printed in
    // hexadecimal, which shows the exact bits.
    int wrong = 0;
    for (const double v : values)
        if (!same(v) && ++wrong <= 10)
            ADD_FAILURE() << "the text of " << std::hexfloat << v;
    EXPECT_EQ(wrong, 0) << "of " << values.size();
    // Guards against loops cut short by a later change: the gon loop alone makes 1739131 steps of
    // three values, 5217393 in all.
    EXPECT_GT(values.size(), 5000000u);
}

TEST(JsonWriter, KeysMadeWhenBuiltAreWrittenAsKeysGivenAtRunTime)
{
    // the same document at every depth, deeper than the indentation copied whole, and with keys
    // outside an object (written as they come)
    constexpr TJsonWriter::TKey kName{"name"}, kEmpty{""}, kLong{"measuredPointIndex"};
    // Writes the same calls twice over, choosing only the overload: the prepared key itself, or
    // its name as plain text.
    const auto write = [&](bool built) {
        return Written([&](TJsonWriter& w) {
            const auto key = [&](const TJsonWriter::TKey& k) {
                if (built)
                    w.Key(k);
                else
                    w.Key(k.Name());
            };
            w.BeginObject();
            // Each round ends by opening an object as the value of kLong, so the next round writes
            // its keys one level deeper. The 24 objects are closed in the next loop, the outer one
            // after it.
            for (int depth = 0; depth < 24; ++depth) {
                key(kName);
                w.Integer(depth);
                key(kEmpty);
                w.Bool(true);
                key(kLong);
                w.BeginObject();
            }
            for (int depth = 0; depth < 24; ++depth)
                w.EndObject();
            w.EndObject();
            // A second top-level value after the object, with a key inside an array, is not a JSON
            // document. The results are therefore compared as bytes and never parsed.
            w.BeginArray();
            key(kName);
            w.Null();
            w.EndArray();
        });
    };
    const QByteArray built = write(true);
    EXPECT_EQ(built, write(false));
    // Equal outputs could still share a mistake, so the layout is pinned too: four blanks at the
    // first level, eight at the second.
    EXPECT_TRUE(built.contains("\n    \"name\": 0,\n    \"\": true,\n    \"measuredPointIndex\": {\n        \"name\": 1"))
        << built.left(200).constData();
}

TEST(JsonWriter, CompactFormHasNoBlanksAndTheIndentedFormStaysAsItWas)
{
    // Static, so that the lambdas below can use the keys without capturing them.
    static constexpr TJsonWriter::TKey kName{"name"}, kValues{"values"};
    struct Case {
        const char* name;
        std::function<void(TJsonWriter&)> write;
        const char* indented;
        const char* compact;
    };
    const std::vector<Case> cases = {
        {"empty containers",
         [](TJsonWriter& w) {
             w.BeginObject();
             w.Key("a");
             w.BeginArray();
             w.EndArray();
             w.Key(kName);
             w.BeginObject();
             w.EndObject();
             w.EndObject();
         },
         "{\n    \"a\": [],\n    \"name\": {}\n}\n", "{\"a\":[],\"name\":{}}\n"},
        {"nesting, keys built and given",
         [](TJsonWriter& w) {
             w.BeginObject();
             w.Key(kName);
             w.String(u"P 1");
             w.Key(kValues);
             w.BeginObject();
             w.Key("41");
             w.Number(1.25);
             w.Key("42");
             w.Null();
             w.EndObject();
             w.Key("list");
             w.BeginArray();
             w.Integer(-3);
             w.Bool(false);
             w.BeginObject();
             w.Key(kName);
             w.Integer(0);
             w.EndObject();
             w.EndArray();
             w.EndObject();
         },
         "{\n    \"name\": \"P 1\",\n    \"values\": {\n        \"41\": 1.25,\n        \"42\": null\n    },\n"
         "    \"list\": [\n        -3,\n        false,\n        {\n            \"name\": 0\n        }\n    ]\n}\n",
         "{\"name\":\"P 1\",\"values\":{\"41\":1.25,\"42\":null},\"list\":[-3,false,{\"name\":0}]}\n"},
        {"a key outside an object",
         [](TJsonWriter& w) {
             // The writer puts the key where it is told to, even in an array. The result cannot be
             // parsed, so only its text is checked.
             w.BeginArray();
             w.Key(kName);
             w.Integer(1);
             w.EndArray();
         },
         "[\n    \"name\": 1\n]\n", "[\"name\":1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run once per form with a new writer. Both forms end with one newline.
        EXPECT_EQ(Written(c.write), QByteArray(c.indented));
        EXPECT_EQ(Written(c.write, nullptr, true), QByteArray(c.compact));
    }
    // deeper than the indentation copied whole, and in many chunks: the same values
    const auto deep = [](TJsonWriter& w) {
        // Every element nests 20 objects inside its own, so the innermost key stands 22 levels
        // deep, counting the array.
        w.BeginArray();
        for (int i = 0; i < 20000; ++i) {
            w.BeginObject();
            for (int d = 0; d < 20; ++d) {
                w.Key(kValues);
                w.BeginObject();
            }
            w.Key(kName);
            w.Integer(i);
            for (int d = 0; d < 20; ++d)
                w.EndObject();
            w.EndObject();
        }
        w.EndArray();
    };
    int chunks = 0;
    const QByteArray compact = Written(deep, &chunks, true);
    EXPECT_GT(chunks, 1);
    // The first newline is also the last byte, so there is no other.
    EXPECT_EQ(compact.indexOf('\n'), compact.size() - 1);
    // No key or value here contains a blank, so one found would come from the layout.
    EXPECT_FALSE(compact.contains(' '));
    EXPECT_EQ(QJsonDocument::fromJson(compact), QJsonDocument::fromJson(Written(deep)));
}
