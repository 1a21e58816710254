#pragma once
// A document with its CAD manager, the drivers the imports use, and the points the drawing holds.

#include "document/Document.h"
#include "modules/Fldbk/FldbkJobImport.h"
#include "platform/ui/MessageBox.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>

class CCadManager;

struct TDrawnPoint {
    QString name;
    QString codeValue;
    double x, y, z;
};

class FldbkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new empty document in place of the test's one.
    void NewDocument();
    CCadManager* Mgr() const;
    // The drawing's points by code.
    std::map<QString, TDrawnPoint> Points() const;
    int EntityCount() const;
    // A point put in the drawing as an undoable command, so the undo history is not empty.
    void AddPointWithUndo(const QString& code, double x, double y);

    TFldbkImportResult Import(const QString& driver, int model, const QString& file, bool download = false);

    static QString OrvikB();
    static QString TestDriver();
    static QString Gsi(const QString& file);
    // The test driver's settings folder (where its canned download lies).
    static QString TestDriverSettingsFolder();

    std::unique_ptr<CDocument> m_Doc;
    CFldbkImportLog m_Log;
    // Every box asked, and the answer the next ones get.
    QStringList m_Boxes;
    int m_BoxAnswer = IDYES;

private:
    TMsgBoxHook m_OldHook;
};
