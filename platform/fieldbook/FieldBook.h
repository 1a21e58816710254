#pragma once
// The field-book store as the program's drawing sees it: field-book objects by their 32-bit UID
// (0 = no link), the field-book point with the values a point entity shows as its properties,
// and the field-book project and document interfaces through which coordinates are converted.

#include "platform/com/SmartRef.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IFBPoint : IUnknown {
    GEMRA_INTERFACE_ID("{217D0F8F-1563-40E1-A3CD-96D0529DD860}");
    // 0 when the point is usable; any other answer means its values must not be trusted.
    virtual int32_t GetStatus() = 0;
    // Quality 0 to 3.
    virtual int32_t GetQuality() = 0;
    virtual HRESULT SetQuality(int32_t quality) = 0;
    // Booklet (Pregeo) flags; Set replaces the bits of mask.
    virtual uint32_t GetFlags() = 0;
    virtual HRESULT SetFlags(uint32_t flags, uint32_t mask) = 0;
    // Planimetric fiducial pair (east, north) and altimetric fiducial elevation.
    virtual HRESULT GetPlaniFiducial(double* east, double* north) = 0;
    virtual HRESULT SetPlaniFiducial(double east, double north) = 0;
    virtual double GetAltiFiducial() = 0;
    virtual HRESULT SetAltiFiducial(double z) = 0;
    virtual int32_t GetPlaniReliability() = 0;
    virtual HRESULT SetPlaniReliability(int32_t r) = 0;
    virtual int32_t GetAltiReliability() = 0;
    virtual HRESULT SetAltiReliability(int32_t r) = 0;
    virtual HRESULT GetComment(CLWideStr* out) = 0;
    virtual HRESULT SetComment(const char16_t* text) = 0;
    // The point list's filter test of the field book (which points it shows).
    virtual bool PointListFilter() = 0;
    // Marked deleted while the drawing point linked to it is out of the drawing.
    virtual bool IsDeleted() = 0;
    // What the point list shows of a book point: the number of measures of it, the book's flag
    // word, whether its measures disagree (meaningful from two measures on), the two integers of
    // the list's columns 900 and 1000 and the book's own east, north and elevation.
    virtual int32_t GetMeasureCount() = 0;
    virtual uint32_t GetFlagWord() = 0;
    virtual bool GetMismatch() = 0;
    virtual uint32_t GetListInteger(int32_t which) = 0; // 0 or 1
    virtual HRESULT GetFieldBookXYZ(double* east, double* north, double* z) = 0;
    // A void point stands for nothing: readers treat the link as missing.
    virtual bool IsVoid() = 0;
    // The EUID of the drawing point the book's point stands for (0: none), and the point's code.
    virtual uint32_t GetCadEUID() { return 0; }
    virtual HRESULT SetCadEUID(uint32_t euid) { return E_NOTIMPL; }
    virtual HRESULT GetCode(CLWideStr* out) { return E_NOTIMPL; }
    virtual HRESULT SetCode(const char16_t* code) { return E_NOTIMPL; }
};

// The point-list values of a stored book point, as an importer or the book sets them.
struct SFBPointListData {
    int32_t MeasureCount = 0;
    uint32_t FlagWord = 0;
    bool Mismatch = false;
    uint32_t Integers[2] = {0, 0};
    double East = -1e100, North = -1e100, Z = -1e100;
    bool Void = false;
};

// Converts a list of points between the book's local grid and GPS coordinates.
struct IFBConverter : IUnknown {
    GEMRA_INTERFACE_ID("{6A7E4B0C-2F51-4D8E-9C31-5E0B7D2A9F14}");
    virtual HRESULT AddPoint(double x, double y, double z, double a, double b) = 0;
    virtual HRESULT DoConvert() = 0;
    virtual HRESULT GetPoint(int index, double* x, double* y, double* z) = 0;
};

struct IFBDocument;

// A window showing a field-book document: told whenever the book is brought up to date.
struct IFBDocumentView {
    virtual ~IFBDocumentView() = default;
    virtual void BookUpdated(IFBDocument* book, intptr_t hint) = 0;
};

