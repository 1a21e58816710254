#pragma once
// The host side of a driver session: the host's folders and the job a driver fills (Import) or
// reads (Export). Texts in are zero-ended wide strings (null counts as empty); texts out are
// assigned into a caller-owned CLWideStr. Objects handed out carry a reference the driver
// releases. Values are in radians and metres; a value never set reads as the undefined real.
//
// IDRJob is not reference counted: the host owns it for the length of the call that hands it
// over. AddStation, AddMeasuredPoint and AddKnownPoint make the new object the job's current one
// (a measured point joins the current station); the job's setters act on the current objects and
// answer E_FAIL when there is none.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct ResectionBlock;

// Attribute ids of the values.
enum TDRAttribute : int32_t {
    DRA_EAST = 41,       // first coordinate
    DRA_NORTH = 42,      // second coordinate
    DRA_HEIGHT = 43,     // third coordinate
    DRA_HZ = 51,         // horizontal angle, face 1
    DRA_V = 52,          // vertical angle, face 1
    DRA_HDIST = 53,      // horizontal distance
    DRA_SDIST = 54,      // slope distance
    DRA_DHEIGHT = 55,    // height difference
    DRA_HZ_FACE2 = 151,  // horizontal angle, face 2
    DRA_V_FACE2 = 152,   // vertical angle, face 2
};

// Host folders handed to drivers (texts end with a separator).
inline constexpr int32_t DRH_FOLDER_SETTINGS = 0; // user settings, looked at first
inline constexpr int32_t DRH_FOLDER_PROGRAM = 1;  // the program's driver data

struct IDRHost : IUnknown {
    GEMRA_INTERFACE_ID("{2F6B1E84-7C3A-4D29-9E15-A8D04B6C3F71}");
    virtual HRESULT GetFolder(int32_t index, CLWideStr* folder) = 0;
};

// Answers to the questions a driver asks (message boxes, input boxes, option forms), offered by
// hosts that run without a person, such as the command-line host. A driver asks the host for it
// with QueryInterface; a host without it gets the ordinary windows.
struct IDRHostAnswers : IUnknown {
    GEMRA_INTERFACE_ID("{C93E5A07-41D8-4B6E-8F2C-7D1A06E94B35}");
    // kind: "msgbox" (answer: a button name such as "Yes" or its ID), "input" or a form's name;
    // question: the text shown. S_OK with the answer, S_FALSE when the host has none (the driver
    // then takes its default). The host may note the question either way.
    virtual HRESULT Answer(const char16_t* kind, const char16_t* question, const char16_t* defaultAnswer,
                           CLWideStr* answer) = 0;
};

// What a driver read and could not use (rows it could not parse, say), counted by kind, offered by
// hosts that tell the user; a driver asks the host for it with QueryInterface.
struct IDRHostReport : IUnknown {
    GEMRA_INTERFACE_ID("{7B1D4E92-06A3-4C58-B2F7-3E9C81D5A046}");
    // what: the kind, as the user is told it ("invalid GSI rows"); count: how many, more than 0.
    virtual HRESULT ReportUnread(const char16_t* what, int64_t count) = 0;
};

// Why an import failed, in words, offered by hosts that tell the user: a bare result code says
// nothing to a surveyor. A driver asks the host for it with QueryInterface.
struct IDRHostFailure : IUnknown {
    GEMRA_INTERFACE_ID("{4C8E2A19-7D35-4B60-9F1E-52A0C6D83B27}");
    // why: what the user is told ("no rows of this layout"). The first reason told is the one
    // that counts: the reader's own says more than what the framework sees around it.
    virtual HRESULT ReportFailure(const char16_t* why) = 0;
};

// Slots 4 to 10 shared by stations, measured points and known points.
struct IDRJobObject : IUnknown {
    GEMRA_INTERFACE_ID("{5A2E9C14-3D7B-4F06-9B81-E0C4D62A7F93}");
    virtual HRESULT GetName(CLWideStr* name) = 0;
    virtual HRESULT SetCode(const char16_t* code) = 0;
    virtual HRESULT GetCode(CLWideStr* code) = 0;
    virtual HRESULT SetAltText(const char16_t* text) = 0;
    virtual HRESULT GetAltText(CLWideStr* text) = 0;
    virtual HRESULT SetValue(int32_t attribute, double value) = 0;
    virtual HRESULT GetValue(int32_t attribute, double* value) = 0;
};

