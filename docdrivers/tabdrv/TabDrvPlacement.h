#pragma once
// Puts the points of a table into the document the driver was given.

#include "docdrivers/tabdrv/TabDataReader.h"

struct IRav3OMain;
struct ICadManager;

class TTabPlacement {
public:
    explicit TTabPlacement(IRav3OMain* document);
    ~TTabPlacement();
    bool IsReady() const { return m_ready; }
    // False stops the read (FailedCode says which point the drawing refused).
    bool Place(const STabPoint& point);
    void Finish();
    bool Failed() const { return m_failed; }
    const QString& FailedCode() const { return m_failedCode; }
    int Placed() const { return m_placed; }

private:
    IRav3OMain* m_document;
    ICadManager* m_cad = nullptr;
    bool m_ready = false;
    int m_placed = 0;
    bool m_failed = false;
    QString m_failedCode;
};
