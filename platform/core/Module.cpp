/*
 * Owns one dlopen handle and looks up symbols in it. Load drops the module held before, so a
 * failed Load leaves nothing loaded; moving hands the handle over and leaves the source empty, so
 * it is closed once. Addresses from Symbol are valid only while the module stays loaded.
 */
#include "platform/core/Module.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <utility>

TModule::TModule(TModule&& o) noexcept
    : m_handle(std::exchange(o.m_handle, nullptr)), m_path(std::move(o.m_path)), m_error(std::move(o.m_error))
{
}

TModule& TModule::operator=(TModule&& o) noexcept
{
    if (this != &o) {
        Unload();
        m_handle = std::exchange(o.m_handle, nullptr);
        m_path = std::move(o.m_path);
        m_error = std::move(o.m_error);
    }
    return *this;
}

bool TModule::Load(const QString& path)
{
    Unload();
    m_error.clear();
    m_path = path;
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("Cannot load \"%1\": the file does not exist").arg(path);
        return false;
    }
    // dlopen searches the library path for a bare name: always give it a path.
    const QString abs = QFileInfo(path).absoluteFilePath();
    // Clears an older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    m_handle = dlopen(QFile::encodeName(abs).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = QStringLiteral("Cannot load \"%1\": %2").arg(path, QString::fromLocal8Bit(e ? e : "unknown error"));
        return false;
    }
    return true;
}

void TModule::Unload()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* TModule::Symbol(const char* name)
{
    if (!m_handle) {
        m_error = QStringLiteral("Cannot find \"%1\": no module loaded").arg(QString::fromLatin1(name));
        return nullptr;
    }
    dlerror();
    void* p = dlsym(m_handle, name);
    // A successful lookup leaves m_error alone, so test the returned pointer, not the error text.
    if (!p) {
        m_error = QStringLiteral("Cannot find \"%1\" in \"%2\"").arg(QString::fromLatin1(name), m_path);
    }
    return p;
}
