#pragma once
// A disk that fills up: while a TFullDisk lives, every SQLite database opened with the default
// file system takes at most `room` bytes, and a write past them fails as the system's file
// system answers one refused for want of room (SQLITE_FULL, errno ENOSPC). The database files are
// the real ones; only their writes past the room are refused.

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

class TFullDisk {
public:
    explicit TFullDisk(int64_t room)
    {
        State().room = room;
        State().real = sqlite3_vfs_find(nullptr);
        m_vfs = *State().real;
        m_vfs.zName = "gemra-full-disk";
        m_vfs.xOpen = &Open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~TFullDisk()
    {
        sqlite3_vfs_register(State().real, 1);
        sqlite3_vfs_unregister(&m_vfs);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;
    // How many writes were refused.
    static int Refused() { return State().refused; }

private:
    struct SState {
        sqlite3_vfs* real = nullptr;
        int64_t room = 0;
        int refused = 0;
        // The real file's methods, with the write and the close ours.
        sqlite3_io_methods methods{};
        const sqlite3_io_methods* realMethods = nullptr;
    };
    static SState& State()
    {
        static SState s;
        return s;
    }
    // The file is the real file system's own; only its table of methods is swapped for a copy
    // whose write watches the room.
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        SState& s = State();
        const int rc = s.real->xOpen(s.real, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods)
            return rc;
        if (!s.realMethods) {
            s.realMethods = file->pMethods;
            s.methods = *file->pMethods;
            s.methods.xWrite = &Write;
        }
        if (file->pMethods == s.realMethods)
            file->pMethods = &s.methods;
        return rc;
    }
    static int Write(sqlite3_file* file, const void* p, int amount, sqlite3_int64 offset)
    {
        SState& s = State();
        if (offset + amount > s.room) {
            ++s.refused;
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        return s.realMethods->xWrite(file, p, amount, offset);
    }

    sqlite3_vfs m_vfs{};
};
