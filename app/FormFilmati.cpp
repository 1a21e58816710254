/*
 * Shows a list of videos read from a configured address and opens the chosen one through the
 * desktop. LoadVideoList clears the old entries and starts the request, ListArrived parses the
 * reply into m_Entries and selects row 0, and that row change runs ShowEntry, which in turn
 * fetches the thumbnail. List rows and m_Entries share the same index, so both must be filled and
 * cleared together. Network replies come back later through the event loop, and ListLoaded is
 * emitted on success and failure alike.
 */
#include "app/FormFilmati.h"

#include "app/AppHelp.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "platform/strings/Cp1252.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Limit of the list text that is parsed; ListArrived reads one byte more, so a longer list can be
// told from one that just fits.
constexpr qsizetype ListBytes = 16383;
constexpr size_t MaxEntries = 128;
// A picture bigger than this is not a thumbnail.
constexpr qint64 ThumbnailBytes = 1 << 20;
constexpr int TimeoutMs = 15000;
const QString Section = QStringLiteral("GUIDA");

bool Openable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"file");
}

QNetworkRequest Request(const QUrl& url)
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Brevant Suite"));
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setTransferTimeout(TimeoutMs);
    return r;
}
} // namespace

// Only ASCII letters, digits, '-' and '_' pass, since the id is joined into addresses: "aB-1_" is
// accepted, "a/b" and the empty id are not.
bool IsValidVideoId(const QString& id)
{
    if (id.isEmpty())
        return false;
    for (QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

// Each line is "id;title;description", further fields being ignored: "a1;Intro;Text;x" gives one
// entry, while "a1;Intro" adds 1 to skipped.
std::vector<SVideoEntry> ParseVideoList(const QByteArray& bytes, int* skipped)
{
    std::vector<SVideoEntry> entries;
    int bad = 0;
    const QString text = QStringFromCp1252(bytes.left(ListBytes));
    QStringList fields;
    QString field;
    // Empty fields are not kept, so doubled separators count as one: "a1;;Intro;Text" still gives
    // three fields.
    auto endField = [&] {
        if (!field.isEmpty())
            fields << field;
        field.clear();
    };
    auto endLine = [&] {
        endField();
        // A blank line is neither entry nor error; this also absorbs the empty line seen between
        // '\r' and '\n'.
        if (!fields.isEmpty()) {
            if (fields.size() >= 3 && IsValidVideoId(fields[0]))
                entries.push_back({fields[0], fields[1], fields[2]});
            else
                ++bad;
        }
        fields.clear();
    };
    for (QChar c : text) {
        // Text after the 128th entry is not looked at, so its bad lines are not counted.
        if (entries.size() >= MaxEntries)
            break;
        if (c == u'\r' || c == u'\n')
            endLine();
        else if (c == u';')
            endField();
        else
            field += c;
    }
    // A last line without its line end is still an entry, unless the text was cut inside it.
    if (entries.size() < MaxEntries && bytes.size() <= ListBytes)
        endLine();
    if (skipped)
        *skipped = bad;
    return entries;
}

TFormFilmati::TFormFilmati(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormFilmati"));
    // close() destroys the window, so it must be created with new, and pointers to it end with the
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LoadLangString(49000));
    LBPlayList = new QListWidget(this);
    LBPlayList->setObjectName(QStringLiteral("LBPlayList"));
    LabelTitolo = new QLabel(LoadLangString(49005), this);
    LabelTitolo->setObjectName(QStringLiteral("LabelTitolo"));
    // The title comes from the downloaded list; plain text keeps any markup in it from being
    // interpreted.
    LabelTitolo->setTextFormat(Qt::PlainText);
    LabelTitolo->setWordWrap(true);
    VideoInfo = new QPlainTextEdit(this);
    VideoInfo->setObjectName(QStringLiteral("VideoInfo"));
    VideoInfo->setReadOnly(true);
    VideoPreview = new QLabel(this);
    VideoPreview->setObjectName(QStringLiteral("VideoPreview"));
    VideoPreview->setTextFormat(Qt::PlainText);
    VideoPreview->setFixedSize(240, 180);
    VideoPreview->setScaledContents(true);
    btnPlay = new QPushButton(LoadLangString(49002), this);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnHelp = new QPushButton(LoadLangString(49001), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    ckAvvioAutomatico = new QCheckBox(LoadLangString(49003), this);
    ckAvvioAutomatico->setObjectName(QStringLiteral("ckAvvioAutomatico"));

    auto* left = new QVBoxLayout;
    auto* listLabel = new QLabel(LoadLangString(49004), this);
    listLabel->setBuddy(LBPlayList);
    left->addWidget(listLabel);
    left->addWidget(LBPlayList, 1);
    left->addWidget(ckAvvioAutomatico);
    auto* right = new QVBoxLayout;
    right->addWidget(LabelTitolo);
    right->addWidget(VideoPreview);
    right->addWidget(VideoInfo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnPlay);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    resize(640, 400);

    m_Network = new QNetworkAccessManager(this);
    connect(LBPlayList, &QListWidget::currentRowChanged, this, [this] { ShowEntry(); });
    connect(LBPlayList, &QListWidget::itemDoubleClicked, this, [this] { btnPlayClick(); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(this, -1); });
    // toggled also fires when code changes the box, so setting its state after OnAutoStartChanged
    // is assigned calls the handler.
    connect(ckAvvioAutomatico, &QCheckBox::toggled, this, [this](bool on) {
        if (OnAutoStartChanged)
            OnAutoStartChanged(on);
    });
}

TFormFilmati::~TFormFilmati() = default;

QString TFormFilmati::ListAddress()
{
    return GetIniManager()->GetIniString(Section, QStringLiteral("FILMATI_LISTA"));
}

QString TFormFilmati::ThumbnailPrefix()
{
    return GetIniManager()->GetIniString(Section, QStringLiteral("FILMATI_ANTEPRIMA"));
}

QString TFormFilmati::PagePrefix()
{
    return GetIniManager()->GetIniString(Section, QStringLiteral("FILMATI_PAGINA"));
}

// Keeps the text for ShowEntry and shows it at once only while no row is selected, so a selected
// entry's description is not replaced.
void TFormFilmati::Say(const QString& text)
{
    m_Status = text;
    if (LBPlayList->currentRow() < 0)
        VideoInfo->setPlainText(text);
}

void TFormFilmati::LoadVideoList()
{
    // The entries go first: clearing the list can change the current row and so run ShowEntry,
    // which must find no entry then.
    m_Entries.clear();
    LBPlayList->clear();
    const QString address = ListAddress().trimmed();
    if (address.isEmpty()) {
        Say(LoadLangString(49006));
        // Queued rather than emitted here, so ListLoaded arrives after this call has returned, as
        // it does with a network reply.
        QTimer::singleShot(0, this, &TFormFilmati::ListLoaded);
        return;
    }
    const QUrl url = QUrl::fromUserInput(address);
    if (!Openable(url)) {
        Say(FormatLangString(49007, address));
        QTimer::singleShot(0, this, &TFormFilmati::ListLoaded);
        return;
    }
    QNetworkReply* reply = m_Network->get(Request(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { ListArrived(reply); });
}

void TFormFilmati::ListArrived(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Say(FormatLangString(49007, reply->errorString()));
        emit ListLoaded();
        return;
    }
    int skipped = 0;
    m_Entries = ParseVideoList(reply->read(ListBytes + 1), &skipped);
    for (const SVideoEntry& e : m_Entries)
        LBPlayList->addItem(e.title);
    if (m_Entries.empty())
        Say(LoadLangString(49008));
    else if (skipped > 0)
        m_Status = FormatLangString(49009, QString::number(skipped));
    // Selected after m_Status is set, because ShowEntry appends the note on skipped lines to the
    // description.
    if (!m_Entries.empty())
        LBPlayList->setCurrentRow(0);
    emit ListLoaded();
}

void TFormFilmati::ShowEntry()
{
    VideoInfo->clear();
    const int row = LBPlayList->currentRow();
    if (row < 0 || size_t(row) >= m_Entries.size()) {
        VideoInfo->setPlainText(m_Status);
        return;
    }
    const SVideoEntry& e = m_Entries[size_t(row)];
    LabelTitolo->setText(e.title);
    VideoInfo->setPlainText(m_Status.isEmpty() ? e.description : e.description + QStringLiteral("\n\n") + m_Status);
    FetchThumbnail(e.id);
}

void TFormFilmati::FetchThumbnail(const QString& id)
{
    const QString prefix = ThumbnailPrefix().trimmed();
    if (prefix.isEmpty() || !IsValidVideoId(id))
        return;
    // The prefix is joined as it stands, so it must bring its own separator before the id.
    const QUrl url(prefix + id + QStringLiteral("/2.jpg"));
    if (!Openable(url))
        return;
    // abort() makes the earlier reply finish with an error, so its handler returns without
    // changing the picture or emitting ThumbnailLoaded.
    if (m_Thumbnail)
        m_Thumbnail->abort();
    QNetworkReply* reply = m_Network->get(Request(url));
    m_Thumbnail = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        // A picture that cannot be read leaves the previous one in place.
        QImage picture;
        if (picture.loadFromData(reply->read(ThumbnailBytes)))
            VideoPreview->setPixmap(QPixmap::fromImage(picture));
        // Emitted after each completed download, even when the picture could not be decoded.
        emit ThumbnailLoaded();
    });
}

bool TFormFilmati::btnPlayClick()
{
    const int row = LBPlayList->currentRow();
    if (row < 0 || size_t(row) >= m_Entries.size())
        return false;
    const QString& id = m_Entries[size_t(row)].id;
    const QUrl url(PagePrefix().trimmed() + id);
    if (!IsValidVideoId(id) || !Openable(url))
        return false;
    // True means only that the desktop accepted the address, not that the video plays.
    return QDesktopServices::openUrl(url);
}

void TFormFilmati::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
