// The English interface shows English: every caption of the main window and of a CAD window (its
// CAD options window open) comes from the language's message file, none is the Italian text
// written in the code.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/LangSupport.h"
#include "cad/GCadForm.h"
#include "document/B3DProject.h"
#include "document/PrjToken.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

QHash<int, QString> MessageTexts(const QString& file)
{
    QHash<int, QString> texts;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return texts;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).chopped(1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        const int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (ok)
            texts.insert(id, line.mid(tab + 1).trimmed());
    }
    return texts;
}

// A caption as the files hold it: no accelerator mark, no trailing dots or colon.
QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// Every text a user reads on the widget (and its own actions).
QStringList CaptionsOf(QObject* o)
{
    QStringList out;
    if (auto* a = qobject_cast<QAction*>(o)) {
        out << a->text() << a->iconText();
        return out;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return out;
    if (w->isWindow() || qobject_cast<QGroupBox*>(w))
        out << w->windowTitle();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        out << b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        out << l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        out << g->title();
    if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i)
            out << t->tabText(i);
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    if (auto* m = qobject_cast<QMenu*>(w))
        out << m->title();
    if (auto* t = qobject_cast<QTreeWidget*>(w))
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            for (int c = 0; c < (*it)->columnCount(); ++c)
                out << (*it)->text(c);
    return out;
}

} // namespace

TEST_F(MainWindowTest, EnglishInterfaceShowsNoItalianCaption)
{
    const QHash<int, QString> ita = MessageTexts(TestBinDir() + QStringLiteral("/Lang/BrevantSuite.ITA"));
    const QHash<int, QString> eng = MessageTexts(TestBinDir() + QStringLiteral("/Lang/BrevantSuite.ENG"));
    ASSERT_FALSE(ita.isEmpty());
    ASSERT_FALSE(eng.isEmpty());
    // Italian texts that the English file translates to something else (and that are no English
    // text themselves, as "File" or "Snap" are).
    QSet<QString> english;
    for (const QString& t : eng)
        english.insert(Plain(t));
    QHash<QString, int> italianOnly;
    for (auto it = ita.cbegin(); it != ita.cend(); ++it) {
        const QString t = Plain(it.value());
        if (!t.isEmpty() && eng.contains(it.key()) && Plain(eng.value(it.key())) != t && !english.contains(t))
            italianOnly.insert(t, it.key());
    }
    ASSERT_GT(italianOnly.size(), 100);

    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1033);
    ASSERT_EQ(LoadLangString(10001), QStringLiteral("Graphics")) << "the English texts are loaded";
    TMainForm& w = Window();
    w.resize(1400, 900);
    w.show();
    TGCadForm* cad = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("inglese.gpf"), 3));
    ASSERT_NE(cad, nullptr);
    cad->SnapView(true);
    cad->TrackerView();
    QCoreApplication::processEvents();

    // The document's own title is the user's data (this file's is Italian), not a caption.
    const QString title = w.GetProject(false)->GetToken(0, true)->DocumentName;
    QStringList italian;
    QList<QObject*> objects;
    for (QObject* o : w.findChildren<QObject*>())
        objects << o;
    for (QObject* o : objects)
        for (const QString& caption : CaptionsOf(o))
            if (const auto found = caption == title ? italianOnly.cend() : italianOnly.constFind(Plain(caption));
                found != italianOnly.cend())
                italian << QStringLiteral("%1 %2: \"%3\" (%4: \"%5\")")
                               .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName(), caption)
                               .arg(found.value())
                               .arg(eng.value(found.value()));
    italian.removeDuplicates();
    EXPECT_TRUE(italian.isEmpty()) << italian.size() << " Italian captions:\n"
                                   << italian.join(QLatin1Char('\n')).toStdString();
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
}
