#pragma once
// The tutorial video list: a small stay-on-top window listing the maker's videos from a list file
// on the web (or a file: address). Choosing one shows its title, description and thumbnail;
// "Play" opens its page in the browser. The list and the pictures are outside input: their texts
// are shown as plain text and only well-formed video ids reach an address.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;

struct SVideoEntry {
    QString id;
    QString title;
    QString description;
};

// The list file's entries (first 16383 bytes, Windows-1252; a line cut by that limit is dropped; lines of "id;title;description",
// empty fields not counted): at most 128; a line with fewer than three fields, or whose id is
// not letters, digits, '-' and '_', is skipped and counted.
std::vector<SVideoEntry> ParseVideoList(const QByteArray& text, int* skipped = nullptr);
// Letters, digits, '-' and '_' only, not empty.
bool IsValidVideoId(const QString& id);

class TFormFilmati : public QWidget {
    Q_OBJECT
public:
    explicit TFormFilmati(QWidget* owner);
    ~TFormFilmati() override;

    // Endpoints: the main ini file's GUIDA section; empty by default.
    static QString ListAddress();
    static QString ThumbnailPrefix();
    static QString PagePrefix();

    // Fetches and shows the list (asynchronously; ListLoaded follows).
    void LoadVideoList();
    void ShowEntry();
    // Opens the chosen video's page; false when nothing is chosen or the address is refused.
    bool btnPlayClick();
    const std::vector<SVideoEntry>& Entries() const { return m_Entries; }
    // Tells the main window the start-up switch changed.
    std::function<void(bool)> OnAutoStartChanged;

    QListWidget* LBPlayList = nullptr;
    QLabel* LabelTitolo = nullptr;
    QPlainTextEdit* VideoInfo = nullptr;
    QLabel* VideoPreview = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnHelp = nullptr;
    QCheckBox* ckAvvioAutomatico = nullptr;

signals:
    void ListLoaded();
    void ThumbnailLoaded();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ListArrived(QNetworkReply* reply);
    void FetchThumbnail(const QString& id);
    void Say(const QString& text);

    QNetworkAccessManager* m_Network = nullptr;
    QPointer<QNetworkReply> m_Thumbnail;
    std::vector<SVideoEntry> m_Entries;
    QString m_Status; // what the description box says when no entry explains itself
};
