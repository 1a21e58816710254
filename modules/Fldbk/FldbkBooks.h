#pragma once
// The field books of the project as the module keeps them: book 0 is the main drawing's, the
// others are made when first asked for. Their header row and the map-extract blocks 11 and 12 are
// saved with the project.

#include "platform/com/SmartRef.h"
#include "platform/fieldbook/FieldBook.h"

#include <QByteArray>

#include <map>

class CFldbkBooks {
public:
    // The book of that index, made when missing; null for a negative index.
    TSmartRef<IFBDocument> Get(int32_t index);
    void Clear();
    QByteArray Serialize() const;
    // False (and nothing kept) when the bytes are not a whole record of ours.
    bool Deserialize(const QByteArray& bytes);
    static const char16_t* StreamName() { return u"FieldBookRows"; }

private:
    std::map<int32_t, TSmartRef<IFBDocument>> m_Books;
};
