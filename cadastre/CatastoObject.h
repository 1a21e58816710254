#pragma once
// The state the cadastre commands share about one document: the workflow flags, the lock states
// remembered while the user picks in one drawing, the report data and the orientation that travel
// with the project ("WMFDataReport"), and the view modes over the three cadastre drawings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class QWidget;
class CDrawing;
class CGCadView;
class CStandardRotoTraslaObj;
class TGCADPanel;
struct T_POINT2D;
struct IStream;

inline constexpr char kDrawingLibretto[] = "Libretto";
inline constexpr char kDrawingEstratto[] = "EstrattoDiMappa";
inline constexpr char kDrawingProposta[] = "Proposta";

struct SUserFiledData {
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
    QByteArray Text;
};

struct STableCellsData {
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
    int32_t Value4 = 0;
    QByteArray Text;
};

// Whether a position of the list lies within 0.0001 of (x, y) in both coordinates.
bool IsPositionListed(const std::vector<T_POINT2D>& list, double x, double y);

// A list sorted by key without case; a key already present is not added again. An entry may hold
// no record.
template <class T> class TCatastoRecordList {
public:
    struct Entry {
        QString Key;
        std::unique_ptr<T> Record;
    };
    int Count() const { return int(m_Entries.size()); }
    const Entry& At(int i) const { return m_Entries[size_t(i)]; }
    // False (and the record freed) when the key is already there.
    bool Add(const QString& key, std::unique_ptr<T> record)
    {
        auto it = LowerBound(key);
        if (it != m_Entries.end() && QString::compare(it->Key, key, Qt::CaseInsensitive) == 0)
            return false;
        m_Entries.insert(it, Entry{key, std::move(record)});
        return true;
    }
    T* Find(const QString& key) const
    {
        auto it = const_cast<TCatastoRecordList*>(this)->LowerBound(key);
        return it != m_Entries.end() && QString::compare(it->Key, key, Qt::CaseInsensitive) == 0 ? it->Record.get()
                                                                                                 : nullptr;
    }
    void Clear() { m_Entries.clear(); }

private:
    typename std::vector<Entry>::iterator LowerBound(const QString& key)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key, [](const Entry& e, const QString& k) {
            return QString::compare(e.Key, k, Qt::CaseInsensitive) < 0;
        });
    }
    std::vector<Entry> m_Entries;
};

using TUserFieldList = TCatastoRecordList<SUserFiledData>;
using TTableCellList = TCatastoRecordList<STableCellsData>;

class CCatastoObject {
public:
    explicit CCatastoObject(CDocument* document);
    virtual ~CCatastoObject();
    CCatastoObject(const CCatastoObject&) = delete;
    CCatastoObject& operator=(const CCatastoObject&) = delete;

    CDocument* GetDocument() const { return m_Document; }

    TUserFieldList* GetUserFields();
    TTableCellList* GetTableCells();
    bool HasUserFields() const { return m_UserFields != nullptr; }
    bool HasTableCells() const { return m_TableCells != nullptr; }
    void ClearReportData();
    void ClearOrientationRows() { m_OrientationRows.clear(); }
    void AddOrientationRow(const QString& row) { m_OrientationRows.append(row); }
    const QStringList& GetOrientationRows() const { return m_OrientationRows; }
    CStandardRotoTraslaObj* GetOrientation() const { return m_Orientation.get(); }
    // The orientation of the last confirmed orientation replaces the one held.
    void SetOrientation(std::unique_ptr<CStandardRotoTraslaObj> orientation);

