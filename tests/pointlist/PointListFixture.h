/*
 * Gives the point list tests a known starting state and short ways to read the window. SetUp
 * builds the folder table first, since the layout paths come from it, then clears the field book,
 * the layout files and the shared header table. Tests normally create points, call Open, and
 * compare what the grid shows with what the drawing's entities hold. The header table and the
 * message box hook outlive a test, so TearDown puts both back.
 */
#pragma once
// A document with points and its point list window, the layout files in the test home, and the
// message boxes answered (and remembered) instead of shown.

#include "tests/document/DocTestFixture.h"

#include "app/core/AppFolders.h"
#include "document/CommandList.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "survey/pointlist/FormElencoPunti.h"
#include "survey/pointlist/PointListModel.h"
#include "survey/pointlist/PtListHeader.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QStringList>

class PointListTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // the configuration folder (of the layout files) in this run's own home
        TAppStartupRecord record;
        record.programFolder = TestBinDir();
        record.flags |= APPFOLDERS_SILENT;
        BuildFolderTable(record);
        // The next steps delete files at these paths, so the test stops here unless the layout
        // path lies in the test home.
        ASSERT_TRUE(PtListLayoutPath().startsWith(TestHome())) << PtListLayoutPath().toStdString();
        fbClearAll();
        QFile::remove(PtListLayoutPath());
        QFile::remove(PtListKeyOptionsPath());
        PtListHeaders() = DefaultPtListHeaders();
        // Every box is answered with IDOK and its text kept in m_Boxes, so a test can check which
        // message was raised and how many.
        m_PrevHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        delete m_Form;
        SetMsgBoxHook(m_PrevHook);
        PtListHeaders() = DefaultPtListHeaders();
    }
    TFormElencoPunti* Open()
    {
        m_Form = new TFormElencoPunti(nullptr, SFormElencoPuntiParams{m_Doc.get(), 0, nullptr});
        // Closing must not free the window, because TearDown deletes it through m_Form.
        m_Form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_Form->resize(1000, 500);
        m_Form->show();
        return m_Form;
    }
    // Points coded 1..n at (i, 10 - i, i / 10).
    std::vector<CEntityPoint*> MakePoints(int n)
    {
        // Code "1" lands at index 0, so in an unsorted list row r shows code r + 1.
        std::vector<CEntityPoint*> v;
        for (int i = 1; i <= n; ++i)
            v.push_back(NewPoint(i, 10 - i, i / 10.0, QString::number(i)));
        return v;
    }
    // Gives the place in the current model, so ask again after columns are moved, hidden or
    // rebuilt.
    int Column(int id) const { return m_Form->Model()->ColumnOfId(id); }
    QString Text(int row, int id) const { return m_Form->CellText(row, id); }
    QStringList CodesInGrid() const
    {
        QStringList out;
        for (int r = 0; r < m_Form->Model()->rowCount(); ++r)
            out << Text(r, pcCode);
        return out;
    }
    QList<int> GridSelection() const { return m_Form->Grid()->SelectedRows(); }
    // Asks the entities themselves, not the grid, so comparing it with GridSelection shows whether
    // the two agree.
    QList<int> DrawingSelection() const
    {
        QList<int> rows;
        CVirtualListEntity* l = m_Form->GetList();
        for (int i = 0; i < l->GetCount(); ++i)
            if (l->GetItem(i) && l->GetItem(i)->ISSelected())
                rows << i;
        return rows;
    }
    int UndoSteps() const { return m_Doc->GetUndoCount(); }
    TCommandPerformer* LastStep() const
    {
        TCommandList* u = m_Doc->GetUndoList();
        return u->GetUndoItem(0); // the top of the stack
    }

    TFormElencoPunti* m_Form = nullptr;
    QStringList m_Boxes;
    TMsgBoxHook m_PrevHook;
};
