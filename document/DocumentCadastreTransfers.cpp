// What the document moves between the drawing and the field book for the cadastre: the map
// extract file, points through the cadastre orientation, field-book points into the proposal and
// a roto-translation handed to the book.

#include "document/CadastreTransfers.h"
#include "document/Document.h"

#include "document/B3DProject.h"
#include "document/DocumentHooks.h"
#include "document/RotateBackups.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/raster/LImage.h"
#include "platform/strings/Cp1252.h"
#include "transform/rototransl/RotoTraslaBaseObj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace {

// Serves four separate document calls that share a few small helpers. The export pairs a picture
// with a text file of field-book rows under one base name, and the framing row at its end comes
// from the same image entity as the picture. The two point calls both need the drawing
// "EstrattoDiMappa" and a solved orientation from Orientation, but only the first computes with
// it. FieldBook gives the export and the roto-translation the book, or an empty reference that
// they test before use.
constexpr int32_t kMapExtractRows = 11;
constexpr int kPngCode = 10;

TSmartRef<IFBDocument> FieldBook(CDocument* document)
{
    TSmartRef<IFBProject> project = document->GetFieldBookProject();
    TSmartRef<IFBDocument> book;
    if (!project || FAILED(project->GetDocument(0, book.Put())) || !book)
        return {};
    return book;
}

// The cast also turns an object of another type found under that name into null, so callers test a
// single result.
CDrawing* DrawingNamed(CCadManager* m, const char* name)
{
    return m ? dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(name), EObjectList::Drawings))
             : nullptr;
}

// The path with its extension (the part after the last dot of the file name) replaced.
QString WithSuffix(const QString& path, const QString& suffix)
{
    // Only the last extension goes: "foglio.12.emp" with "png" loses 4 characters and becomes
    // "foglio.12.png". A name ending in a bare dot loses just the dot, and dots in folder names do
    // not count because the test looks at the file name alone.
    const QFileInfo info(path);
    const QString base = info.completeSuffix().isEmpty() && !info.fileName().contains(QLatin1Char('.'))
                             ? path
                             : path.left(path.size() - info.suffix().size() - 1);
    return base + QLatin1Char('.') + suffix;
}

// The file copied onto the target through a temporary file, so that a failed copy leaves the
// target whole; a source that is the target stays as it is.
bool CopyReplacing(const QString& source, const QString& target)
{
    const QFileInfo from(source), to(target);
    // Both existence tests are needed: canonicalFilePath is empty for a missing file, so two
    // missing files would otherwise compare as the same one.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    return CopyFileReplacing(source, target);
}

// The picture of an image entity (one reference), null when it holds none.
TSmartRef<KImgMgr::ILImage> PictureOf(const CEntityImage* image)
{
    const uint32_t handle = image ? image->GetImage() : 0;
    TSmartRef<KImgMgr::ILImage> picture;
    if (handle && FAILED(imgAttachHandle(handle, picture.Put())))
        return {};
    return picture;
}

} // namespace

// Gives an empty string when the image has no attached picture or its sizes cannot be divided by;
// the export then leaves the row out. A picture implies a non-null image, so the pointer is used
// untested after that check.
QString MapExtractFramingRow(const CEntityImage* image)
{
    TSmartRef<KImgMgr::ILImage> picture = PictureOf(image);
    if (!picture)
        return QString();
    double a = 1, b = 1, angle = 0, cx = 0, cy = 0;
    image->GetParams(a, b, angle);
    image->GetOrigin(cx, cy);
    if (angle == 0)
        angle = 0; // no "-0.000000" in the row
    const double w = picture->GetWidth(), h = picture->GetHeight();
    const double nominal = picture->GetPhysicalWidth();
    if (w <= 0 || h <= 0 || a == 0)
        return QString();
    // s is the drawing length of one pixel. With a = 0.5, a physical width of 500 and w = 1000 it
    // is 2 * 500 / 1000 = 1.
    const double s = (1.0 / a) * nominal / w;
    const double p = s * std::sin(angle), q = s * std::cos(angle);
    // Moves from the image origin to the reference pixel, turned by the angle. With s = 1, angle
    // 0, w = 1000 and h = 800, p is 0 and q is 1, so x = cx - 500 and y = cy + 399.
    const double x = cx - (w / 2 * q - (1 - h / 2) * p);
    const double y = cy - ((1 - h / 2) * q + w / 2 * p);
    // The order is y before x, then the pixel size, then the angle in radians, as std::sin took
    // it.
    return QString::asprintf("6|INQUADRAMENTO|%.10lf|%.10lf|%.6lf|0|0|%.6lf|", y, x, s, angle);
}

