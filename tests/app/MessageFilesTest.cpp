/*
 * Compares the message ids that the program's sources ask for by number with the ids present in
 * the Italian and English message files. The sources are scanned as text with a regular
 * expression, the message files line by line, and both end as sets of ids. A look-up of a missing
 * id gives an empty text at run time, so a gap is found here instead.
 */
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

const char* const kProgramFolders[] = {"app",    "document", "CmdExecutors", "mainwindow", "cad",
                                       "survey", "terrain",  "transform",    "cadastre",   "dialogs"};

// Message ids the program's code asks for by number.
std::set<int> IdsAskedFor()
{
    // The id is the first argument of the string calls and the second of the message calls, after
    // the instance; hence two groups. An id passed as a variable or constant is not seen.
    static const QRegularExpression call(QStringLiteral(
        R"(\b(?:LoadLangStringA?|FormatLangString)\(\s*(\d+)|\bLoadLangMessageA?\(\s*[\w:]+\s*,\s*(\d+))"));
    std::set<int> ids;
    const QString root = QStringLiteral(GEMRA_SOURCE_DIR);
    for (const char* folder : kProgramFolders) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QRegularExpressionMatch& m : call.globalMatch(text)) {
                // Just one of the two alternatives matches in a call, so the group of the other is
                // empty.
                const QString id = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                ids.insert(id.toInt());
            }
        }
    }
    return ids;
}

std::set<int> IdsInFile(const QString& path)
{
    std::set<int> ids;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    // With MultilineOption '^' matches at the start of each line; without it only the first id of
    // the file would be found.
    static const QRegularExpression line(QStringLiteral(R"(^(\d+)\t)"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : line.globalMatch(QString::fromUtf8(f.readAll())))
        ids.insert(m.captured(1).toInt());
    return ids;
}

} // namespace

TEST(MessageFiles, EveryIdTheCodeAsksForIsInBothFiles)
{
    const std::set<int> asked = IdsAskedFor();
    // With an empty set the loop below would check nothing and the test would pass.
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.count(1005)) << "the scan finds the calls";
    for (const char* ext : {"ITA", "ENG"}) {
        const QString path = QStringLiteral(GEMRA_SOURCE_DIR "/resources/Lang/BrevantSuite.") + QLatin1String(ext);
        const std::set<int> present = IdsInFile(path);
        ASSERT_FALSE(present.empty()) << path.toStdString();
        for (int id : asked)
            EXPECT_TRUE(present.count(id)) << "message " << id << " is missing from " << ext;
    }
}

TEST(MessageFiles, BothFilesHoldTheSameIds)
{
    const QString base = QStringLiteral(GEMRA_SOURCE_DIR "/resources/Lang/BrevantSuite.");
    EXPECT_EQ(IdsInFile(base + "ITA"), IdsInFile(base + "ENG"));
}
