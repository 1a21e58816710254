#pragma once
// Named user attributes of an entity, by class (attributes, image references, annotations).

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

enum gcENTITYATTRIBUTECLASS : int32_t {
    gcEAC_ATTRIBUTES = 0,
    gcEAC_IMAGEREFS = 1,
    gcEAC_ANNOTATIONS = 2,
    gcEAC_ANY = -1
};
enum gcENTITYATTRIBUTETYPE : int32_t { gcEAT_TEXT = 0, gcEAT_INT32 = 1, gcEAT_DOUBLE = 2, gcEAT_EXTDOCREF = 3 };

inline constexpr uint32_t gcENTATTRRUNTIMEFLG_DIFFERS = 0x1;
inline constexpr uint32_t gcENTATTRRUNTIMEFLG_SELECTED = 0x10000;
inline constexpr uint32_t gcENTATTRRUNTIMEFLG_NEW = 0x20000;
inline constexpr uint32_t gcENTATTRRUNTIMEFLG_MODIFIED = 0x40000;
inline constexpr uint32_t gcENTATTRRUNTIMEFLG_RENAMED = 0x80000;

struct gcENTITYATTRIBUTE {
    gcENTITYATTRIBUTECLASS Class = gcEAC_ATTRIBUTES;
    gcENTITYATTRIBUTETYPE Type = gcEAT_TEXT;
    uint32_t runtimeFlags = 0;
    QString Name;
    QString Text;  // text value; first text of an external-document reference
    QString Text2; // second and third texts of an external-document reference
    QString Text3;
    int32_t Int = 0;
    double Double = 0;

    // Same class, type, name and value (runtime flags not compared).
    bool SameValue(const gcENTITYATTRIBUTE& o) const;
};

// Counted: the entity holds one reference; GetAttributesDB hands out another, released with
// __Release. Attribute records are owned by the database; clones made with CloneAttributeNoAdd
// are owned by the caller until DestroyAttributeClone.
class CAttributesDB {
public:
    CAttributesDB() = default;
    CAttributesDB(const CAttributesDB&) = delete;
    CAttributesDB& operator=(const CAttributesDB&) = delete;

    void AddRef() { ++m_Refs; }
    void __Release();

    // The attribute of that class and name (names compared without regard to case), or null.
    gcENTITYATTRIBUTE* Find(gcENTITYATTRIBUTECLASS cls, const QString& name) const;
    // Number of attributes of a class (gcEAC_ANY: all).
    int GetCount(gcENTITYATTRIBUTECLASS cls = gcEAC_ANY) const;
    // The i-th attribute of a class (gcEAC_ANY: of all), or null.
    gcENTITYATTRIBUTE* GetAt(gcENTITYATTRIBUTECLASS cls, int pos) const;
    // Position of an attribute within its class list (gcEAC_ANY: among all), -1 when absent.
    int GetAttributePosition(const gcENTITYATTRIBUTE* attr, gcENTITYATTRIBUTECLASS cls = gcEAC_ANY) const;
    bool HasAnyAttributeOfThisClass(gcENTITYATTRIBUTECLASS cls) const { return GetCount(cls) > 0; }

    // Add or replace by class and name; returns the stored record.
    gcENTITYATTRIBUTE* AddTextAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, const QString& value);
    gcENTITYATTRIBUTE* AddIntAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, int32_t value);
    gcENTITYATTRIBUTE* AddDoubleAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, double value);
    gcENTITYATTRIBUTE* AddExtDocRefAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, const QString& a,
                                             const QString& b, const QString& c);
    // Converts the value to the new type (text <-> number as text; unreadable numbers become 0).
    bool ChangeAttributeType(gcENTITYATTRIBUTECLASS cls, const QString& name, gcENTITYATTRIBUTETYPE type);
    bool DeleteThisAttribute(const gcENTITYATTRIBUTE* attr);
    bool DeleteAt(gcENTITYATTRIBUTECLASS cls, int pos);
    // Moves an attribute (by its position among all) to another position among all.
    bool MoveAttributeToIndex(int from, int to);
    // `wanted` when free, else `base` followed by the first free number (" 1", " 2", ...).
    QString ForceNameToBeUnique(gcENTITYATTRIBUTECLASS cls, const QString& wanted, const QString& base) const;

    gcENTITYATTRIBUTE* CloneAttributeNoAdd(const gcENTITYATTRIBUTE* attr) const;
    gcENTITYATTRIBUTE* AddCloneOfThisAttribute(const gcENTITYATTRIBUTE* attr);
    void DestroyAttributeClone(gcENTITYATTRIBUTE* clone) const { delete clone; }
    // Clears runtime data of an attribute: bit 1 flags, bit 2 selection, bit 4 new/modified marks.
    static void ResetAttributeRuntimeData(gcENTITYATTRIBUTE* attr, uint32_t what);
    void ResetAttributeRuntimeData(uint32_t what);

    const std::vector<gcENTITYATTRIBUTE*>& All() const { return m_Items; }
    void Clear();

private:
    ~CAttributesDB() { Clear(); }
    gcENTITYATTRIBUTE* Put(gcENTITYATTRIBUTE a);

    std::vector<gcENTITYATTRIBUTE*> m_Items;
    std::atomic<int> m_Refs{1};
};
