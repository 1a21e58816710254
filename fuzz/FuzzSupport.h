#pragma once
// What the entry points share: readers that take a path get the input as a file.

#include <QString>

#include <cstddef>
#include <cstdint>

// The input written to a file of that name in a folder that lives as long as the process.
QString FuzzInputFile(const uint8_t* data, size_t size, const QString& name);
