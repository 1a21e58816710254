// Loading a raster image file for an add-on module: the given path, then a second place, then the
// user's choice after a question.

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "platform/raster/LImage.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {
// Looks for a raster image in up to three places, going on to the next one while no image is
// loaded and the flags allow it. LoadRasterImageFile does the search; the two record functions
// unpack their own kind of record, call it and write the image and path back. They report success
// exactly when an image pointer came out, and this code otherwise, also for a null record.
constexpr HRESULT kNotLoaded = HResultFromBits(0x80000001u);

// A text of a fixed-size field, read within its size even when nothing ends it.
QString FixedText(const char16_t* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return QString::fromUtf16(field, qsizetype(n));
}

void ShowProgress(bool show)
{
    if (DocumentHooks().ShowProgressDialog)
        DocumentHooks().ShowProgressDialog(show);
}
} // namespace

// The search shared by both record forms. The second place is the project's folder joined with
// the image's file name.
KImgMgr::ILImage* CDocument::LoadRasterImageFile(uint32_t flags, const QString& path, QString& loadedFrom,
                                                 bool showProgressAfter)
{
    KImgMgr::ILImage* image = nullptr;
    loadedFrom = path;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        imgLoadFromFile(path, &image);
    // The flag that forbids the second place wins when both flags are set.
    if (!image && !(flags & RAVIMG_NO_SECOND_PLACE) && (flags & RAVIMG_SECOND_PLACE)) {
        const QString folder = GetProjectFolder();
        const QString name = QFileInfo(path).fileName();
        if (!folder.isEmpty() && !name.isEmpty()) {
            const QString second = QDir(folder).filePath(name);
            if (QFileInfo(second).isFile())
                imgLoadFromFile(second, &image);
        }
    }
    if (!image && (flags & RAVIMG_ASK_USER)) {
        // The progress window is hidden during the question and the file dialog, and shown again
        // while the chosen file loads. Afterwards its state is what the caller asked for, whatever
        // the user answered.
        ShowProgress(false);
        QObject* owner = DocumentHooks().MainWindow ? DocumentHooks().MainWindow() : nullptr;
        const QString question = FormatLangString(1004, QFileInfo(path).fileName());
        if (brvMsgBox(owner, question, QCoreApplication::applicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            IImgOpenDlg* dlg = imgCreateOpenDlg(owner);
            if (dlg->Show()) {
                ShowProgress(true);
                const QString chosen = dlg->GetFileName();
                if (SUCCEEDED(imgLoadFromFile(chosen, &image)))
                    loadedFrom = chosen;
            }
            // The dialog is released whether or not a file was chosen, but not before its file
            // name has been read.
            dlg->Release();
        }
        ShowProgress(showProgressAfter);
    }
    return image;
}

HRESULT CDocument::LoadRasterImage(SRavImageLoad* record)
{
    if (!record)
        return kNotLoaded;
    record->Image = nullptr;
    const QString path = FixedText(record->Path, std::size(record->Path));
    QString from;
    record->Image = LoadRasterImageFile(record->Flags, path, from, false);
    const std::u16string text = from.left(255).toStdU16String();
    // The copy below writes no ending zero, so the whole field is cleared first; the text is cut
    // to 255 units.
    std::fill(std::begin(record->LoadedFrom), std::end(record->LoadedFrom), u'\0');
    std::copy(text.begin(), text.end(), record->LoadedFrom);
    return record->Image ? S_OK : kNotLoaded;
}

HRESULT CDocument::LoadRasterImageEx(SRavImageLoadEx* record)
{
    if (!record)
        return kNotLoaded;
    record->Image = nullptr;
    QString from;
    // This form asks for the progress window to be shown again after the question, while
    // LoadRasterImage leaves it hidden.
    record->Image = LoadRasterImageFile(record->Flags, record->Path.ToQString(), from, true);
    record->LoadedFrom.Assign(from);
    return record->Image ? S_OK : kNotLoaded;
}
