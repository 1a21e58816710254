// drdtool as a user runs it.

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// TEST_PLUGIN_DIR comes from the build and has to be a string literal, since QStringLiteral works
// at compile time.
const QString kPluginDir = QStringLiteral(TEST_PLUGIN_DIR);

// Message files belonging to the test data. Runs of testdrv.drd pass this folder with --lang so
// that they do not depend on an installed one.
QString Lang()
{
    return TestDataDir() + QStringLiteral("/drivers/Lang");
}

} // namespace

// Pins what info prints for one driver: file, description, GUIDs and the model list. The driver is
// given without path or extension and comes back under its full file name.
TEST(Drdtool, InfoListsTheModelsOfTheInstalledDriver)
{
    const TProcessRun r = RunDrdtool({"info", "tsdrvOrvikB"});
    // Fatal, because without a successful run there is no JSON for the checks below to look at.
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(info.value("file").toString(), "TSDRVORVIKB.DRD");
    // what the driver says it is, so that a user can tell which driver reads GSI
    EXPECT_TRUE(info.value("description").toString().contains("GSI")) << qPrintable(r.out);
    EXPECT_EQ(info.value("guid").toString(), "{68B18728-D933-47D3-BA0A-0B434CA7170C}");
    EXPECT_EQ(info.value("defaultModel").toString(), "{6984A19D-0E17-4BA8-9ED6-22B2E19CA368}");
    const QJsonArray models = info.value("models").toArray();
    ASSERT_EQ(models.size(), 15);
    // Index 14 is the last of the 15 models, so this also pins the end of the list and not just
    // its length.
    EXPECT_EQ(models[14].toObject().value("guid").toString(), "{28D33E11-B5CD-4E02-98D2-799383071C47}");
    for (const QJsonValue& m : models) {
        const QJsonArray text = m.toObject().value("text").toArray();
        ASSERT_EQ(text.size(), 4);
        EXPECT_FALSE(text[0].toString().isEmpty()) << "model texts come from the installed message file";
        EXPECT_EQ(m.toObject().value("capabilities").toObject().value("Size").toInt(), 36);
    }
}