struct IDRMeasuredPoint : IDRJobObject {
    GEMRA_INTERFACE_ID("{6D0A4F31-2B97-4E8C-A5D6-39F1C7B2E840}");
    virtual HRESULT SetTargetHeight(double height) = 0;
    virtual HRESULT GetTargetHeight(double* height) = 0;
    virtual HRESULT SetLinkFlag(int32_t flag) = 0;
    // Extra texts by key ("GSI42", "GSI71", "GSI72", ...); a later text of a key replaces it.
    virtual HRESULT SetExtraText(const char16_t* key, const char16_t* text) = 0;
    virtual HRESULT SetFlag(int32_t flag) = 0;
    virtual HRESULT GetFlag(int32_t* flag) = 0;
};

struct IDRKnownPoint : IDRJobObject {
    GEMRA_INTERFACE_ID("{E1B87C2A-5F30-4A69-B4D2-8C6E07A19F53}");
};

struct IDRStation : IDRJobObject {
    GEMRA_INTERFACE_ID("{94C3D6E0-8A1B-4F72-B05E-1D2A7F8C6B39}");
    // Appends a measured point to this station; the job's current objects stay as they are.
    // index and point may be null.
    virtual HRESULT AddMeasuredPoint(const char16_t* name, int32_t* index, IDRMeasuredPoint** point) = 0;
    virtual HRESULT GetMeasuredPointCount(int32_t* count) = 0;
    virtual HRESULT GetMeasuredPoint(int32_t index, IDRMeasuredPoint** point) = 0;
    virtual HRESULT SetInstrumentHeight(double height) = 0;
    virtual HRESULT GetInstrumentHeight(double* height) = 0;
    // Orientation of the station in radians; 0 when the host has none.
    virtual HRESULT GetOrientation(double* angle) = 0;
    virtual HRESULT SetFlag(int32_t flag) = 0;
    virtual HRESULT GetFlag(int32_t* flag) = 0;
    // The orientation the instrument gives the station, in radians: the azimuth of its circle's
    // zero, so that azimuth = horizontal angle + orientation. The host reduces the station's
    // readings by it rather than by backsights it works out. E_INVALIDARG for a value not usable.
    virtual HRESULT SetOrientation(double angle) = 0;
};