// A picture that fails to be written does not stop the text file; it only turns the final result
// into E_FAIL. With no image in the drawing the text is still written, without a framing row.
HRESULT CDocument::ExportMapExtract(const char16_t* folder, const char16_t* fileName)
{
    const QString dir = folder ? QString::fromUtf16(folder) : QString();
    const QString name = fileName ? QString::fromUtf16(fileName) : QString();
    if (dir.trimmed().isEmpty() || name.trimmed().isEmpty())
        return E_INVALIDARG;
    QString path = dir;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += name;
    // The extension serves only to be replaced later: "foglio" and "foglio.txt" both end up as
    // foglio.png and foglio.emp.
    if (QFileInfo(name).suffix().isEmpty())
        path += QStringLiteral(".emp");
    bool written = true;

    // The image of the map extract: the first PNG one copied, else the first loaded one saved.
    CCadManager* m = GetCadManager();
    const CEntityImage* image = nullptr;
    const CEntityImage* firstImage = nullptr;
    for (CCadEntity* e = m ? m->FirstEntityObj() : nullptr; e; e = m->NextEntityObj(e)) {
        auto* i = e->GetObjectID() == ECadObjType::Image ? static_cast<const CEntityImage*>(e) : nullptr;
        if (!i)
            continue;
        if (!firstImage)
            firstImage = i;
        if (QFileInfo(i->GetFileName()).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
            image = i;
            break;
        }
    }
    const QString png = WithSuffix(path, QStringLiteral("png"));
    if (image) {
        written = CopyReplacing(image->GetFileName(), png) && written;
    } else if (TSmartRef<KImgMgr::ILImage> picture = PictureOf(firstImage)) {
        // Set only when a picture was attached, so that the framing row describes the image just
        // saved.
        image = firstImage;
        written = picture->SaveToFile(png, kPngCode) == 0 && written;
    }

    TSmartRef<IFBDocument> book = FieldBook(this);
    if (!book)
        return written ? S_OK : E_FAIL;
    // Without rows no text file is made, and the picture alone decides the result.
    const int32_t count = book->GetSectionRowCount(kMapExtractRows);
    if (count <= 0)
        return written ? S_OK : E_FAIL;
    CLWideStr header;
    book->GetHeaderRow(&header);
    QString headerRow = header.ToQString();
    if (headerRow.isEmpty())
        headerRow = QStringLiteral("0|AUTOALLESTITO|0|0|0|0|0|0|0|0|");
    QByteArray text;
    for (int32_t i = 0; i < count; ++i) {
        CLWideStr row;
        book->GetSectionRow(kMapExtractRows, i, &row);
        QString line = row.ToQString();
        // The whole row must match, apart from case; it is the place where the book's header row,
        // or the fixed default, is put in.
        if (line.compare(QLatin1String("6|ESTRATTO DI MAPPA|"), Qt::CaseInsensitive) == 0)
            line = headerRow;
        text += QStringToCp1252(line) + "\r\n";
    }
    const QString framing = MapExtractFramingRow(image);
    if (!framing.isEmpty())
        text += QStringToCp1252(framing) + "\r\n";
    // Written whole or not at all: an old file stays as it was when this one cannot be written.
    QSaveFile out(WithSuffix(path, QStringLiteral("emp")));
    // A short write returns before commit, and QSaveFile then drops its temporary file.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return E_FAIL;
    return written ? S_OK : E_FAIL;
}

namespace {
// The orientation of the cadastre object of the document, when the main window holds one that is
// oriented; `create` makes the object first when it is missing.
bool Orientation(CDocument* document, bool create, TSmartRef<IGfxRotoTrans>& solver)
{
    // An unset hook counts as no orientation. On false the solver may still hold an unsolved
    // object, so callers use it only after true.
    const auto& ask = DocumentHooks().CadastreOrientation;
    GfxRotoTransStreamableCoeffs record;
    if (!ask || !ask(document, create, record))
        return false;
    solver = CreateGfxRotoTrans();
    // IsSolved is compared with S_OK itself because S_FALSE would pass a SUCCEEDED test.
    return solver && SUCCEEDED(solver->SetParameters(&record)) && solver->IsSolved() == S_OK;
}
} // namespace

