/*
 * Builds the about dialog and fills its text list afresh on every show. The constructor only lays
 * out the widgets, the picture and the captions; showEvent calls FillInfoList, which gathers the
 * lines in one QStringList and sets them in a single call at the end. The update block comes from
 * the BREVANT.INI files through ParseUpdateInfo, and the three file blocks come from
 * AddFolderFiles, each with its own folder number, extension and filter. The module lookup and the
 * driver test must be set before the dialog is shown to have an effect on that show.
 */
#include "app/DlgAbout.h"

#include "app/core/AppFolders.h"
#include "app/BrevantIni.h"
#include "app/FileVersion.h"
#include "app/FormSplash.h"
#include "app/core/LangSupport.h"

#include "platform/strings/Printf.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Splits at the first two commas only, so the second text may hold commas itself: "12,abc,d,e"
// gives Number 12, First "abc" and Second "d,e".
TUpdateInfo ParseUpdateInfo(const QString& value)
{
    TUpdateInfo info;
    const qsizetype first = value.indexOf(u',');
    const QString number = first < 0 ? value : value.left(first);
    if (first >= 0) {
        const qsizetype second = value.indexOf(u',', first + 1);
        if (second >= 0) {
            info.First = value.mid(first + 1, second - first - 1);
            info.Second = value.mid(second + 1);
        }
    }
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    // Text that is no integer, zero and negative numbers all become 0, which FillInfoList takes as
    // nothing to show: " 7 " gives 7, "-3" gives 0.
    info.Number = ok && n > 0 ? n : 0;
    return info;
}

TDlgAbout::TDlgAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DlgAbout"));
    setModal(true);
    SplashImage = new QLabel(this);
    SplashImage->setObjectName(QStringLiteral("SplashImage"));
    SplashImage->setFixedHeight(SPLASH_HEIGHT);
    GemraVersion = new QLabel(this);
    GemraVersion->setObjectName(QStringLiteral("GemraVersion"));
    GemraVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InfoList = new QPlainTextEdit(this);
    InfoList->setObjectName(QStringLiteral("InfoList"));
    InfoList->setReadOnly(true);
    InfoList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnExit = new QPushButton(this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto* column = new QVBoxLayout(this);
    column->addWidget(SplashImage);
    column->addWidget(GemraVersion);
    column->addWidget(InfoList, 1);
    column->addLayout(bottom);

    const QPixmap picture = LoadProductPicture();
    if (!picture.isNull()) {
        SplashImage->setPixmap(picture);
        SplashImage->setMinimumWidth(picture.width());
    }
    setWindowTitle(LoadLangString(500000));
    btnExit->setText(LoadLangString(500002));
    // A missing picture has width 0, so the dialog falls back to 480; a picture 600 wide gives
    // 624.
    resize(qMax(480, picture.width() + 24), 560);
}

void TDlgAbout::showEvent(QShowEvent* event)
{
    FillInfoList();
    QDialog::showEvent(event);
    btnExit->setFocus();
    const QPixmap picture = SplashImage->pixmap();
    // The picture is stretched to the label only when their widths differ by more than 10 pixels:
    // 600 against 608 stays as drawn, 600 against 620 is scaled.
    if (!picture.isNull())
        SplashImage->setScaledContents(std::abs(picture.width() - SplashImage->contentsRect().width()) > 10);
}

void TDlgAbout::AddHeading(QStringList& lines, int id) const
{
    lines << u' ' + LoadLangString(id);
}

void TDlgAbout::AddFolderFiles(QStringList& lines, int folder, const QString& ext,
                               const std::function<bool(const QString&)>& keep) const
{
    const QString path = GetAppFolder(folder);
    const QDir dir(path);
    if (path == APPFOLDER_UNKNOWN || !dir.exists())
        return;
    // Hidden files stay out (QDir::Hidden is not asked for); the extension matches in any case.
    const QStringList all = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : all) {
        // suffix() takes only what follows the last dot, so "a.b.DVQ" counts as "dvq".
        if (QFileInfo(name).suffix().compare(ext, Qt::CaseInsensitive) != 0)
            continue;
        // An empty filter keeps every file, as with folder 201 below.
        if (keep && !keep(name))
            continue;
        QString version = GetFileVersionText(dir.filePath(name));
        if (version.isEmpty())
            version = LoadLangString(500005);
        lines << QStringLiteral("   ") + name + QStringLiteral("  (") + version + u')';
    }
}

void TDlgAbout::FillInfoList()
{
    QStringList lines;
    lines << QStringLiteral(" Brevant Suite 365 - GemraStudio, Brevant SW") << QString();
    AddHeading(lines, 500006);

    // The object lives only for this fill, which opens the files again at each show.
    TBrevantIni ini;
    const QString update = ini.ReadLastString(QStringLiteral("LIVEUPDATER"), QStringLiteral("KBT32_005T"));
    if (!update.isEmpty()) {
        const TUpdateInfo info = ParseUpdateInfo(update);
        if (!info.First.isEmpty())
            lines << FormatPrintf(u"    %s : %s", {LoadLangString(500007), info.First});
        if (!info.Second.isEmpty())
            lines << FormatPrintf(u"    %s : %s", {LoadLangString(500008), info.Second});
        if (info.Number > 0)
            lines << FormatPrintf(u"    %s : %d", {LoadLangString(500009), info.Number});
    }

    // This path names Version.ini, so GetFileVersionText reads the key there instead of looking
    // for a marker.
    GemraVersion->setText(GetFileVersionText(GetProgramFolder() + QStringLiteral("Version.ini")) +
                          QStringLiteral("  (") + ProgramBitnessText() + QStringLiteral(") "));

    lines << QString();
    AddHeading(lines, 500010);
    AddFolderFiles(lines, 300, QStringLiteral("xmq"),
                   [this](const QString& name) { return !m_modules || m_modules->IsModuleLoaded(name); });
    lines << QString();
    AddHeading(lines, 500011);
    AddFolderFiles(lines, 200, QStringLiteral("dvq"),
                   [this](const QString& name) { return !m_driverUsable || m_driverUsable(name); });
    lines << QString();
    AddHeading(lines, 500012);
    AddFolderFiles(lines, 201, QStringLiteral("drd"), {});
    lines << QString() << QString();
    for (int id : {500013, 500014, 500015})
        lines << LoadLangString(id);
    InfoList->setPlainText(lines.join(u'\n') + u'\n');
}