// The job. Slot numbers of the design are noted; the unnamed slots between them are not kept.
struct IDRJob {
    virtual HRESULT SetJobName(const char16_t* name) = 0;                                // 0
    virtual HRESULT GetJobName(CLWideStr* name) = 0;                                     // 1
    virtual HRESULT GetCoordinateOrder(int32_t* order) = 0;                              // 2
    virtual HRESULT SetCoordinateOrder(int32_t order) = 0;                               // 3
    virtual HRESULT SetAngleUnit(int32_t unit) = 0;                                      // 5
    virtual HRESULT AddStation(const char16_t* name, IDRStation** station) = 0;          // 6 (station may be null)
    virtual HRESULT GetStationCount(int32_t* count) = 0;                                 // 7
    virtual HRESULT GetStation(int32_t index, IDRStation** station) = 0;                 // 8
    virtual HRESULT DeleteStation(int32_t index) = 0;                                    // 9
    // S_OK with the first index of that name; S_FALSE and -1 when there is none.
    virtual HRESULT FindStation(const char16_t* name, int32_t* index, int32_t reserved) = 0; // 10
    virtual HRESULT GetCurrentStationIndex(int32_t* index) = 0;                          // 11 (-1: none)
    // Makes the station current again so that points join it; S_OK, or E_INVALIDARG.
    virtual HRESULT ReopenStation(int32_t index) = 0;                                    // 12
    virtual HRESULT AddMeasuredPoint(const char16_t* name, IDRMeasuredPoint** point) = 0; // 20 (point may be null)
    virtual HRESULT AddKnownPoint(const char16_t* name, IDRKnownPoint** point) = 0;      // 27 (point may be null)
    virtual HRESULT GetKnownPointCount(int32_t* count) = 0;                              // 28
    virtual HRESULT GetKnownPoint(int32_t index, IDRKnownPoint** point) = 0;             // 29
    virtual HRESULT DeleteKnownPoint(int32_t index) = 0;                                 // 30
    // S_OK with the first index of that name; S_FALSE and -1 when there is none.
    virtual HRESULT FindKnownPoint(const char16_t* name, int32_t* index, int32_t reserved) = 0; // 31
    virtual HRESULT SetCurrentStationName(const char16_t* name) = 0;                     // 36
    virtual HRESULT GetCurrentStationName(CLWideStr* name) = 0;                          // 37
    virtual HRESULT SetMeasuredPointName(const char16_t* name) = 0;                      // 38
    // Remark of the point added last (measured or known).
    virtual HRESULT SetCurrentPointRemark(const char16_t* text) = 0;                     // 42
    virtual HRESULT SetStationCode(const char16_t* code) = 0;                            // 44
    virtual HRESULT SetMeasuredPointCode(const char16_t* code) = 0;                      // 46
    virtual HRESULT SetKnownPointAltText(const char16_t* text) = 0;                      // 54
    virtual HRESULT SetKnownPointCode(const char16_t* code) = 0;                         // 56
    virtual HRESULT SetInstrumentHeight(double height) = 0;                              // 60
    virtual HRESULT SetTargetHeight(double height) = 0;                                  // 62
    virtual HRESULT SetStationExtraValue1(double value) = 0;                             // 64
    virtual HRESULT SetStationExtraValue2(double value) = 0;                             // 66
    // A value of the point added last (measured or known).
    virtual HRESULT SetCurrentPointValue(int32_t attribute, double value) = 0;           // 68
    virtual HRESULT SetStationValue(int32_t attribute, double value) = 0;                // 70
    virtual HRESULT GetStationValue(int32_t attribute, double* value) = 0;               // 71
    virtual HRESULT SetMeasuredPointValue(int32_t attribute, double value) = 0;          // 72
    virtual HRESULT GetMeasuredPointValue(int32_t attribute, double* value) = 0;         // 73
    virtual HRESULT SetKnownPointValue(int32_t attribute, double value) = 0;             // 74
    virtual HRESULT GetKnownPointValue(int32_t attribute, double* value) = 0;            // 75
    // Free stations (see ResectionRecord.h): kind 1 fills the block's record pointer.
    virtual HRESULT CreateResection(int32_t kind, ResectionBlock* block) = 0;            // 82
    virtual HRESULT ApplyResection(ResectionBlock* block) = 0;                           // 84
    virtual HRESULT SolveResection(ResectionBlock* block) = 0;                           // 85
    // Makes the station current and hands it out (station may be null).
    virtual HRESULT SelectStation(int32_t index, IDRStation** station) = 0;              // 88
    // S_OK with the first known point of that name, S_FALSE and null when none.
    virtual HRESULT GetKnownPointByName(const char16_t* name, IDRKnownPoint** point, int32_t reserved) = 0; // 92
    // The first station of that name from index first on; S_FALSE and null when none.
    virtual HRESULT FindStationFrom(const char16_t* name, IDRStation** station, int32_t first) = 0; // 93
    // The first station of that name with an index in first..last; S_FALSE and null when none.
    virtual HRESULT FindStationInRange(const char16_t* name, IDRStation** station, int32_t first,
                                       int32_t last) = 0;                                 // 97
    // S_OK with the station's index; S_FALSE and -1 when it is not in this job.
    virtual HRESULT GetStationIndex(IDRStation* station, int32_t* index) = 0;            // 98

    // A row the driver could not read whole (its name, its record type or its framing damaged)
    // still opens the station or point it stood for, so that what the driver hands over next stays
    // with it and never reaches a neighbour. Each opens as AddStation, AddMeasuredPoint and
    // AddKnownPoint do, without a name, and becomes the current one; nothing is placed from it:
    // - a damaged station keeps its place in the job (readers that find stations by their order
    //   still find the next one) and its readings, marked damaged;
    // - a damaged point takes the values, codes and texts handed to it and is left out of the
    //   job with them; a damaged measured point opens no station of its own.
    virtual HRESULT AddDamagedStation(IDRStation** station) = 0;                         // (station may be null)
    virtual HRESULT AddDamagedMeasuredPoint(IDRMeasuredPoint** point) = 0;               // (point may be null)
    virtual HRESULT AddDamagedKnownPoint(IDRKnownPoint** point) = 0;                     // (point may be null)

protected:
    ~IDRJob() = default; // the host owns the job
};
