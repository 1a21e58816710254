#pragma once
// A property value of an entity: a kind byte and the value.

#include "platform/cadengine/CadTypes.h"
#include "platform/strings/WideStr.h"

enum EPropertyKind : uint8_t {
    gcPVK_NONE = 0,
    gcPVK_TEXT = 1,
    gcPVK_BOOL = 3,
    gcPVK_INT = 4,
    gcPVK_DOUBLE = 5, // floats travel here too
    gcPVK_IMAGEPARAMS = 6,
    gcPVK_COLOR = 7,
    gcPVK_EUID = 8,
};

struct SPropertyValue {
    uint8_t Kind = gcPVK_NONE;
    bool Bool = false;
    int32_t Int = 0;
    double Double = 0;
    tagCOLORSTRUCT Color;
    uint32_t EUID = 0;
    QString Text;
    gcIMAGEPARAMS2 ImageParams; // the value of kind 6; ImageParamsPtr() points here

    SPropertyValue() = default;
    static SPropertyValue FromString(const QString& s);
    static SPropertyValue FromBool(bool b);
    static SPropertyValue FromInt(int32_t i);
    static SPropertyValue FromDouble(double d);
    static SPropertyValue FromColor(const tagCOLORSTRUCT& c);
    static SPropertyValue FromEUID(uint32_t euid);
    static SPropertyValue FromImageParams(const gcIMAGEPARAMS2& p);

    void Clear() { *this = SPropertyValue(); }
    // The text of a kind-1 value (empty for other kinds) into a caller's wide string.
    void GetStringW(CLWideStr& out) const;
    QString GetString() const { return Kind == gcPVK_TEXT ? Text : QString(); }
    const gcIMAGEPARAMS2* ImageParamsPtr() const { return Kind == gcPVK_IMAGEPARAMS ? &ImageParams : nullptr; }
    // True when both values have the same kind and equal values.
    bool Compare(const SPropertyValue& other) const;
};
