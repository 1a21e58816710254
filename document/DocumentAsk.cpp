// The document's answers to the questions of the CAD engine's interactive tools: the common
// frame (one re-entrancy flag; values written back only on OK) around the dialogs of
// DocumentAsk.h.

#include "document/DocumentAsk.h"

#include "document/Document.h"
#include "platform/numbers/NumConvert.h"

#include <algorithm>
#include <cmath>

namespace {

// One flag for the whole program, not one per document: a question open in one document also makes
// the Ask methods of any other return early.
bool g_AskOpen = false;

// Raises the flag for the length of one question.
class TAskScope {
public:
    TAskScope() { g_AskOpen = true; }
    // Clears the flag outright instead of restoring an earlier state, so a scope may be created
    // only after g_AskOpen was tested false. Running as a destructor, it covers OK, cancel and
    // exceptions alike.
    ~TAskScope() { g_AskOpen = false; }
    TAskScope(const TAskScope&) = delete;
    TAskScope& operator=(const TAskScope&) = delete;
};

} // namespace

TDocumentAskHooks& DocumentAskHooks()
{
    // Built on the first call, so start-up code can fill the hooks without depending on the order
    // of static initialisation.
    static TDocumentAskHooks hooks;
    return hooks;
}

bool IsDocumentAskOpen()
{
    return g_AskOpen;
}

QString FormatRealDecimals(int decimals, double value)
{
    char16_t buffer[255];
    // The text is read through the returned pointer, and QString copies it before the local buffer
    // goes away.
    return QString::fromUtf16(_Double2StrDecW(value, buffer, 255, decimals));
}

QString FormatRealDecimalsEx(int kind, bool flag, double value)
{
    char16_t buffer[256];
    // Leaves an empty string to return should the conversion write nothing, as its result is not
    // checked.
    buffer[0] = 0;
    _Double2StrEx(value, buffer, 256, kind, flag);
    return QString::fromUtf16(buffer);
}

QString AngleToText(bool withUnit, double radians)
{
    char16_t buffer[255];
    return QString::fromUtf16(_Angle2StrExW(radians, buffer, 255, withUnit));
}

bool CDocument::AskCoordinates(double& x, double& y, double& z, bool extended)
{
    // Must come before the scope below: with the flag already raised, AskCoordinatesEx would
    // return true without showing its dialog. The point serves as its own reference, so the
    // offsets start at 0.
    if (extended)
        return AskCoordinatesEx(x, y, 0.0, x, y, z, z);
    if (g_AskOpen)
        return true;
    const auto& hook = DocumentAskHooks().EditCoordinates;
    if (!hook)
        return false;
    TAskScope scope;
    // The dialog edits copies, so a cancel leaves the caller's values alone even if the hook has
    // changed its arguments.
    double vx = x, vy = y, vz = z;
    if (!hook(vx, vy, vz))
        return false;
    x = vx;
    y = vy;
    z = vz;
    return true;
}

bool CDocument::AskCoordinatesEx(double& x, double& y, double baseAngle, double refX, double refY, double refZ,
                                 double& z)
{
    if (g_AskOpen)
        return true;
    const auto& hook = DocumentAskHooks().EditCoordinatesEx;
    if (!hook)
        return false;
    TAskScope scope;
    TFormCoordExParams params;
    params.Document = this;
    params.BaseAngle = baseAngle;
    params.RefX = refX;
    params.RefY = refY;
    params.RefZ = refZ;
    // With x = 12 and refX = 10 the dialog opens with DX = 2.
    params.DX = x - refX;
    params.DY = y - refY;
    params.DZ = z - refZ;
    params.X = x;
    params.Y = y;
    params.Z = z;
    if (!hook(params))
        return false;
    // Only the absolute point is read back; a change the dialog leaves in DX, Distance or Angle
    // alone is lost.
    x = params.X;
    y = params.Y;
    z = params.Z;
    return true;
}

bool CDocument::AskDistanceAndElevation(double& d, double& z)
{
    if (g_AskOpen)
        return true;
    const auto& hook = DocumentAskHooks().EditDistance;
    if (!hook)
        return false;
    TAskScope scope;
    double vd = d, vz = z;
    if (!hook(vd, vz))
        return false;
    d = vd;
    z = vz;
    return true;
}

bool CDocument::AskReal(const QString& caption, const QString& prompt, double& value)
{
    if (g_AskOpen)
        return true;
    const auto& hook = DocumentAskHooks().InputQuery;
    if (!hook)
        return false;
    TAskScope scope;
    // Kept because the hook edits text in place. The later comparison is by characters, so 2.50
    // retyped as 2.5 counts as an edit and is parsed.
    const QString shown = FormatRealDecimals(-1, value);
    QString text = shown;
    if (!hook(caption, prompt, text))
        return false;
    // an untouched box gives the value back as it came, not rounded to the decimals shown
    if (text != shown)
        value = _Str2DoubleW(text, -1);
    return true;
}

bool CDocument::AskText(const QString& caption, const QString& prompt, char16_t* buf, int len)
{
    if (g_AskOpen)
        return true;
    // no room even for the terminator: nothing can be answered or written
    if (!buf || len < 1)
        return false;
    const auto& hook = DocumentAskHooks().InputQuery;
    if (!hook)
        return false;
    TAskScope scope;
    int start = 0;
    // Bounded by len, so a buffer without a terminator is not read past its end.
    while (start < len && buf[start])
        ++start;
    QString text = QString::fromUtf16(buf, start);
    if (!hook(caption, prompt, text))
        return false;
    // Longer answers are cut to leave room for the terminator: with len 8, ten typed characters
    // keep the first 7.
    const int n = std::min(int(text.size()), len - 1);
    for (int i = 0; i < n; ++i)
        buf[i] = text.at(i).unicode();
    buf[n] = 0;
    buf[len - 1] = 0;
    return true;
}

bool CDocument::AskRegularPolygon(int& sides, double& radius)
{
    if (g_AskOpen)
        return true;
    const auto& hook = DocumentAskHooks().EditRegularPolygon;
    if (!hook)
        return false;
    TAskScope scope;
    int s = sides;
    double r = radius;
    if (!hook(s, r))
        return false;
    // Sides and radius change together or not at all.
    sides = s;
    radius = r;
    return true;
}

bool CDocument::AskPLineAttributes(tagCOLORSTRUCT& colour, float& thickness)
{
    if (g_AskOpen)
        return true;
    CCadManager* mgr = GetCadManager();
    const auto& hook = DocumentAskHooks().EditPLineAttributes;
    if (!mgr || !hook)
        return false;
    TAskScope scope;
    tagCOLORSTRUCT c = colour;
    // The caller's thickness is in millionths of a metre, the dialog's in metres: 250 becomes
    // 0.00025 and is scaled back after OK.
    double metres = double(thickness) * 0.000001;
    if (!hook(mgr, c, metres))
        return false;
    colour = c;
    thickness = float(metres * 1000000.0);
    return true;
}
