#pragma once
// A document with its CAD manager and undo list, small entity makers, and the check every
// command runs through: do, then undo and redo three times, the drawing's fingerprint equal to
// the one before after each undo and to the one after after each redo.

#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

class CmdEntityTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }

    CEntityPoint* NewPoint(double x, double y, double z = 0, const QString& code = {});
    CEntityPLine* NewPLine(std::initializer_list<T_POINT2D> pts, bool closed = false);
    CEntityText* NewText(const QString& text, double x, double y);

    // A group of the given members, run as one step through the undo list and checked as above.
    // Returns the fingerprint after the step; the step is left done.
    QString ExpectExactUndo(std::initializer_list<TCommandPerformer*> members);
    // One undo or redo through the undo list; false when it failed.
    bool Undo();
    bool Redo();
    QString Print() const;

    std::unique_ptr<CDocument> m_Doc;
};
