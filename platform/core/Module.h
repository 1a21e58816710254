#pragma once
// Loading a shared object (.drd, .xmq, .dvq) by path and resolving its exports by name.

#include <QString>

class TModule {
public:
    TModule() = default;
    ~TModule() { Unload(); }
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;
    TModule(TModule&& o) noexcept;
    TModule& operator=(TModule&& o) noexcept;

    // Loads the file, resolving every symbol now so that a broken plug-in fails here and not
    // in the middle of a job. On failure LastError() says which file and why.
    bool Load(const QString& path);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    const QString& Path() const { return m_path; }

    // The address of an export, or null with LastError() set.
    void* Symbol(const char* name);
    template <class Fn>
    Fn Function(const char* name)
    {
        return reinterpret_cast<Fn>(Symbol(name));
    }
    const QString& LastError() const { return m_error; }

private:
    void* m_handle = nullptr;
    QString m_path;
    QString m_error;
};