struct IFBDocument : IUnknown {
    GEMRA_INTERFACE_ID("{5B182F25-6784-4DE1-ADC5-D43AE8797993}");
    virtual HRESULT CreateLocalToGPSConverter(IFBConverter** out) = 0;
    virtual HRESULT CreateGPSToLocalConverter(IFBConverter** out) = 0;
    // An operation of the book reached from the drawing's manager, arguments passed unchanged.
    virtual HRESULT ForwardOperation(void* a, void* b, void* c) = 0;
    // The drawing point linked to the book's point of that UID was deleted, is present again, or
    // is gone for good (the book then removes its point).
    virtual HRESULT PointDeleted(uint32_t uid) { return E_NOTIMPL; }
    virtual HRESULT PointPresent(uint32_t uid) { return E_NOTIMPL; }
    virtual HRESULT RemovePoint(uint32_t uid) { return E_NOTIMPL; }
    // The map extract rows: section 11 (first rows) and 12 (further rows).
    virtual int32_t GetSectionRowCount(int32_t section) { return 0; }
    virtual HRESULT GetSectionRow(int32_t section, int32_t row, CLWideStr* out) { return E_NOTIMPL; }
    virtual HRESULT AddSectionRow(int32_t section, const char16_t* text) { return E_NOTIMPL; }
    virtual HRESULT ClearSection(int32_t section) { return E_NOTIMPL; }
    // The header row of the map extract (empty until set).
    virtual HRESULT SetHeaderRow(const char16_t* text) { return E_NOTIMPL; }
    virtual HRESULT GetHeaderRow(CLWideStr* out) { return E_NOTIMPL; }
    // A change of several rows: the views hear of it once, when the outermost EndChange comes
    // (owner: the window the change was made from, null for none).
    virtual HRESULT BeginChange() { return E_NOTIMPL; }
    virtual HRESULT EndChange(void* owner) { return E_NOTIMPL; }
    // Point names of the book: S_OK when the name is there, S_FALSE when it is not; Add enters it.
    virtual HRESULT FindPointName(const char16_t* name) { return E_NOTIMPL; }
    virtual HRESULT AddPointName(const char16_t* name) { return E_NOTIMPL; }
    // Stations and measures that refer to the book's point of a UID: how many, and the first one
    // made to refer to a point name instead (so it no longer counts). Add makes one (tests and
    // importers).
    virtual int32_t GetStationCountReferring(uint32_t uid) { return 0; }
    virtual HRESULT SetFirstStationReference(uint32_t uid, const char16_t* name) { return E_NOTIMPL; }
    virtual int32_t GetMeasureCountReferring(uint32_t uid) { return 0; }
    virtual HRESULT SetFirstMeasureReference(uint32_t uid, const char16_t* name) { return E_NOTIMPL; }
    virtual HRESULT AddReference(bool station, uint32_t uid) { return E_NOTIMPL; }
    // The point name a station or measure (by its index among all) refers to; empty while it
    // refers to a UID.
    virtual HRESULT GetReferenceName(bool station, int32_t index, CLWideStr* out) { return E_NOTIMPL; }
    // Brings the book up to date after its points were changed from the drawing's side (an
    // import resolving duplicate codes); hint 0: anything may have changed. Every view hears it.
    virtual HRESULT Update(intptr_t hint) { return E_NOTIMPL; }
    // The views told of updates; a view removes itself before it goes.
    virtual HRESULT AddView(IFBDocumentView* view) { return E_NOTIMPL; }
    virtual HRESULT RemoveView(IFBDocumentView* view) { return E_NOTIMPL; }
    // The book's roto-translation: a solved 308-byte record (size word 308) that the book applies
    // to the east and north of its points; E_INVALIDARG for a record it cannot transform by,
    // nothing moved. The last record applied is read back (E_FAIL before any).
    virtual HRESULT ApplyRotoTranslation(const GfxRotoTransStreamableCoeffs* record) { return E_NOTIMPL; }
    virtual HRESULT GetRotoTranslation(GfxRotoTransStreamableCoeffs* record) { return E_NOTIMPL; }
};

// The field-book module's project.
struct IFBProject : IUnknown {
    GEMRA_INTERFACE_ID("{895BFCED-7106-424F-BE74-826A67E8C48D}");
    virtual HRESULT GetDocument(int32_t index, IFBDocument** out) = 0;
};

// The object of a field-book UID with one reference, null for 0 or an unknown UID.
IUnknown* fbInterfaceFromUID(uint32_t uid);
// The field-book point of a UID, null when none (held).
TSmartRef<IFBPoint> fbPointFromUID(uint32_t uid);
// The field-book document of a UID (a drawing's, from its CAD manager), null when none (held).
TSmartRef<IFBDocument> fbDocumentFromUID(uint32_t uid);

// The store of points: a new point under the UID (replacing one that had it), returned held; it
// is in no book.
TSmartRef<IFBPoint> fbCreatePoint(uint32_t uid);
// The same in the book of bookUID: that book's own point (its roto-translation moves it, another
// book's leaves it).
TSmartRef<IFBPoint> fbCreateBookPoint(uint32_t uid, uint32_t bookUID);
// The UID of the book a stored point is in, 0 for none or an unknown UID.
uint32_t fbPointBookUID(uint32_t uid);
// A document over the store's points under the UID (replacing one that had it), returned held.
TSmartRef<IFBDocument> fbCreateDocument(uint32_t uid);
// Forgets the object of the UID (holders keep theirs alive); nothing for an unknown UID.
void fbRemoveUID(uint32_t uid);
// Forgets every object.
void fbClearAll();
// Status and filter answer of a stored point, for the book's own checks (and tests).
void fbSetPointState(uint32_t uid, int32_t status, bool listFilter);
// Sets the point-list values of a stored point; false when the UID names none.
bool fbSetPointListData(uint32_t uid, const SFBPointListData& data);
