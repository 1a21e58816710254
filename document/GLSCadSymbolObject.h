#pragma once
// The point (kind 2), pen (3) or brush (4) symbols of a drawing as a list for add-on modules: the
// ids are the symbols, each drawn as the symbol pickers draw it. The list is the drawing's
// symbols when the source is made; a symbol deleted since is no longer listed.

#include "document/CadManagerLink.h"
#include "document/IGUIListSource.h"
#include "document/PlugInObject.h"

#include <QString>

#include <vector>

class CCadManager;
class CCadSymbol;

class CGLSCadSymbolObject final : public TPlugInObject<IGUIListSource> {
public:
    // Starts without a reference: the creator adds the first. Another kind lists nothing.
    CGLSCadSymbolObject(CCadManager* manager, int kind);

    int32_t GetItemCount() override;
    intptr_t GetItemId(int32_t index) override;
    HRESULT GetItemIndex(intptr_t id, int32_t* index) override;
    intptr_t GetFirstItemId() override;
    HRESULT GetItemSize(int32_t* width, int32_t* height) override;
    HRESULT DrawItem(intptr_t id, QPainter* painter, const SGLSRect* rect, uint32_t flags) override;
    HRESULT ItemAction(intptr_t id, int32_t* action, intptr_t* newId) override;
    HRESULT GetItemInterface(intptr_t id, REFIID iid, void** object) override;
    HRESULT GetItemIdentifier(intptr_t id, uint32_t* identifier) override;
    HRESULT GetItemInfo(intptr_t id, int32_t size, void* buffer) override;
    HRESULT GetItemOfInterface(REFIID iid, IUnknown* object, intptr_t* id) override;
    HRESULT Reserved01(intptr_t* value) override;
    HRESULT FindItem(int32_t keySize, const void* key, intptr_t* id) override;

private:
    struct SItem {
        QString Name;
        CCadSymbol* Symbol;
        uint32_t EUID;
    };
    bool KindKnown() const { return m_Kind >= 2 && m_Kind <= 4; }
    // The listed item of an id whose symbol still exists; -1 for any other id, never read.
    int IndexOf(intptr_t id) const;
    CCadSymbol* Live(const SItem& item) const;
    const GUID& KindIid() const;

    // The drawing's manager; null once it has gone (the module may keep the list longer).
    CCadManager* Mgr() const { return m_Link.Get(); }

    CCadManagerLink m_Link;
    int m_Kind;
    std::vector<SItem> m_Items;
};
