/*
 * Provides signed 32-bit result codes whose top bit marks failure, so a single sign test separates
 * success from error. The constants are built from their usual hexadecimal form and are usable at
 * compile time.
 */
#pragma once
// COM-style result codes with the Windows values: negative means failure.

#include <cstdint>

using HRESULT = int32_t;

// The patterns with the top bit set exceed the range of int32_t, so they are written unsigned and
// converted with their bits kept: 0x80004005 becomes -2147467259.
constexpr HRESULT HResultFromBits(uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
// Also a success, so a caller that must tell it from S_OK has to compare the value, as SUCCEEDED
// accepts both.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HResultFromBits(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HResultFromBits(0x80004002u);
inline constexpr HRESULT E_POINTER = HResultFromBits(0x80004003u);
inline constexpr HRESULT E_ABORT = HResultFromBits(0x80004004u);
inline constexpr HRESULT E_FAIL = HResultFromBits(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = HResultFromBits(0x8000FFFFu);
// Codes starting with 0x8007 carry a Win32 error number in their low 16 bits: 0x80070057 ends in
// 0x57, or 87, the invalid parameter error.
inline constexpr HRESULT E_ACCESSDENIED = HResultFromBits(0x80070005u);
inline constexpr HRESULT E_HANDLE = HResultFromBits(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = HResultFromBits(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HResultFromBits(0x80070057u);
inline constexpr HRESULT CO_E_SCM_ERROR = HResultFromBits(0x80080002u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HResultFromBits(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HResultFromBits(0x80040154u);
inline constexpr HRESULT STG_E_FILENOTFOUND = HResultFromBits(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = HResultFromBits(0x80030003u);
// Differs from E_ACCESSDENIED in value, so a test for one does not catch the other.
inline constexpr HRESULT STG_E_ACCESSDENIED = HResultFromBits(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = HResultFromBits(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = HResultFromBits(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = HResultFromBits(0x8003001Eu);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = HResultFromBits(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = HResultFromBits(0x80030057u);
inline constexpr HRESULT STG_E_INVALIDHEADER = HResultFromBits(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = HResultFromBits(0x800300FCu);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = HResultFromBits(0x800300FEu);
inline constexpr HRESULT STG_E_OLDFORMAT = HResultFromBits(0x80030104u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = HResultFromBits(0x80030109u);

// Tests the sign, not equality with S_OK, so positive codes count as success.
constexpr bool SUCCEEDED(HRESULT hr) noexcept { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) noexcept { return hr < 0; }
