/*
 * Keeps pictures in one process-wide table under nonzero handles, each entry with its own
 * reference count. An entry starts with one reference and goes with its last. The public functions
 * take the store's mutex around their table access and return values, not references into the
 * table, so a picture already fetched outlives its entry.
 */
#include "platform/raster/RasterImage.h"

#include <mutex>
#include <unordered_map>

namespace {
struct TPicture {
    QImage Picture; // implicitly shared: copies share the pixels
    QString FileName;
    int Refs = 1;
};

struct TStore {
    std::mutex Lock;
    std::unordered_map<uint32_t, TPicture> Pictures;
    uint32_t Next = 1;

    // The caller must hold Lock, which is not recursive. 0 is skipped because it stands for no
    // picture: after 4294967295 Next wraps to 0, moves to 1, and on past handles still in use.
    uint32_t Add(TPicture p)
    {
        while (Next == 0 || Pictures.count(Next))
            ++Next;
        const uint32_t h = Next++;
        Pictures.emplace(h, std::move(p));
        return h;
    }
};

TStore& Store()
{
    static TStore store;
    return store;
}
} // namespace

uint32_t rasterCreate(const QImage& picture, const QString& fileName)
{
    if (picture.isNull())
        return 0;
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.Add({picture, fileName, 1});
}

bool rasterAddRef(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    if (it == s.Pictures.end())
        return false;
    ++it->second.Refs;
    return true;
}

void rasterRelease(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    if (it != s.Pictures.end() && --it->second.Refs <= 0)
        s.Pictures.erase(it);
}

// The new entry counts its references apart from the original's, so either can be released first.
uint32_t rasterShare(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    if (it == s.Pictures.end())
        return 0;
    // Copied out before Add, whose insertion may rehash the map and invalidate the iterator.
    TPicture copy{it->second.Picture, it->second.FileName, 1};
    return s.Add(std::move(copy));
}

QImage rasterPicture(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    return it == s.Pictures.end() ? QImage() : it->second.Picture;
}

QString rasterFileName(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    return it == s.Pictures.end() ? QString() : it->second.FileName;
}

int rasterRefCount(uint32_t handle)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.Lock);
    auto it = s.Pictures.find(handle);
    return it == s.Pictures.end() ? 0 : it->second.Refs;
}
