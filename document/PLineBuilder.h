#pragma once
// Polylines of an add-on module: vertices collected in a ghost, one polyline per Create, each
// one undo step of the document.

#include "document/IPLineBuilder.h"
#include "document/PlugInObject.h"
#include "platform/cadengine/GhostPLine.h"

#include <memory>

class CDocument;

class CPLineBuilder final : public TPlugInObject<IPLineBuilder> {
public:
    explicit CPLineBuilder(CDocument* document);

    HRESULT Reserved01(intptr_t) override { return S_OK; }
    HRESULT Reserved02(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved03() override { return S_OK; }
    HRESULT Reserved04() override { return S_OK; }
    HRESULT Reserved05(intptr_t) override { return S_OK; }
    HRESULT SetOption(uint32_t option) override
    {
        m_Option = option;
        return S_OK;
    }
    HRESULT Reserved06(intptr_t) override { return S_OK; }
    HRESULT Reserved07(intptr_t) override { return S_OK; }
    HRESULT Reserved08() override { return S_OK; }
    HRESULT Reserved09() override { return S_OK; }
    HRESULT Reserved10() override { return S_OK; }
    HRESULT Reserved11(intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved12(intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved13(intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved14(intptr_t, intptr_t) override { return S_OK; }
    HRESULT Reserved15(intptr_t) override { return S_OK; }
    HRESULT Reserved16(intptr_t) override { return S_OK; }
    HRESULT Reserved17(intptr_t) override { return S_OK; }
    HRESULT Reserved18(intptr_t) override { return S_OK; }
    HRESULT Reserved19(intptr_t) override { return S_OK; }
    HRESULT Reserved20(intptr_t) override { return S_OK; }
    HRESULT AddVertex(double x, double y, double z, uint32_t pointRef) override;
    HRESULT Reserved21(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    HRESULT Reserved22(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    HRESULT Create(int32_t reserved) override { return Create(reserved, 0); }
    HRESULT Create(int32_t reserved, int32_t tag) override { return Create(reserved, tag, u""); }
    HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText) override
    {
        return Create(reserved, tag, tagText, nullptr);
    }
    HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText, uint32_t* euid) override;

    uint32_t GetOption() const { return m_Option; }
    const CGhostPLine* GetGhost() const { return m_Ghost.get(); }

private:
    CDocument* m_Document;
    std::unique_ptr<CGhostPLine> m_Ghost;
    uint32_t m_Option = 0;
};
