#pragma once
// Points of an add-on module: X, Y and Z set, then Create; each point one undo step of the
// document, with the next incremental code.

#include "document/IPointBuilder.h"
#include "document/PlugInObject.h"

class CDocument;

class CPointBuilder final : public TPlugInObject<IPointBuilder> {
public:
    explicit CPointBuilder(CDocument* document) : m_Document(document) {}

    HRESULT Reserved01(intptr_t) override { return S_OK; }
    HRESULT Reserved02(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved03() override { return S_OK; }
    HRESULT Reserved04() override { return S_OK; }
    HRESULT Reserved05(intptr_t) override { return S_OK; }
    HRESULT Reserved06(intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved07(intptr_t) override { return S_OK; }
    HRESULT SetX(double x) override
    {
        m_X = x;
        return S_OK;
    }
    HRESULT SetY(double y) override
    {
        m_Y = y;
        return S_OK;
    }
    HRESULT SetZ(double z) override
    {
        m_Z = z;
        return S_OK;
    }
    HRESULT Create(int32_t reserved) override { return Create(reserved, 0); }
    HRESULT Create(int32_t reserved, int32_t tag) override { return Create(reserved, tag, u""); }
    HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText) override
    {
        return Create(reserved, tag, tagText, nullptr);
    }
    HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText, uint32_t* euid) override;

private:
    CDocument* m_Document;
    double m_X = -1e100, m_Y = -1e100, m_Z = -1e100;
};
