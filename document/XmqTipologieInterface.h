#pragma once
// The interface of the typologies add-on module, asked for by its file name when a module made a
// new entity and automatic typologies are on.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IGCADEntity;

inline constexpr char16_t XMQ_TIPOLOGIE_MODULE[] = u"Tipologie.xmq";

struct IXmqTipologieInterface : IUnknown {
    GEMRA_INTERFACE_ID("{C352E5C6-99AC-42B1-B083-9C5652F03DA9}");
    // The typology of a new entity, with the argument the module that made it passed on.
    virtual HRESULT ApplyTypology(IGCADEntity* entity, intptr_t typology) = 0;

protected:
    ~IXmqTipologieInterface() = default;
};
