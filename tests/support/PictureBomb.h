#pragma once
// The start of a PNG file that announces a picture of the given size in eight-bit RGB and holds no
// pixel: all a reader sees of a picture bomb before it decodes (a few hundred kilobytes of such a
// file may unpack to gigabytes).

#include <QByteArray>

#include <cstdint>

// One chunk: length, type, data and the CRC-32 of type and data (a reader refuses a chunk that
// fails it).
inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : body) {
        crc ^= uint8_t(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    auto word = [](QByteArray& to, uint32_t v) {
        for (int shift : {24, 16, 8, 0})
            to.append(char((v >> shift) & 0xFF));
    };
    QByteArray out;
    word(out, uint32_t(data.size()));
    out += body;
    word(out, crc);
    return out;
}

inline QByteArray PngAnnouncing(uint32_t width, uint32_t height)
{
    QByteArray header;
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0})
            header.append(char((v >> shift) & 0xFF));
    header.append("\x08\x02\0\0\0", 5); // depth 8, RGB, no interlace
    // The reader takes the size once it meets the first data chunk: an empty one, then the end.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", {}) +
           PngChunk("IEND", {});
}
