/*
 * Keeps one entity's attributes as heap records in a single ordered vector, with the classes mixed
 * together. The typed adders build a record and pass it to Put, which replaces a record of the
 * same class and name or appends a new one. Lookups scan the vector from the front, so its order
 * decides both which match is found and what a position means. Positions taken with a class count
 * that class alone, while MoveAttributeToIndex works on raw vector indexes. Pointers handed out
 * stay valid until their record is deleted or the database is cleared or destroyed.
 */
#include "platform/cadengine/AttributesDB.h"

// Names match without regard to case, but texts must match exactly and doubles are compared
// bit-for-value with no tolerance. Only the field belonging to the type is compared. A type
// outside the four known ones is never equal, not even to itself.
bool gcENTITYATTRIBUTE::SameValue(const gcENTITYATTRIBUTE& o) const
{
    if (Class != o.Class || Type != o.Type || Name.compare(o.Name, Qt::CaseInsensitive) != 0)
        return false;
    switch (Type) {
    case gcEAT_TEXT:
        return Text == o.Text;
    case gcEAT_INT32:
        return Int == o.Int;
    case gcEAT_DOUBLE:
        return Double == o.Double;
    case gcEAT_EXTDOCREF:
        return Text == o.Text && Text2 == o.Text2 && Text3 == o.Text3;
    }
    return false;
}

// The count starts at 1 for the creator, and the destructor is private, so the last release is
// what frees the object. The result of the atomic decrement itself is tested, so just one caller
// can see zero.
void CAttributesDB::__Release()
{
    if (--m_Refs == 0)
        delete this;
}

void CAttributesDB::Clear()
{
    for (auto* a : m_Items)
        delete a;
    m_Items.clear();
}

gcENTITYATTRIBUTE* CAttributesDB::Find(gcENTITYATTRIBUTECLASS cls, const QString& name) const
{
    for (auto* a : m_Items)
        if ((cls == gcEAC_ANY || a->Class == cls) && a->Name.compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

int CAttributesDB::GetCount(gcENTITYATTRIBUTECLASS cls) const
{
    if (cls == gcEAC_ANY)
        return int(m_Items.size());
    int n = 0;
    for (auto* a : m_Items)
        n += a->Class == cls;
    return n;
}

// The position is counted down on matching records only, because the class test short-circuits
// before the decrement. With classes 0, 1, 0, asking for class 0 at position 1 skips the middle
// record and returns the third.
gcENTITYATTRIBUTE* CAttributesDB::GetAt(gcENTITYATTRIBUTECLASS cls, int pos) const
{
    if (pos < 0)
        return nullptr;
    for (auto* a : m_Items)
        if ((cls == gcEAC_ANY || a->Class == cls) && pos-- == 0)
            return a;
    return nullptr;
}

int CAttributesDB::GetAttributePosition(const gcENTITYATTRIBUTE* attr, gcENTITYATTRIBUTECLASS cls) const
{
    int pos = 0;
    for (auto* a : m_Items) {
        if (a == attr)
            return pos;
        if (cls == gcEAC_ANY || a->Class == cls)
            ++pos;
    }
    return -1;
}

// Replacing assigns into the existing record, so its address and its place in the order survive.
// The runtime flags are overwritten too, and become 0 for records built by the typed adders.
gcENTITYATTRIBUTE* CAttributesDB::Put(gcENTITYATTRIBUTE a)
{
    if (gcENTITYATTRIBUTE* old = Find(a.Class, a.Name)) {
        *old = std::move(a);
        return old;
    }
    m_Items.push_back(new gcENTITYATTRIBUTE(std::move(a)));
    return m_Items.back();
}

namespace {
// The member pointer selects the value field; the other fields keep their defaults. T is deduced
// from both field and value, so the two types must agree exactly.
template <class T>
gcENTITYATTRIBUTE MakeAttribute(gcENTITYATTRIBUTECLASS cls, gcENTITYATTRIBUTETYPE type, const QString& name,
                                T gcENTITYATTRIBUTE::*field, const T& value)
{
    gcENTITYATTRIBUTE a;
    a.Class = cls;
    a.Type = type;
    a.Name = name;
    a.*field = value;
    return a;
}
} // namespace

gcENTITYATTRIBUTE* CAttributesDB::AddTextAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name,
                                                   const QString& value)
{
    return Put(MakeAttribute(cls, gcEAT_TEXT, name, &gcENTITYATTRIBUTE::Text, value));
}

gcENTITYATTRIBUTE* CAttributesDB::AddIntAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, int32_t value)
{
    return Put(MakeAttribute(cls, gcEAT_INT32, name, &gcENTITYATTRIBUTE::Int, value));
}

gcENTITYATTRIBUTE* CAttributesDB::AddDoubleAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name, double value)
{
    return Put(MakeAttribute(cls, gcEAT_DOUBLE, name, &gcENTITYATTRIBUTE::Double, value));
}

gcENTITYATTRIBUTE* CAttributesDB::AddExtDocRefAttribute(gcENTITYATTRIBUTECLASS cls, const QString& name,
                                                        const QString& t1, const QString& t2, const QString& t3)
{
    gcENTITYATTRIBUTE a;
    a.Class = cls;
    a.Type = gcEAT_EXTDOCREF;
    a.Name = name;
    a.Text = t1;
    a.Text2 = t2;
    a.Text3 = t3;
    return Put(std::move(a));
}

