#pragma once
// The raster layer's pictures, each counted and named by a handle (the image object of a
// placement record). Whoever keeps a handle holds one reference and releases it when done; the
// picture goes with its last reference.

#include <QImage>
#include <QString>

#include <cstdint>

// A new picture with one reference for the caller; 0 for a null picture.
uint32_t rasterCreate(const QImage& picture, const QString& fileName);
// Takes one more reference; false for 0 or a handle that names nothing.
bool rasterAddRef(uint32_t handle);
// Gives one reference back; nothing for 0 or a handle that names nothing.
void rasterRelease(uint32_t handle);
// The picture for a copy of an image entity: a handle of its own over the same pixels, with one
// reference for the caller; 0 when the handle names nothing.
uint32_t rasterShare(uint32_t handle);
// The picture and its file (a null picture and an empty name when the handle names nothing).
QImage rasterPicture(uint32_t handle);
QString rasterFileName(uint32_t handle);
// References held on a handle (0 when it names nothing).
int rasterRefCount(uint32_t handle);
