#pragma once
// A project with a plain main window, the build's message files and a temporary folder; message
// boxes are answered by the test and recorded.

#include "tests/document/ProjectBuilder.h"
#include "platform/ui/MessageBox.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>


class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A fresh project on the same main window (the old one is destroyed first).
    CB3DProject* Reopen();
    CB3DProject* Project() const { return m_b->project.get(); }
    SPrjToken* AddDocument(int kind, const QString& title, int points) { return m_b->AddDocument(kind, title, points); }
    // Message ids of the boxes shown (by their text), with the answer to give.
    bool Shown(int messageId, const QString& arg) const;
    // A project file of one document, "Rilievo", whose drawing stream holds the bytes given.
    static void WriteOneDrawingProject(const QString& file, const void* drawing, size_t size);

    QTemporaryDir m_dir;
    std::unique_ptr<TProjectBuilder> m_b;
    QStringList m_boxes;
    int m_answer = IDOK;
    TMsgBoxHook m_oldHook;
};
