/*
 * Makes field books on demand, keeps them by index and packs them into one byte record. A book is
 * created under a UID derived from its index, so clearing must both free the UIDs and empty the
 * map. Saving writes a magic number and the book count, then for each book its index, header row
 * and the counted rows of two blocks. Loading reads the same sequence into plain structures first
 * and touches the live books only once every one of them has been read.
 */
#include "modules/Fldbk/FldbkBooks.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

namespace {

constexpr quint32 kMagic = 0x46425231; // "FBR1"
constexpr int32_t kBlocks[] = {11, 12};
// Far more rows or books than any project holds: a count beyond is a damaged record.
constexpr quint32 kMaxCount = 10'000'000;
// The books live in the module's own store under UIDs of their own.
constexpr uint32_t kFirstBookUID = 0xFB000000u;

QString Text(const CLWideStr& s)
{
    return s.ToQString();
}

// The pointer looks into the string's own buffer: it is good only while that string lives
// unchanged.
const char16_t* Wide(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

} // namespace

TSmartRef<IFBDocument> CFldbkBooks::Get(int32_t index)
{
    if (index < 0)
        return {};
    auto it = m_Books.find(index);
    if (it != m_Books.end())
        return it->second;
    // Index 3 gets UID 0xFB000003; Clear must form the same sum to free it.
    TSmartRef<IFBDocument> book = fbCreateDocument(kFirstBookUID + uint32_t(index));
    m_Books[index] = book;
    return book;
}

void CFldbkBooks::Clear()
{
    for (auto& [index, book] : m_Books)
        fbRemoveUID(kFirstBookUID + uint32_t(index));
    m_Books.clear();
}

QByteArray CFldbkBooks::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << quint32(m_Books.size());
    for (const auto& [index, book] : m_Books) {
        CLWideStr header;
        book->GetHeaderRow(&header);
        out << qint32(index) << Text(header);
        for (int32_t block : kBlocks) {
            const int32_t n = book->GetSectionRowCount(block);
            out << quint32(n);
            for (int32_t i = 0; i < n; ++i) {
                CLWideStr row;
                book->GetSectionRow(block, i, &row);
                out << Text(row);
            }
        }
    }
    return bytes;
}

bool CFldbkBooks::Deserialize(const QByteArray& bytes)
{
    struct SBook {
        qint32 index = 0;
        QString header;
        QStringList rows[2];
    };
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, count = 0;
    in >> magic >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || count > kMaxCount)
        return false;
    std::vector<SBook> books;
    for (quint32 b = 0; b < count; ++b) {
        SBook book;
        in >> book.index >> book.header;
        for (QStringList& rows : book.rows) {
            quint32 n = 0;
            in >> n;
            if (in.status() != QDataStream::Ok || n > kMaxCount)
                return false;
            // Stopping at the first failed read keeps a damaged count from appending millions of
            // empty rows.
            for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
                QString row;
                in >> row;
                rows.append(row);
            }
        }
        if (in.status() != QDataStream::Ok || book.index < 0)
            return false;
        books.push_back(std::move(book));
    }
    // Nothing below returns false, so the old books go only for a record that was read without
    // error.
    Clear();
    for (const SBook& b : books) {
        TSmartRef<IFBDocument> doc = Get(b.index);
        doc->SetHeaderRow(Wide(b.header));
        for (size_t k = 0; k < 2; ++k)
            for (const QString& row : b.rows[k])
                doc->AddSectionRow(kBlocks[k], Wide(row));
    }
    return true;
}
