#pragma once
// A document with its CAD manager and the build's messages for the point dialogs, a scripted
// input object in place of the CAD window's, and the message boxes answered and recorded.

#include "document/Document.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "tests/support/ScriptedInOut.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class PointDialogsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }

    CEntityPoint* NewPoint(double x, double y, double z, const QString& code = {});
    CEntityPLine* NewPLine(const std::vector<T_POINT3D>& pts);
    std::vector<CEntityPoint*> Points() const;
    // Calls f with the modal dialog once it is open (within the run of the code that opens it).
    static void WhenModal(std::function<void(QWidget*)> f);

    std::unique_ptr<CDocument> m_Doc;
    TScriptedInOut m_InOut;
    QStringList m_Boxes; // texts of the message boxes shown
};
