#pragma once
// A virtual file system in one file: storages (folders) and streams (files) by name, held in a
// SQLite database. A created file system is written to a temporary file beside its target and
// replaces the target in one step when committed, so the target is always either the old file
// or the new one. An opened file system is checked first: a file that is not ours, not of the
// expected class, or damaged is refused with a clear result and never modified.

#include "platform/storage/Stream.h"

#include <functional>
#include <string>
#include <vector>

// Results besides the STG_E_* codes of platform/com.
inline constexpr HRESULT STG_E_NOTTHISCLASS = HResultFromBits(0x80038001u); // ours, another class
inline constexpr HRESULT STG_E_NOTAFILESYSTEM = HResultFromBits(0x80038002u); // not ours at all
inline constexpr HRESULT STG_E_NEWERFORMAT = HResultFromBits(0x80038003u); // written by a newer program
inline constexpr HRESULT STG_E_MEDIUMFULL = HResultFromBits(0x80030070u); // the disk is full

// Element modes (kept for the callers; access is decided by how the file system was made).
inline constexpr uint32_t STGM_CREATE_WRITE_EXCLUSIVE = 0x1012;
inline constexpr uint32_t STGM_READ_EXCLUSIVE = 0x0010;

struct SStgElement {
    std::u16string name;
    uint32_t type = STGTY_STREAM; // STGTY_STORAGE or STGTY_STREAM
};

struct IStorage : IUnknown {
    GEMRA_INTERFACE_ID("{0000000B-0000-0000-C000-000000000046}");
    // Creating an element that exists replaces it (its old content is dropped).
    virtual HRESULT CreateStream(const char16_t* name, uint32_t mode, IStream** out) = 0;
    virtual HRESULT OpenStream(const char16_t* name, uint32_t mode, IStream** out) = 0;
    virtual HRESULT CreateStorage(const char16_t* name, uint32_t mode, IStorage** out) = 0;
    virtual HRESULT OpenStorage(const char16_t* name, uint32_t mode, IStorage** out) = 0;
    // S_OK with the kind when the element exists, S_FALSE when not.
    virtual HRESULT ElementExists(const char16_t* name, uint32_t* type) = 0;
    // The elements in the order they were created.
    virtual HRESULT EnumElements(std::vector<SStgElement>& elements) = 0;
    virtual HRESULT DestroyElement(const char16_t* name) = 0;
    // clsid of the file system (root), name of the element.
    virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;
};

// The commit interface of a file system's root.
struct IStgCommit : IUnknown {
    GEMRA_INTERFACE_ID("{1D7CAD8F-F314-43E2-95F9-3DE0C01FCD1F}");
    // Writes everything in one transaction and puts the file in place; the result is the
    // save's result (STG_E_MEDIUMFULL when the disk is full). A created file system that is
    // released without a commit leaves the target untouched.
    virtual HRESULT Commit(uint32_t flags) = 0;
};

// What a commit does once the new file is whole on disk and before it takes the target's place
// (the backups of the old file are made then, so that a save that fails or is killed on the way
// leaves them as they were). A failed result leaves the target untouched and is the commit's.
using TStgBeforePlace = std::function<HRESULT()>;

// Creates a file system of the class at path (replacing a file there when committed).
HRESULT StgCreateVirtualFileSystem(const char16_t* path, const char16_t* classGuid, IStorage** root,
                                   TStgBeforePlace beforePlace = {});
// Opens a file system read-only: STG_E_FILENOTFOUND, STG_E_NOTAFILESYSTEM for a file that is not
// one of ours, STG_E_NOTTHISCLASS for another class (so another class can be probed),
// STG_E_DOCFILECORRUPT for a damaged one, STG_E_NEWERFORMAT for a newer layout.
HRESULT StgOpenVirtualFileSystem(const char16_t* path, const char16_t* classGuid, IStorage** root);
// The size of the parts a long stream is written in (at most, and by default, 256 MiB). Small
// sizes let tests write streams of several parts.
void StgSetVirtualFileSystemPartSize(size_t bytes);
// How many bytes a stream being written keeps in memory before it goes on in a nameless file
// beside the target (by default 128 MiB). Small sizes let tests spill small streams.
void StgSetVirtualFileSystemSpillSize(uint64_t bytes);
// A stream of a file system being written can be stored as it is written: its bytes, taken in
// order from its start, fill a part of partBytes (at most the file system's part size) at a time,
// and each part, once full, is stored at once as the stream's next row (its own row first, then
// numbered parts, which every reader reads in order whatever their size); a write of partBytes or
// more that finds no part begun is stored as it lies, as a row of its own (up to the file
// system's part size), with no copy made first. So a long stream (a drawing) is held neither
// whole in memory nor in a spool file, and needs no length first. Bytes
// already taken can be written over (a header's length, known at the end); none can be read back.
// The stream's own Commit stores its last part and ends it: one let go or left at the file
// system's commit without it, or whose storing failed, fails that commit, so a stream cut short
// never takes the old file's place. Only a stream still empty is switched;
// StgCanStoreStreamAsWritten tells whether StgStoreStreamAsWritten will be taken.
bool StgCanStoreStreamAsWritten(IStream* stream);
HRESULT StgStoreStreamAsWritten(IStream* stream, size_t partBytes);
// Whether streams may be stored as they are written (by default they may); tests turn it off to
// write a stream through memory as before and compare.
void StgSetVirtualFileSystemStoreAsWritten(bool allowed);
// The class of the file system at path, without checking its content.
HRESULT StgGetVirtualFileSystemClass(const char16_t* path, GUID* classId);

// Which file is at a path now: a save by another program replaces the file (another inode) or
// rewrites it (another time or size), so a session that keeps what it read or wrote can tell
// whether the file is still that one.
struct SStgFileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    int64_t size = 0;
    bool operator==(const SStgFileIdentity&) const = default;
};
SStgFileIdentity StgGetFileIdentity(const char16_t* path);

// "Open here" marks: a shared advisory lock (flock) on the file, held by this program until it
// is removed or the program ends, so one killed leaves none behind. A committed file system
// moves the mark of its target onto the new file it puts in place.
void StgMarkFileOpen(const char16_t* path);
void StgUnmarkFileOpen(const char16_t* path);
// Whether another program holds a mark on the file at path (this program's own marks do not
// count).
bool StgIsFileOpenElsewhere(const char16_t* path);
