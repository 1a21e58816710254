#pragma once
// A buffered 8-bit text file for the document, its drivers and its modules: reading goes through
// a 64 KiB buffer that is allocated once, writing goes straight to the file. Lines are read up to
// CR LF, LF CR, CR or LF and written with CR LF.

#include "document/IFileManager.h"
#include "document/PlugInObject.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CFileManager final : public TPlugInObject<IFileManager> {
public:
    static constexpr int32_t BufferSize = 65536;

    CFileManager();
    ~CFileManager() override;
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    HRESULT Read(void* buffer, int32_t size, int32_t* count) override;
    HRESULT ReadLine(char* buffer, int32_t size) override;
    HRESULT ReadChar(char* character) override;
    HRESULT Write(const void* data, int32_t length) override;
    HRESULT WriteLine(const char* text) override;
    HRESULT WriteChar(char character) override;
    HRESULT ReadToken(char* buffer, int32_t size, const char* delimiters) override;
    HRESULT SkipLines(int32_t count) override;
    HRESULT Seek(int64_t offset) override;
    HRESULT IsEOF(int32_t* eof) override;
    HRESULT GetProgressPercent(int32_t* percent) override;
    HRESULT Truncate() override;

    // False when a file is open already or the file could not be opened. A missing file is not
    // made for reading; for writing the file is made or emptied.
    bool Open(const QString& path, bool forReading);
    bool IsOpen() const { return m_File >= 0; }
    void Rewind();
    void Close();

private:
    // The next byte, or -1 at the end (then the end-of-file flag is set).
    int Next()
    {
        if (m_Eof)
            return -1;
        if (m_Pos >= m_Count && !Refill())
            return -1;
        ++m_Consumed;
        return static_cast<unsigned char>(m_Buffer[m_Pos++]);
    }
    // Gives the byte just taken by Next back.
    void Unread()
    {
        --m_Pos;
        --m_Consumed;
    }
    // The byte delivered last from the buffer, 0 when none.
    int Previous() const
    {
        return (m_Eof || m_Count == 0 || m_Pos == 0) ? 0 : static_cast<unsigned char>(m_Buffer[m_Pos - 1]);
    }
    bool Refill();
    // Skips the end of a line that the previous call left half read (LF after CR or CR after LF)
    // and answers the first character of the new line, -1 at the end.
    int StartLine();
    bool WriteAll(const void* data, int64_t length);
    // Copies characters from c on into the zero-ended buffer until the end of the file or a
    // stop; the stop is consumed, a character that does not fit is left for the next call.
    using TStops = std::array<bool, 256>;
    void CopyUntil(char* buffer, int32_t size, int c, const TStops& stops);

    int m_File = -1;
    std::unique_ptr<char[]> m_Buffer;
    int32_t m_Count = 0;
    int32_t m_Pos = 0;
    bool m_Eof = false;
    int64_t m_Consumed = 0;
    int64_t m_Size = 0;
    TStops m_TokenStops{}; // CR and the delimiters of the last ReadToken
    std::string m_TokenDelimiters;
    bool m_TokenStopsValid = false;
};
