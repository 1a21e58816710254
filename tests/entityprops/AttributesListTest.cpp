// The entity attributes dialog: the shared rows of a selection, renames, retyping, values, new
// and deleted attributes, and the one step that writes them to every selected entity.
#include "app/core/LangSupport.h"
#include "dialogs/entityprops/DlgEditEntityAttributes.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/CommandList.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/document/DocTestFixture.h"

#include <QPushButton>
#include <QTabWidget>

namespace {
// Tests select their points before Open, edit through the grid's cells and then call ApplyChanges.
// The undo count tells whether anything was written and in how many steps.
class AttributesList : public DocTest {
protected:
    // Attributes are added in the order given, which is the order Names reads back. The counter
    // gives each point a different first coordinate.
    CEntityPoint* PointWith(std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        CEntityPoint* p = NewPoint(m_N++, 0);
        CAttributesDB* db = p->GetAttributesDB(true);
        for (auto [name, value] : texts)
            db->AddTextAttribute(gcEAC_ATTRIBUTES, QString::fromLatin1(name), QString::fromLatin1(value));
        // Each database obtained from GetAttributesDB is given back with __Release once the test
        // is done with it.
        db->__Release();
        return p;
    }
    // Gives "name=value" strings in stored order, so comparing whole lists checks names, values
    // and places at once. It suits text, integer and real attributes; any other type would print
    // its Double field.
    static QStringList Names(CCadEntity* e)
    {
        QStringList out;
        // With false the entity may have no database, and the result is then an empty list.
        CAttributesDB* db = e->GetAttributesDB(false);
        if (!db)
            return out;
        for (const gcENTITYATTRIBUTE* a : db->All())
            out << a->Name + QLatin1Char('=') +
                       (a->Type == gcEAT_TEXT ? a->Text
                        : a->Type == gcEAT_INT32 ? QString::number(a->Int)
                                                 : QString::number(a->Double));
        db->__Release();
        return out;
    }
    // EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT macros can only be used in functions
    // that return void.
    std::unique_ptr<TDlgEditEntityAttributes> Open()
    {
        auto d = std::make_unique<TDlgEditEntityAttributes>(nullptr);
        EXPECT_TRUE(d->SetDocument(m_Doc.get()));
        d->show();
        return d;
    }
    int m_N = 0;
};

// "Solo" is on the first point only, so just "Uso" is listed. Its values are "orto" and "vigna",
// and the cell shows the text for differing values instead of either one.
TEST_F(AttributesList, SeveralEntitiesShowTheSharedNamesAndMarkDifferingValues)
{
    auto* a = PointWith({{"Uso", "orto"}, {"Solo", "a"}});
    auto* b = PointWith({{"Uso", "vigna"}});
    a->SetSelected(true);
    b->SetSelected(true);
    auto d = Open();
    ASSERT_EQ(d->RecordCount(), 1);
    EXPECT_EQ(d->CellText(0, TDlgEditEntityAttributes::colName), QStringLiteral("Uso"));
    EXPECT_EQ(d->CellText(0, TDlgEditEntityAttributes::colValue), LoadLangString(209810));
    // Untouched: no step.
    d->ApplyChanges();
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

// The two points store the shared names in opposite orders, so a rename done by position, or by
// removing and appending, would show up in the lists compared below.
TEST_F(AttributesList, ARenameKeepsEachEntitysValueInPlaceAndOneUndoRestores)
{
    auto* a = PointWith({{"Primo", "1"}, {"Uso", "orto"}, {"Ultimo", "z"}});
    auto* b = PointWith({{"Uso", "vigna"}, {"Primo", "2"}});
    a->SetSelected(true);
    b->SetSelected(true);
    auto d = Open();
    // The points disagree on the order, so the row is looked up by name and the test does not fix
    // which one comes first.
    const int row = d->CellText(0, TDlgEditEntityAttributes::colName) == QStringLiteral("Uso") ? 0 : 1;
    // The new name contains "=", which the cell turns into "_" as soon as it is set, before
    // anything is applied.
    d->SetCellText(row, TDlgEditEntityAttributes::colName, QStringLiteral("Coltura=tipo"));
    EXPECT_EQ(d->CellText(row, TDlgEditEntityAttributes::colName), QStringLiteral("Coltura_tipo"));
    d->ApplyChanges();
    // On the first point the renamed attribute stays in the middle, between "Primo" and "Ultimo",
    // and each point keeps its own value.
    EXPECT_EQ(Names(a), (QStringList{"Primo=1", "Coltura_tipo=orto", "Ultimo=z"}));
    EXPECT_EQ(Names(b), (QStringList{"Coltura_tipo=vigna", "Primo=2"}));
    // Two entities were changed, but together they make a single step.
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    m_Doc->Undo();
    EXPECT_EQ(Names(a), (QStringList{"Primo=1", "Uso=orto", "Ultimo=z"}));
}

// The rows start as Uso, Quota and Via. All edits pile up in the dialog and are written by one
// ApplyChanges, which must leave three attributes on each point: 3, less Via, plus the one new
// attribute that was kept.
TEST_F(AttributesList, NewDeletedRenamedAndRetypedAttributesReachEveryEntity)
{
    auto* a = PointWith({{"Uso", "orto"}, {"Quota", "12.5"}, {"Via", "x"}});
    auto* b = PointWith({{"Uso", "orto"}, {"Quota", "3"}, {"Via", "y"}});
    a->SetSelected(true);
    b->SetSelected(true);
    auto d = Open();
    ASSERT_EQ(d->RecordCount(), 3);
    // A name already listed gets a unique variant.
    d->SetCellText(2, TDlgEditEntityAttributes::colName, QStringLiteral("Uso"));
    EXPECT_NE(d->CellText(2, TDlgEditEntityAttributes::colName), QStringLiteral("Uso"));
    // Renamed, then deleted: deleted under the name the entities know.
    d->Grid->selectionModel()->clearSelection();
    // The delete works on the selected rows, so exactly row 2 is selected first. It is the last
    // row, and removing it leaves Quota at row 1 for the retyping that follows.
    d->Grid->selectionModel()->select(d->Grid->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d->btnDeleteClick();
    // Retyped over differing values: all get the working copy's.
    d->SetCellType(1, gcEAT_DOUBLE);
    // Added, then deleted again: no trace; added and kept: on both.
    d->btnNewClick();
    // Nothing is selected by hand here: the test counts on the new row being the selected one. If
    // this delete missed it, four attributes would remain at the end.
    d->btnDeleteClick();
    d->btnNewClick();
    // New rows are appended, so the one just added is the last.
    const int added = d->RecordCount() - 1;
    d->SetCellText(added, TDlgEditEntityAttributes::colValue, QStringLiteral("nuovo"));
    d->ApplyChanges();
    for (CCadEntity* e : {static_cast<CCadEntity*>(a), static_cast<CCadEntity*>(b)}) {
        const QStringList n = Names(e);
        EXPECT_EQ(n.size(), 3) << n.join(u',').toStdString();
        // The row had been renamed before it was deleted. A delete under the new name would have
        // found nothing on the points and left "Via" there.
        EXPECT_FALSE(n.join(u',').contains(QStringLiteral("Via")));
        EXPECT_EQ(n.filter(QStringLiteral("=nuovo")).size(), 1) << n.join(u',').toStdString();
        // The name was never typed, so it is the default for new attributes, which begins with
        // this language string.
        EXPECT_TRUE(n.filter(QStringLiteral("=nuovo")).value(0).startsWith(LoadLangString(209809)));
    }
    CAttributesDB* db = b->GetAttributesDB(false);
    ASSERT_NE(db->Find(gcEAC_ATTRIBUTES, QStringLiteral("Quota")), nullptr);
    // Quota was added as text on both points, so a real type here can only come from the retyping.
    EXPECT_EQ(db->Find(gcEAC_ATTRIBUTES, QStringLiteral("Quota"))->Type, gcEAT_DOUBLE);
    db->__Release();
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
}

// One attribute of each kind is given texts its type refuses, and applying must then write no
// step. The rows follow the order of adding: 0 is the integer, 1 the real, 2 the document
// reference.
TEST_F(AttributesList, ValuesThatDoNotReadChangeNothingAndAnEmptyRealIsUndefined)
{
    CEntityPoint* p = NewPoint(0, 0);
    CAttributesDB* db = p->GetAttributesDB(true);
    db->AddIntAttribute(gcEAC_ATTRIBUTES, QStringLiteral("N"), 4);
    db->AddDoubleAttribute(gcEAC_ATTRIBUTES, QStringLiteral("R"), 2.5);
    db->AddExtDocRefAttribute(gcEAC_ATTRIBUTES, QStringLiteral("D"), QStringLiteral("a"), QStringLiteral("b"),
                              QStringLiteral("c"));
    db->__Release();
    p->SetSelected(true);
    auto d = Open();
    using C = TDlgEditEntityAttributes;
    d->SetCellText(0, C::colValue, QStringLiteral("quattro"));
    // A well-formed number, yet refused for a real attribute.
    d->SetCellText(1, C::colValue, QStringLiteral("1e40"));
    // A reference has exactly three parts separated by "|", so two parts are refused here and four
    // on the next line.
    d->SetCellText(2, C::colValue, QStringLiteral("a|b"));
    d->SetCellText(2, C::colValue, QStringLiteral("a|b|c|d"));
    d->ApplyChanges();
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    // A blank counts as empty. For a real that is a valid entry and stores UNDEFINED_REAL, not 0,
    // so this time there is a step.
    d->SetCellText(1, C::colValue, QStringLiteral(" "));
    d->ApplyChanges();
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    db = p->GetAttributesDB(false);
    EXPECT_EQ(db->Find(gcEAC_ATTRIBUTES, QStringLiteral("R"))->Double, UNDEFINED_REAL);
    db->__Release();
}

// The embedded page does not write a step of its own: its edits go out with the rest of the
// property dialog on ConfirmOk.
TEST_F(AttributesList, ThePropertyDialogsAttributePageIsPartOfItsStep)
{
    auto* a = PointWith({{"Uso", "orto"}});
    a->SetSelected(true);
    TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    d.show();
    ASSERT_NE(d.AttributesPage(), nullptr);
    EXPECT_TRUE(d.PageControlProperty->isTabVisible(d.PageControlProperty->indexOf(d.TSAttributes)));
    d.AttributesPage()->SetCellText(0, TDlgEditEntityAttributes::colValue, QStringLiteral("bosco"));
    // A second change outside the attribute page. If the page and the dialog wrote separately, the
    // undo count below would be 2.
    d.FrameSelColor->SetColor(tagCOLORSTRUCT::Palette(3));
    ASSERT_TRUE(d.ConfirmOk());
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_EQ(Names(a), QStringList{"Uso=bosco"});
    m_Doc->Undo();
    EXPECT_EQ(Names(a), QStringList{"Uso=orto"});
    // The colour is gone as well, so the one undo took back both changes.
    EXPECT_FALSE(CMP_GC_COLOR(a->GetColor(), tagCOLORSTRUCT::Palette(3)));
}
} // namespace