    void GetSurveyState(bool& hasMapExtract, bool& hasFieldBookData) const;
    static void ShowDrawing(CDrawing* drawing, bool show);
    // Switches the three drawings (modes 1..6); returns "Proposta" (null when missing).
    CDrawing* SetViewMode(int mode);
    // The field-book module's two schema toggles, each sent twice, so that its views redraw.
    void ToggleFieldBookSchemas();
    void LockDrawingsExcept(const QString& name);
    void RestoreDrawingsLock();
    const std::vector<uint8_t>& GetLockStates() const { return m_LockStates; }
    void FitViewToDrawing(CGCadView* view, const QString& name);
    // Replaces "Proposta" by a copy of the survey (one undo step).
    void CopySurveyBook();
    // Merges the selected parcels of "Proposta" (one undo step); refuses parcels that do not
    // form one connected area, deleting nothing.
    void MergeParcels();
    // Parcel processing of the proposal (one undo step); `owner` parents its message boxes.
    void ElaborateProposal(QWidget* owner);
    // The selected entities, with the vertex points that only selected parcels of the map extract
    // or the proposal use, as one undo step.
    void DeleteSelectedParcels();
    // Not oriented any more; every entity of "Proposta" deleted (one undo step) and block 12 of
    // the field book emptied.
    void DeleteProposal();
    // The selected parcels of the map extract and the proposal coded from `start` on, in
    // selection order, as one undo step.
    void RenumberSelectedParcels(const QString& start);
    // The rows of the map extract (mapExtract, block 11) or of the proposal (block 12), in the
    // order the field book keeps them; `header` gets the header row of the map extract (empty
    // for the proposal). Empty when the drawing is missing. `badText`, when given, gets the first
    // code or comment written that holds "|", CR or LF (such a text breaks the rows apart).
    QStringList MakeFieldBookRows(bool mapExtract, QString* header = nullptr, QString* badText = nullptr);
    // The rows into block 11 or 12 of the project's field book, replacing the block; a block of
    // the title alone is removed. `owner` is handed to the book's EndChange.
    void WriteFieldBookRows(void* owner, bool mapExtract);
    // The map-extract rows to the field book; false (nothing written) when a code or comment holds
    // "|", CR or LF, said in an error box over `owner`.
    bool ConfirmMapExtract(QWidget* owner);
    // The same for the proposal; refused also while a proposal polyline keeps a provisional code
    // (with "$").
    bool ConfirmProposal(QWidget* owner);
    // Every entity of "EstrattoDiMappa" deleted (one undo step) and block 11 of the field book
    // emptied.
    void ClearMapExtract();
    // The selected closed parcels of drawing zero, whose every vertex has its point, moved with
    // their points and labels into "EstrattoDiMappa" (not undoable); codes of their points end
    // with "%". False when a check refused the selection or the user declined to make the
    // missing vertex points; the refusals are said in boxes over `owner`.
    bool AddParcelsToMapExtract(QWidget* owner);
    // The point to move (X, Y) to: the nearest map-extract vertex nearer than |maxDistance|, else
    // the nearest foot on a map-extract segment when that one is; false when neither is.
    bool FindSnapPointOnMapExtract(double x, double y, double maxDistance, T_POINT2D& out) const;
    // Every point of "Proposta" ending a red line, or joining a red line to a black one, moved
    // onto the map extract (one undo step, "Catasto adatta"); the points that find nothing are
    // marked "PT_1", "PT_2"... on the panel when one is given, `count` telling how many.
    void AdaptProposalToMapExtract(TGCADPanel* panel, double maxDistance, int& count);
    // A cadastre drawing of the document by name, null when missing.
    CDrawing* GetDrawing(const char* name) const;

    // The "WMFDataReport" stream. Save always answers 0. Load answers 0, or 1 when the version is
    // unknown, the stream is cut or corrupt, or the orientation record is refused; whole entries
    // read before a failure are kept, and a refused orientation leaves the object not oriented.
    int32_t SaveReportData(IStream* stream);
    int32_t LoadReportData(IStream* stream);

    bool m_bOriented = false;
    bool m_bAdapted = false;
    bool m_bHasProposal = false;

private:
    // The rows one after another in one text, each ended by a zero; Starts[i] is where row i
    // begins.
    struct SRowText {
        std::u16string Text;
        std::vector<size_t> Starts;
    };
    SRowText MakeRowText(bool mapExtract, QString* header, QString* badText);
    void WriteRowsToBook(void* owner, bool mapExtract, const QString& header, const SRowText& rows);
    bool ConfirmRows(QWidget* owner, bool mapExtract);
    // Every entity of the drawing deleted (one undo step) and the field book's block emptied.
    void ClearDrawingAndBlock(const char* name, int32_t block);

    CDocument* m_Document;
    std::vector<uint8_t> m_LockStates;
    std::unique_ptr<TUserFieldList> m_UserFields;
    std::unique_ptr<TTableCellList> m_TableCells;
    QStringList m_OrientationRows;
    std::unique_ptr<CStandardRotoTraslaObj> m_Orientation;
};

// The text with blanks appended up to `width` characters, then `character` once.
QString PadRightAndAppendChar(const QString& text, int width, QChar character);

// The 308-byte orientation record made from the 91-byte one of older projects.
QByteArray ConvertOldOrientationRecord(const QByteArray& old91);