// Separates the two kinds of failure by exit code: 1 when a well-formed request cannot be carried
// out, 2 when the command line itself is wrong.
TEST(Drdtool, WrongModelsAndFilesAreErrorsNotCrashes)
{
    // a model the driver lacks fails; one no driver could have is a command line mistake
    for (const char* model : {"16", "{00000000-0000-0000-0000-000000000000}"}) {
        // The file does not exist either, and that alone would also give code 1. The check for the
        // word model shows which of the two was reported.
        const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", model, "/nonexistent"});
        EXPECT_EQ(r.code, 1) << model;
        EXPECT_TRUE(r.err.contains("model")) << qPrintable(r.err);
    }
    // Zero, a negative number, a word, the smallest 32-bit integer and a number too large for 32
    // bits. None may wrap round or be cut down to a valid model number.
    for (const char* model : {"0", "-3", "x", "-2147483648", "99999999999"}) {
        const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", model, "/nonexistent"});
        EXPECT_EQ(r.code, 2) << model;
        EXPECT_TRUE(r.err.contains("neither a model number (from 1) nor a GUID")) << qPrintable(r.err);
    }
    // The model is valid here, so the run gets as far as opening the file and the message has to
    // be about that.
    const TProcessRun missing = RunDrdtool({"import", "tsdrvOrvikB", "1", TestHome() + "/missing.gsi"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("cannot open")) << qPrintable(missing.err);
    EXPECT_EQ(RunDrdtool({"info", "noSuchDriver"}).code, 1);
    // The model and the file are left out, which counts as a command line mistake, like the
    // unknown option below.
    EXPECT_EQ(RunDrdtool({"import", "tsdrvOrvikB"}).code, 2);
    EXPECT_EQ(RunDrdtool({"--bogus", "info", "tsdrvOrvikB"}).code, 2);
}

// Sends a small job through both directions: a text file is imported to JSON, and that same JSON
// is exported to text again.
TEST(Drdtool, ImportPrintsTheJobAndExportWritesIt)
{
    const QString source =
        WriteHomeFile("job.txt", "JOB Demo\r\nST S1 1.55\r\nMP P1 0.5 1.5 25.125 1.3\r\nKP K1 100 200 10.5\r\n");
    const TProcessRun imp = RunDrdtool({"--lang", Lang(), "import", kPluginDir + "/testdrv.drd", "1", source});
    ASSERT_EQ(imp.code, 0) << qPrintable(imp.err);
    const QJsonObject job = QJsonDocument::fromJson(imp.out).object();
    EXPECT_EQ(job.value("jobName").toString(), "Demo");
    const QJsonObject st = job.value("stations").toArray()[0].toObject();
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    const QJsonObject obs = st.value("observations").toArray()[0].toObject();
    // Values are keyed by attribute id written as a string. The third number of the MP row,
    // 25.125, ends up under 54 and the fourth, 1.3, becomes the target height.
    EXPECT_DOUBLE_EQ(obs.value("values").toObject().value("54").toDouble(), 25.125);
    EXPECT_DOUBLE_EQ(obs.value("targetHeight").toDouble(), 1.3);

    // The output of import is fed to export unchanged, so the printed form must be one that the
    // tool also accepts.
    const QString jobFile = WriteHomeFile("job.json", imp.out);
    const QString target = TestHome() + "/out.txt";
    // The model is given by GUID here and by number in the import above, so both ways of naming it
    // are exercised.
    const TProcessRun exp =
        RunDrdtool({"export", kPluginDir + "/testdrv.drd", "{0A4C1E2B-2222-4A0B-8C0D-000000000002}", jobFile, target});
    ASSERT_EQ(exp.code, 0) << qPrintable(exp.err);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // This model writes only the job name and the known points, so the station and its observation
    // do not appear. Coordinates get three decimals: 100 becomes 100.000.
    EXPECT_EQ(f.readAll(), QByteArray("JOB Demo\r\nKP K1 100.000 200.000 10.500\r\n"));

    // Valid JSON of the wrong shape gives code 2 with an explanation, while the text cut off in
    // the middle further down is a failure with code 1.
    const TProcessRun array =
        RunDrdtool({"export", kPluginDir + "/testdrv.drd", "1", TestDataDir() + "/drdtool/array_job.json", target});
    EXPECT_EQ(array.code, 2);
    EXPECT_TRUE(array.err.contains("a job is one JSON object, not an array")) << qPrintable(array.err);
    const QString broken = WriteHomeFile("bad.json", "{\"name\": ");
    EXPECT_EQ(RunDrdtool({"export", kPluginDir + "/testdrv.drd", "1", broken, target}).code, 1);
}

// The compact form may differ from the default one only in white space, so both are parsed and
// compared as documents.
TEST(Drdtool, CompactImportIsOneLineOfTheSameJob)
{
    const QString source =
        WriteHomeFile("job.txt", "JOB Demo\r\nST S1 1.55\r\nMP P1 0.5 1.5 25.125 1.3\r\nKP K1 100 200 10.5\r\n");
    const TProcessRun plain = RunDrdtool({"--lang", Lang(), "import", kPluginDir + "/testdrv.drd", "1", source});
    ASSERT_EQ(plain.code, 0) << qPrintable(plain.err);
    // The option is tried after the command and before it, since its position must not matter.
    for (const QStringList& args :
         {QStringList{"--lang", Lang(), "import", "--compact", kPluginDir + "/testdrv.drd", "1", source},
          QStringList{"--compact", "--lang", Lang(), "import", kPluginDir + "/testdrv.drd", "1", source}}) {
        const TProcessRun compact = RunDrdtool(args);
        ASSERT_EQ(compact.code, 0) << qPrintable(compact.err);
        // One newline in total, and the next check finds it at the end, so the job itself contains
        // no line break.
        EXPECT_EQ(compact.out.count('\n'), 1) << compact.out.constData();
        EXPECT_TRUE(compact.out.endsWith("\n"));
        // Guards against output that is on one line but still padded: if the plain form had 900
        // bytes, the compact one would have to stay below 600.
        EXPECT_LT(compact.out.size(), plain.out.size() * 2 / 3);
        EXPECT_EQ(QJsonDocument::fromJson(compact.out), QJsonDocument::fromJson(plain.out));
    }
    // the default form is the indented one
    EXPECT_TRUE(plain.out.startsWith("{\n    \"")) << plain.out.left(40).constData();
    // info also prints JSON, but --compact is refused there with a message instead of being
    // silently ignored.
    const TProcessRun info = RunDrdtool({"--compact", "info", "tsdrvOrvikB"});
    EXPECT_EQ(info.code, 2);
    EXPECT_TRUE(info.err.contains("--compact belongs to the import command")) << qPrintable(info.err);
}

// Runs a driver whose message file cannot be found, first without and then with an answers file.
// Both runs must finish with code 0.
TEST(Drdtool, QuestionsAreAnsweredFromTheAnswersFileOrTakeTheirDefault)
{
    // A newly made folder without message files, so the lookup for the driver is bound to fail.
    const QString lang = TestHome() + "/nolang";
    QDir().mkpath(lang);
    const TProcessRun plain = RunDrdtool({"--lang", lang, "info", kPluginDir + "/testdrv_nomsg.drd"});
    EXPECT_EQ(plain.code, 0) << "a missing message file is reported and the work goes on";
    EXPECT_TRUE(plain.err.contains("TESTDRV_NOMSG.DRD : message file not found!")) << qPrintable(plain.err);

    // the box comes before the driver object exists: the answers reach it from the next one on
    const QString answers = WriteHomeFile("answers.txt", "# answers\nnot found = OK\n");
    const TProcessRun answered =
        RunDrdtool({"--answers", answers, "--lang", lang, "info", kPluginDir + "/testdrv_nomsg.drd"});
    EXPECT_EQ(answered.code, 0);
    // The models are still counted without the message file. Only the texts, such as the
    // description, are lost.
    EXPECT_EQ(QJsonDocument::fromJson(answered.out).object().value("modelCount").toInt(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(answered.out).object().value("description").toString(), "")
        << "without its message file a driver has no description";

    // The driver and the command are the same as in a working run, so the failure can only come
    // from the malformed answers line.
    const QString broken = WriteHomeFile("broken.txt", "no equals sign\n");
    EXPECT_EQ(RunDrdtool({"--answers", broken, "info", "tsdrvOrvikB"}).code, 1);
}

// Options without their value, or with one that is no number, are named in the message.
TEST(Drdtool, BadOptionsAreNamed)
{
    // message is the text that must appear on stderr for the given arguments.
    struct Case {
        QStringList args;
        const char* message;
    };
    // In the first two rows the option stands last, so no following argument can be taken for its
    // value. The --lcid rows cover a word, a negative number and one too large for 32 bits.
    const std::vector<Case> cases = {
        {{"info", "tsdrvOrvikB", "--lang"}, "--lang needs a value"},
        {{"info", "tsdrvOrvikB", "--answers"}, "--answers needs a value"},
        {{"--lcid", "italiano", "info", "tsdrvOrvikB"}, "--lcid wants a positive locale number"},
        {{"--lcid", "-1040", "info", "tsdrvOrvikB"}, "--lcid wants a positive locale number"},
        {{"--lcid", "99999999999", "info", "tsdrvOrvikB"}, "--lcid wants a positive locale number"},
    };
    for (const Case& c : cases) {
        const TProcessRun r = RunDrdtool(c.args);
        EXPECT_EQ(r.code, 2) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        // The option is known and only its value is wrong, so the message must not call it
        // unknown.
        EXPECT_FALSE(r.err.contains("unknown option")) << qPrintable(r.err);
    }
}

// Asked for, the usage is a result and not an error: it goes to stdout, stderr stays empty and the
// code is 0.
TEST(Drdtool, HelpPrintsTheUsage)
{
    for (const char* option : {"--help", "-h"}) {
        const TProcessRun r = RunDrdtool({option});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_TRUE(r.out.startsWith("usage: drdtool")) << option;
        EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
    }
}

// Observations that come before any station are not lost. They are gathered in a first station
// marked implicit, which has no name, height or orientation.
TEST(Drdtool, ObservationsBeforeAnyStationJoinAnImplicitStation)
{
    // implicitPoints lists the observations in file order. An empty laterStation means that the
    // file never names a station, so the implicit one is the only one.
    struct Case {
        const char* file;
        QStringList implicitPoints;
        QString laterStation;
    } cases[] = {
        {"obs_before_station.gsi", {"P1", "P2", "P3"}, "ST1"},
        {"no_station.gsi", {"A1", "A2", "A3"}, ""},
    };
    for (const Case& c : cases) {
        const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", "3", TestDataDir() + "/gsi/" + c.file});
        ASSERT_EQ(r.code, 0) << c.file << qPrintable(r.err);
        const QJsonObject job = QJsonDocument::fromJson(r.out).object();
        const QJsonArray stations = job.value("stations").toArray();
        ASSERT_EQ(stations.size(), c.laterStation.isEmpty() ? 1 : 2) << c.file;
        const QJsonObject implicit = stations[0].toObject();
        EXPECT_TRUE(implicit.value("implicit").toBool()) << c.file;
        EXPECT_EQ(implicit.value("name").toString(), "");
        // isNull is true only for a key that is present with a null value. A missing key would be
        // undefined and fail, so the height must be written as unknown, not left out or set to 0.
        EXPECT_TRUE(implicit.value("instrumentHeight").isNull());
        EXPECT_TRUE(implicit.value("orientation").isNull());
        const QJsonArray obs = implicit.value("observations").toArray();
        // Fatal, because the loop and the lookup of the target row below index both lists by
        // position.
        ASSERT_EQ(obs.size(), c.implicitPoints.size()) << c.file;
        for (qsizetype i = 0; i < obs.size(); ++i) {
            const QJsonObject o = obs[i].toObject();
            EXPECT_EQ(o.value("name").toString(), c.implicitPoints[i]);
            const QJsonObject values = o.value("values").toObject();
            // Either id will do, as not every row has to carry the same one.
            EXPECT_TRUE(values.contains("51") || values.contains("151"))
                << "every observation keeps its angles: " << qPrintable(o.value("name").toString());
        }
        // the row with target coordinates keeps its angles and distance beside them
        const QJsonObject withTarget = obs[c.laterStation.isEmpty() ? 1 : 2].toObject().value("values").toObject();
        for (const char* id : {"41", "42", "43", "51", "52", "54"})
            EXPECT_TRUE(withTarget.contains(id)) << c.file << " " << id;
        EXPECT_TRUE(job.value("knownPoints").toArray().isEmpty()) << "target coordinates stay on the observation";
        if (!c.laterStation.isEmpty()) {
            // The size check above guarantees a second station here. It must take only the
            // observation that follows it and leave the earlier ones with the implicit station.
            const QJsonObject st = stations[1].toObject();
            EXPECT_EQ(st.value("name").toString(), c.laterStation);
            EXPECT_FALSE(st.value("implicit").toBool());
            EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.5);
            EXPECT_EQ(st.value("observations").toArray().size(), 1);
        }
    }
}

// An import that loses data must not look like a success: it prints what it could place, lists the
// rest by reason and ends with code 3.
TEST(Drdtool, WhatTheJobCannotPlaceIsReportedAndFailsTheImport)
{
    // a station value before any station, and one by an attribute id that does not exist
    const QString source =
        WriteHomeFile("drops.txt", "SV 41 5\r\nST S1 1.5\r\nSV 41 7\r\nSV 99 1\r\nMP P1 1 1.5 20 1.3\r\n");
    const TProcessRun r = RunDrdtool({"--lang", Lang(), "import", kPluginDir + "/testdrv.drd", "1", source});
    EXPECT_EQ(r.code, 3) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("could not place")) << qPrintable(r.err);
    // The leading spaces and the number are part of the match, so exactly one value has to be
    // counted. It is the 5 in the first row, which precedes the ST row.
    EXPECT_TRUE(r.err.contains("  1 station values, codes or heights without a current station")) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("  1 values of an attribute id the job does not have")) << qPrintable(r.err);
    const QJsonObject st = QJsonDocument::fromJson(r.out).object().value("stations").toArray()[0].toObject();
    // The value must be 7 from the row after the station. A 5 would mean that the early value had
    // been held back and applied later.
    EXPECT_DOUBLE_EQ(st.value("values").toObject().value("41").toDouble(), 7.0) << "what was placed is still printed";

    // The counterpart with nothing to drop, which shows that the report and code 3 depend on the
    // lost values and not on SV rows as such.
    const QString clean = WriteHomeFile("clean.txt", "ST S1 1.5\r\nSV 41 7\r\n");
    const TProcessRun ok = RunDrdtool({"--lang", Lang(), "import", kPluginDir + "/testdrv.drd", "1", clean});
    EXPECT_EQ(ok.code, 0) << qPrintable(ok.err);
    EXPECT_FALSE(ok.err.contains("could not place"));
}

