#pragma once
// A buffered 8-bit text file handed to document drivers and add-on modules by the document
// (IRav3OMain::OpenTextFile). Lines are read up to CR LF, LF CR, CR or LF and written with CR LF.
// Counted: the receiver releases it. Every operation answers -1 when no file is open, except
// IsEOF and GetProgressPercent (0, IsEOF reporting the end) and Truncate (E_FAIL).

#include "platform/com/Unknown.h"

#include <cstdint>

struct IFileManager : IUnknown {
    GEMRA_INTERFACE_ID("{B6FF51E7-ACD2-443F-9D1D-CFA6DA554009}");
    // Up to size bytes straight from the file; count receives how many (0 at the end).
    virtual HRESULT Read(void* buffer, int32_t size, int32_t* count) = 0;
    // One line without its line end, zero-ended, at most size - 1 characters; a longer line goes
    // on with the next call. At the end of the file the buffer is left untouched.
    virtual HRESULT ReadLine(char* buffer, int32_t size) = 0;
    virtual HRESULT ReadChar(char* character) = 0;
    // -1 when not every byte was written.
    virtual HRESULT Write(const void* data, int32_t length) = 0;
    // The text and CR LF; an empty text writes nothing.
    virtual HRESULT WriteLine(const char* text) = 0;
    virtual HRESULT WriteChar(char character) = 0;
    // One token ended by CR or one of the delimiters (null: CR only); LF is skipped.
    virtual HRESULT ReadToken(char* buffer, int32_t size, const char* delimiters) = 0;
    virtual HRESULT SkipLines(int32_t count) = 0;
    // Moves the file's own position by offset bytes from where it is.
    virtual HRESULT Seek(int64_t offset) = 0;
    virtual HRESULT IsEOF(int32_t* eof) = 0;
    virtual HRESULT GetProgressPercent(int32_t* percent) = 0;
    virtual HRESULT Truncate() = 0;

protected:
    ~IFileManager() = default;
};
