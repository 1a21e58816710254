#pragma once
// The colours of a drawing's palette as a list for add-on modules: by layer (id 0), every palette
// index the colour picker lists (its id is the index), other colour (id 257), which opens the
// palette colour picker. Items are drawn as the colour picker draws them.

#include "document/CadManagerLink.h"
#include "document/IGUIListSource.h"
#include "document/PlugInObject.h"

#include <QString>

#include <utility>
#include <vector>

class CCadManager;

class CGLSCadColorObject final : public TPlugInObject<IGUIListSource> {
public:
    // Starts without a reference: the creator adds the first.
    explicit CGLSCadColorObject(CCadManager* manager);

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
    void Build();
    int IndexOf(intptr_t id) const;

    // The drawing's manager; null once it has gone (the module may keep the list longer).
    CCadManager* Mgr() const { return m_Link.Get(); }

    CCadManagerLink m_Link;
    std::vector<std::pair<QString, int>> m_Items; // text and id
};