// Takes an SMapExtractPointList behind the void pointer and writes only the Out fields. A nonzero
// inverse runs the orientation backwards.
HRESULT CDocument::TransformMapExtractPoints(int32_t inverse, void* points)
{
    auto* list = static_cast<SMapExtractPointList*>(points);
    if (!list || list->Count < 0 || (list->Count > 0 && !list->Points))
        return E_INVALIDARG;
    // Results start as the input, so a call that fails further on still leaves defined values; Z
    // keeps this copy even on success, since the solver works in the plane.
    for (int32_t i = 0; i < list->Count; ++i) {
        SMapExtractPoint& p = list->Points[i];
        p.OutX = p.InX;
        p.OutY = p.InY;
        p.OutZ = p.InZ;
    }
    CCadManager* m = GetCadManager();
    // Works only for the document that the project reports as its active token document.
    if (!m || !m_Project || m_Project->GetActiveTokenDocument() != this)
        return E_FAIL;
    TSmartRef<IGfxRotoTrans> solver;
    // Asks for the cadastre object to be made when missing, unlike CopyPointsToProposal, which
    // needs it to exist.
    if (!Orientation(this, true, solver) || !DrawingNamed(m, "EstrattoDiMappa"))
        return E_FAIL;
    for (int32_t i = 0; i < list->Count; ++i) {
        SMapExtractPoint& p = list->Points[i];
        const T_POINT2D in{p.InX, p.InY};
        T_POINT2D out = in;
        if (inverse)
            solver->InverseTransform(&in, &out);
        else
            solver->Transform(&in, &out);
        p.OutX = out.X;
        p.OutY = out.Y;
    }
    return S_OK;
}

// The orientation is only a precondition here: coordinates go to the copies untransformed. Entries
// without a point, or whose EUID finds no point entity, are passed over and the result is still
// S_OK.
HRESULT CDocument::CopyPointsToProposal(void* points)
{
    auto* list = static_cast<SProposalPointList*>(points);
    if (!list || list->Count < 0 || (list->Count > 0 && !list->Points))
        return E_INVALIDARG;
    CCadManager* m = GetCadManager();
    TSmartRef<IGfxRotoTrans> solver;
    if (!m || !DrawingNamed(m, "EstrattoDiMappa") || !Orientation(this, false, solver))
        return E_FAIL;
    CDrawing* proposta = DrawingNamed(m, "Proposta");
    CDrawing* libretto = DrawingNamed(m, "Libretto");
    for (int32_t i = 0; i < list->Count; ++i) {
        SProposalPoint& r = list->Points[i];
        if (!r.Point)
            continue;
        auto* e = dynamic_cast<CEntityPoint*>(m->FindEntityByEUID(r.Point->GetCadEUID()));
        if (!e)
            continue;
        QString code = r.Code.AsString();
        // One trailing mark is taken off and the field-book point is recoded: "102*" becomes
        // "102", which leaves "102*" for the copy. A code that is nothing but the mark is skipped.
        if (code.endsWith(QLatin1Char('*')) || code.endsWith(QLatin1Char('#'))) {
            code = code.left(code.size() - 1).trimmed();
            if (code.isEmpty())
                continue;
            r.Point->SetCode(reinterpret_cast<const char16_t*>(code.utf16()));
        }
        // Labels keep a drawing of their own, so each one is moved along with its point.
        if (e->GetDrawing() != libretto) {
            e->SetDrawing(libretto);
            for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
                t->SetDrawing(libretto);
        }
        // The starred code is the key that finds an earlier copy: a second call for "102" updates
        // the point "102*" instead of adding another.
        const QString proposal = code + QLatin1Char('*');
        CEntityPoint* p = m->FindPointByUniqueCode(proposal);
        if (!p) {
            p = new CEntityPoint(m);
            p->AutoCreateEUID();
            p->SetName(e->GetName());
            p->SetCode(proposal);
        }
        // Done for new and found copies alike, so an existing one takes on the source's present
        // look.
        p->SetLayer(e->GetLayer());
        p->SetColor(e->GetColor());
        p->SetSymbol(e->GetSymbol());
        p->SetDrawing(proposta);
        // A label is added only when the copy has none, so repeated calls do not pile labels up.
        if (CEntityText* t = p->GetFirstLabel()) {
            for (; t; t = p->GetNextLabel(t))
                t->SetDrawing(proposta);
        } else if (CEntityText* label = p->AddLabel(QStringLiteral("[CODICE]"))) {
            label->AutoCreateEUID();
            label->SetLayer(p->GetLayer());
            label->SetDrawing(proposta);
        }
        p->SetXYZ(e->GetX(), e->GetY(), e->GetZ());
    }
    // The points above were changed directly, without undo commands.
    OnIrreversibleChange(0);
    return S_OK;
}

HRESULT CDocument::ApplyRotoTranslation(CRotoTraslaBaseObj* transformation)
{
    if (!transformation)
        return E_INVALIDARG;
    TSmartRef<IFBDocument> book = FieldBook(this);
    if (!book)
        return E_FAIL;
    GfxRotoTransStreamableCoeffs record;
    // A transformation that cannot be put into a record is reported as a bad argument; otherwise
    // the caller gets the book's own result.
    if (!transformation->MakeFieldBookRecord(record))
        return E_INVALIDARG;
    return book->ApplyRotoTranslation(&record);
}
