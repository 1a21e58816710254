#pragma once
// A list of colours or symbols that an add-on module shows in its own window
// (IRav3OMain::GetListSource): the module asks for the items and their ids, lets the source draw
// each item with the module's painter and hands it the user's clicks. Counted: the document hands
// it out with one reference, the module releases it; a Release at 0 changes nothing, and
// QueryInterface hands out nothing. Results are 0 for success and 0x80000001 for failure (an
// operation the source does not support fails and clears its out value); a null out pointer gives
// E_POINTER. Item ids are pointer-sized: the colour list's ids are 0 (by layer), the palette
// indices 1 to 255 and 257 (other colour), -1 for none; the symbol lists' ids are the symbols.
// Plug-ins compile against this header alone; operations keep their places in the table.

#include "platform/com/Unknown.h"

#include <cstdint>

class QPainter;

// An item's rectangle in the painter's pixels, right and bottom edges included.
struct SGLSRect {
    int32_t Left, Top, Right, Bottom;
};
static_assert(sizeof(SGLSRect) == 16);

// Flags of DrawItem.
inline constexpr uint32_t GLS_DRAW_SELECTED = 0x2;

// Action codes of ItemAction.
inline constexpr int32_t GLS_ACTION_NONE = 0;
inline constexpr int32_t GLS_ACTION_NO_ITEM = 1;
// The list changed: refill it and select the new id.
inline constexpr int32_t GLS_ACTION_LIST_CHANGED = 130;

struct IGUIListSource : IUnknown {
    virtual int32_t GetItemCount() = 0;
    // The id at an index of the list; -1 (colours) or null (symbols) outside it.
    virtual intptr_t GetItemId(int32_t index) = 0;
    // The index of an id in the list, -1 when it is not listed. The colour list lists a palette
    // index it did not show yet, and without a CAD manager fails, writing nothing.
    virtual HRESULT GetItemIndex(intptr_t id, int32_t* index) = 0;
    // The first id; -1 or null for an empty list.
    virtual intptr_t GetFirstItemId() = 0;
    // The size of an item: width (0: the window's) and height in pixels.
    virtual HRESULT GetItemSize(int32_t* width, int32_t* height) = 0;
    // Draws the item of an id into the rectangle; flags GLS_DRAW_SELECTED.
    virtual HRESULT DrawItem(intptr_t id, QPainter* painter, const SGLSRect* rect, uint32_t flags) = 0;
    // The user chose the item of an id: the action code (GLS_ACTION_...) and the id to select.
    virtual HRESULT ItemAction(intptr_t id, int32_t* action, intptr_t* newId) = 0;
    // The symbol's interface of the list's symbol interface id (IGCADPointSymbol, IGCADPenSymbol,
    // IGCADBrushSymbol); null for a null id.
    virtual HRESULT GetItemInterface(intptr_t id, REFIID iid, void** object) = 0;
    // The engine's 32-bit identifier kept in a symbol; 0 for a null id.
    virtual HRESULT GetItemIdentifier(intptr_t id, uint32_t* identifier) = 0;
    // Colours: four 32-bit integers (id, red, green, blue), size at least 16. Symbols: the name
    // in Windows-1252, at most size - 1 characters and a terminating zero.
    virtual HRESULT GetItemInfo(intptr_t id, int32_t size, void* buffer) = 0;
    // The symbol of an interface of the list's symbol interface id; null for null.
    virtual HRESULT GetItemOfInterface(REFIID iid, IUnknown* object, intptr_t* id) = 0;
    virtual HRESULT Reserved01(intptr_t* value) = 0;
    // Colours: key of four 32-bit integers (index, red, green, blue): the index when it is a
    // palette index, else the palette index nearest to the colour. Symbols: a Windows-1252 name,
    // the listed symbol of that name ignoring case.
    virtual HRESULT FindItem(int32_t keySize, const void* key, intptr_t* id) = 0;

protected:
    virtual ~IGUIListSource() = default;
};