TEST(Drdtool, FailedImportsSayWhyInWords)
{
    // A valid job, used with model 3 and with model 1, so the failure in the third case is due to
    // the model and not to the file.
    const QString job = WriteHomeFile("job.txt", "ST S1 1.5\r\nMP P1 1 1.5 20 1.3\r\n");
    // why is the expected reason on stderr. An empty one marks the case that must succeed, where
    // the word failed may not appear at all.
    struct Case {
        QString model;
        QString file;
        int code;
        const char* why;
    } cases[] = {
        {"1", WriteHomeFile("empty.txt", ""), 1, "failed: the file is empty (0x8007000D)"},
        {"1", WriteHomeFile("other.txt", "x 1\r\ny 2\r\n"), 1, "failed: no rows of this layout (0x8007000D)"},
        {"3", job, 1, "failed: this model has no file import (0x80080002)"},
        {"1", job, 0, ""},
    };
    for (const Case& c : cases) {
        const TProcessRun r = RunDrdtool({"--lang", Lang(), "import", kPluginDir + "/testdrv.drd", c.model, c.file});
        EXPECT_EQ(r.code, c.code) << qPrintable(c.file) << qPrintable(r.err);
        if (*c.why)
            EXPECT_TRUE(r.err.contains(c.why)) << qPrintable(r.err);
        else
            EXPECT_FALSE(r.err.contains("failed")) << qPrintable(r.err);
        // Checked for the failing cases too, so a program reading stdout gets a JSON object
        // whatever the exit code.
        EXPECT_TRUE(QJsonDocument::fromJson(r.out).isObject()) << "the job is printed also after a failure";
    }
}
