/*
 * Flattens a whole drawing into one string, so that two states can be compared with a plain string
 * comparison, and uses that to test undo and redo. Listed objects come first, then the entities;
 * both pass through the same helper for their shared part and then have their own saved bytes
 * appended as hex. The undo check takes such a string before each comparison and needs the
 * caller's `before` string to have been made ahead of the step, with the step already done on
 * entry.
 */
#include "tests/support/DrawingFingerprint.h"

#include "document/CommandList.h"

#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/CadListObject.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"

#include <QTextStream>

#include <variant>

namespace {
// Links print as EUIDs, not addresses, so an object rebuilt elsewhere in memory still prints
// alike; a null link prints 0.
uint32_t EuidOf(const CBaseEntity* e)
{
    return e ? e->GetEUID() : 0;
}

QString Hex(const CCadStreamWriter& w)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(w.Data()), qsizetype(w.Size())).toHex());
}

void Common(QTextStream& out, const CBaseEntity* e)
{
    out << " euid=" << e->GetEUID() << " name=\"" << e->GetName() << "\" code=\"" << e->GetCode() << '"';
    // No extra data and extra data whose parts are all empty print the same: an empty container
    // left behind by an undo is no difference.
    const SEntityExtra* x = e->ExtraOrNull();
    if (!x)
        return;
    if (!x->Labels.empty()) {
        out << " labels=";
        for (const CEntityText* t : x->Labels)
            out << EuidOf(t) << ',';
    }
    if (x->Attributes) {
        // Seventeen significant digits tell any two different doubles apart: 0.1 prints as
        // 0.10000000000000001.
        for (const gcENTITYATTRIBUTE* a : x->Attributes->All())
            out << "\n  attr " << a->Class << '/' << a->Type << " \"" << a->Name << "\"=\"" << a->Text << '|'
                << a->Text2 << '|' << a->Text3 << "\" " << a->Int << ' ' << QString::number(a->Double, 'g', 17);
    }
    if (x->AuxData) {
        for (const auto& it : x->AuxData->Items()) {
            out << "\n  aux " << it.Key->Namespace->GetName() << ':' << it.Key->Name << '=';
            // The lambda is instantiated for each type the variant can hold, so a type added there
            // must also be printable to a QTextStream.
            std::visit([&](const auto& v) { out << v; }, it.Val);
        }
    }
}
} // namespace

QString DrawingFingerprint(const CCadManager* manager)
{
    QString text;
    QTextStream out(&text);
    if (!manager)
        return text;
    for (EObjectList list : {EObjectList::Fonts, EObjectList::PointSymbols, EObjectList::PenSymbols,
                             EObjectList::BrushSymbols, EObjectList::Layers, EObjectList::Drawings}) {
        // Position in the list counts: the same objects in another order give another text.
        for (int i = 0; i < manager->GetObjectCount(list); ++i) {
            auto* o = static_cast<const CCadListObject*>(manager->GetObjectPtr(list, i));
            out << "list " << int(list);
            Common(out, o);
            // A fresh writer for each object keeps the bytes of the previous one out of its hex.
            CCadStreamWriter w;
            o->SaveData(w);
            out << " data=" << Hex(w) << '\n';
        }
    }
    // An entity put back at another place in the chain changes the text, even if the entity itself
    // is the same.
    for (const CCadEntity* e = manager->FirstEntityObj(); e; e = manager->NextEntityObj(e)) {
        out << "entity " << int(e->GetObjectID()) << " uid=" << e->GetGCADUniqueID();
        Common(out, e);
        const tagCOLORSTRUCT c = e->GetColor();
        out << "\n  layer=" << EuidOf(e->GetLayer()) << " drawing=" << EuidOf(e->GetDrawing())
            << " colour=" << c.Packed() << " pen=" << e->GetPenThick() << " tag=" << e->GetTag()
            << " hidden=" << e->IsHidden() << " frozen=" << e->IsFrozen() << " poslock=" << e->IsPositionLocked()
            << " nodelete=" << e->IsNoDelete() << " nochange=" << e->IsNoChange()
            << " tin=" << e->GetUseInTriangulation() << " system=" << e->IGetSystemCreateFlag()
            << " mode=" << e->GetSelectMode() << " group=" << EuidOf(e->GetEntityGroup());
        out << " pensym=" << EuidOf(e->GetPenSymbol()) << '/' << e->GetPenSymbolSize()
            << " brushsym=" << EuidOf(e->GetBrushSymbol()) << '/' << e->GetBrushSymbolSize()
            << " brush=" << e->GetBrushThick() << '/' << e->GetBrushSymbolRotation() << '/'
            << e->GetACADBrushSymbolScaling();
        int linked = 0;
        for (const CCadVertex* v = e->GetFirstVertex(); v; v = e->GetNextVertex(v))
            ++linked;
        if (linked)
            out << " linked=" << linked;
        // Printed only when set, so node coordinates of 0/0/0 differ from having none.
        if (e->HasNodeCoords()) {
            double nx, ny, nz;
            e->GetNodeCoords(nx, ny, nz);
            out << " node=" << nx << '/' << ny << '/' << nz;
        }
        CCadStreamWriter w;
        e->SaveData(w);
        out << "\n  data=" << Hex(w) << '\n';
    }
    return text;
}

::testing::AssertionResult UndoRedoCycles(TCommandList* list, const CCadManager* manager, const QString& before)
{
    const QString after = DrawingFingerprint(manager);
    // With equal texts the comparisons below could pass even if undo and redo did nothing.
    if (after == before)
        return ::testing::AssertionFailure() << "the step changed nothing";
    // Later rounds start from what an earlier undo and redo left, so damage that shows only on
    // repetition is caught too. Rounds are numbered from 0 in the messages.
    for (int i = 0; i < 3; ++i) {
        unsigned failed = 0;
        // Exactly one step must be reported and no failures counted. A failure returns at once,
        // leaving the list where that call left it.
        if (list->Undo(1, &failed) != 1 || failed)
            return ::testing::AssertionFailure() << "undo " << i << " failed";
        const QString undone = DrawingFingerprint(manager);
        if (undone != before)
            return ::testing::AssertionFailure() << "undo " << i << " gives\n"
                                                 << undone.toStdString() << "\ninstead of\n"
                                                 << before.toStdString();
        if (list->Redo(1, &failed) != 1 || failed)
            return ::testing::AssertionFailure() << "redo " << i << " failed";
        const QString redone = DrawingFingerprint(manager);
        if (redone != after)
            return ::testing::AssertionFailure() << "redo " << i << " gives\n"
                                                 << redone.toStdString() << "\ninstead of\n"
                                                 << after.toStdString();
    }
    return ::testing::AssertionSuccess();
}