// The value travels through text: the old one is read out before all value fields are cleared,
// then parsed into the new field. A reference converted to another type keeps only its first text.
// Asking for the current type succeeds and leaves the value alone.
bool CAttributesDB::ChangeAttributeType(gcENTITYATTRIBUTECLASS cls, const QString& name, gcENTITYATTRIBUTETYPE type)
{
    gcENTITYATTRIBUTE* a = Find(cls, name);
    if (!a || type < gcEAT_TEXT || type > gcEAT_EXTDOCREF)
        return false;
    if (a->Type == type)
        return true;
    QString asText;
    switch (a->Type) {
    case gcEAT_TEXT:
    case gcEAT_EXTDOCREF:
        asText = a->Text;
        break;
    case gcEAT_INT32:
        asText = QString::number(a->Int);
        break;
    case gcEAT_DOUBLE:
        // Seventeen significant digits let any finite double be read back unchanged; the cost is
        // that 0.1 appears as 0.10000000000000001.
        asText = QString::number(a->Double, 'g', 17);
        break;
    }
    a->Type = type;
    a->Text.clear();
    a->Text2.clear();
    a->Text3.clear();
    a->Int = 0;
    a->Double = 0;
    switch (type) {
    case gcEAT_TEXT:
    case gcEAT_EXTDOCREF:
        a->Text = asText;
        break;
    case gcEAT_INT32:
        // Text " 42 " gives 42 and a double 3.0, written as "3", gives 3; a double 2.5 becomes
        // "2.5", which does not parse as an integer, and gives 0.
        a->Int = asText.trimmed().toInt();
        break;
    case gcEAT_DOUBLE:
        a->Double = asText.trimmed().toDouble();
        break;
    }
    return true;
}

// Matches by address without reading through attr, so null or a record of another database just
// returns false. DeleteAt relies on this when GetAt finds nothing.
bool CAttributesDB::DeleteThisAttribute(const gcENTITYATTRIBUTE* attr)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (*it == attr) {
            delete *it;
            m_Items.erase(it);
            return true;
        }
    }
    return false;
}

bool CAttributesDB::DeleteAt(gcENTITYATTRIBUTECLASS cls, int pos)
{
    return DeleteThisAttribute(GetAt(cls, pos));
}

// The target is the index after the move. With A, B, C, D, moving 0 to 2 first leaves B, C, D and
// then inserts at 2, giving B, C, A, D.
bool CAttributesDB::MoveAttributeToIndex(int from, int to)
{
    const int n = int(m_Items.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    gcENTITYATTRIBUTE* a = m_Items[from];
    m_Items.erase(m_Items.begin() + from);
    m_Items.insert(m_Items.begin() + to, a);
    return true;
}

// The name is only proposed, not reserved, so another call before the add returns the same one.
// With "Photo" and "Photo 1" taken and an empty base, the result is "Photo 2". The loop ends
// because the list is finite.
QString CAttributesDB::ForceNameToBeUnique(gcENTITYATTRIBUTECLASS cls, const QString& wanted, const QString& base) const
{
    if (!wanted.isEmpty() && !Find(cls, wanted))
        return wanted;
    const QString stem = base.isEmpty() ? wanted : base;
    for (int i = 1;; ++i) {
        QString name = stem + QStringLiteral(" ") + QString::number(i);
        if (!Find(cls, name))
            return name;
    }
}

gcENTITYATTRIBUTE* CAttributesDB::CloneAttributeNoAdd(const gcENTITYATTRIBUTE* attr) const
{
    if (!attr)
        return nullptr;
    auto* c = new gcENTITYATTRIBUTE(*attr);
    c->runtimeFlags = 0;
    return c;
}

gcENTITYATTRIBUTE* CAttributesDB::AddCloneOfThisAttribute(const gcENTITYATTRIBUTE* attr)
{
    if (!attr)
        return nullptr;
    // The copy is made before Put so that attr may itself be a record of this database, which Put
    // would then overwrite.
    gcENTITYATTRIBUTE copy(*attr);
    copy.runtimeFlags = 0;
    return Put(std::move(copy));
}

// The bits of what combine: 5 clears the differs flag and the new, modified and renamed marks but
// keeps the selection.
void CAttributesDB::ResetAttributeRuntimeData(gcENTITYATTRIBUTE* attr, uint32_t what)
{
    if (!attr)
        return;
    if (what & 1)
        attr->runtimeFlags &= ~gcENTATTRRUNTIMEFLG_DIFFERS;
    if (what & 2)
        attr->runtimeFlags &= ~gcENTATTRRUNTIMEFLG_SELECTED;
    if (what & 4)
        attr->runtimeFlags &= ~(gcENTATTRRUNTIMEFLG_NEW | gcENTATTRRUNTIMEFLG_MODIFIED | gcENTATTRRUNTIMEFLG_RENAMED);
}

void CAttributesDB::ResetAttributeRuntimeData(uint32_t what)
{
    for (auto* a : m_Items)
        ResetAttributeRuntimeData(a, what);
}
